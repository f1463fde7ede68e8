/*
 * Opens font files through FreeType and chooses the default fonts for each style. Load hands every
 * new font to the AssetRegistry, which owns it; callers get a plain pointer. Default links the
 * main face to a wide-coverage one, and FontFor follows that link when a character is missing. A
 * font has one FreeType face but a glyph cache per pixel size, so the face's current size is
 * shared state that must be selected before use.
 */
#include "platform/text/Font.h"

#include <filesystem>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/text/FontFace.h"
#include "platform/text/GlyphCache.h"

namespace Platform {

// Started once, on first use. A failed start is remembered as null, so every later Font::Load
// returns none without trying again.
FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            LogError("[Text] FreeType could not start");
            return FT_Library(nullptr);
        }
        return lib;
    }();
    return library;
}

Font::FaceHandle::~FaceHandle() {
    if (face) FT_Done_Face(face);
}

// Caches of different sizes share this face, so each selects its size before it loads glyphs or
// kerning. Repeating the current size costs nothing. The zero width tells FreeType to use the
// height for both.
void Font::FaceHandle::SetPixelSize(int px) {
    if (px == currentPixelSize || !face) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    currentPixelSize = px;
}

// The base class is built first, so the name is taken from path before path is moved away:
// "fonts/Some-Bold.ttf" is named "Some-Bold".
Font::Font(std::string path, std::unique_ptr<FaceHandle> face)
    : Object(std::filesystem::path(path).stem().string()), path_(std::move(path)), face_(std::move(face)) {}

// Glyph caches keep a reference to this font, so they go while its face is still open.
Font::~Font() { caches_.clear(); }

Font* Font::Load(const std::string& path) {
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0 || !face) {
        LogWarning("[Text] Cannot read font " + path);
        return nullptr;
    }
    // From here the handle owns the face and closes it when the font is destroyed.
    auto handle = std::make_unique<FaceHandle>();
    handle->face = face;
    auto owned = std::unique_ptr<Font>(new Font(path, std::move(handle)));
    Font* font = owned.get();
    AssetRegistry::Adopt(std::move(owned));
    return font;
}

namespace {
const char* StyleSuffix(FontStyle style, bool andika) {
    switch (style) {
        case FontStyle::Normal:
            return andika ? "-Regular" : "";
        case FontStyle::Bold:
            return "-Bold";
        case FontStyle::Italic:
            return andika ? "-Italic" : "-Oblique";
        case FontStyle::BoldAndItalic:
            return andika ? "-BoldItalic" : "-BoldOblique";
    }
    return "";
}
std::string FirstExisting(std::initializer_list<std::string> paths) {
    for (auto& p : paths)
        if (std::filesystem::exists(p)) return p;
    return {};
}
}  // namespace

// The directory from the environment comes first, then the system file for the style, then the
// system regular face. A missing bold file therefore gives regular text rather than no font.
std::string Font::DefaultFontPath(FontStyle style) {
    const std::string name = std::string("Andika") + StyleSuffix(style, true) + ".ttf";
    std::string own;
    if (const char* dir = std::getenv("TIVOLANTI_FONT_DIR")) own = std::string(dir) + "/" + name;
    return FirstExisting(
        {own, "/usr/share/fonts/truetype/andika/" + name, "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"});
}

std::string Font::FallbackFontPath(FontStyle style) {
    const std::string name = std::string("DejaVuSans") + StyleSuffix(style, false) + ".ttf";
    return FirstExisting(
        {"/usr/share/fonts/truetype/dejavu/" + name, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
}

Font* Font::Default(FontStyle style) {
    // Rebuilt after the registry is cleared (a new engine).
    static Ref<Font> defaults[4];
    // Indexed by the enum value, so the array needs one slot for each FontStyle.
    Ref<Font>& slot = defaults[static_cast<int>(style)];
    if (slot) return slot.Get();
    Font* fallback = nullptr;
    if (std::string path = FallbackFontPath(style); !path.empty()) fallback = Load(path);
    Font* main = nullptr;
    if (std::string path = DefaultFontPath(style); !path.empty()) main = Load(path);
    if (!main) {
        if (!fallback) LogError("[Text] No font installed (fonts-sil-andika or fonts-dejavu-core)");
        // The wide face then stands in as the main font and gets no fallback link, since linking
        // it to itself would make FontFor loop forever on a character it lacks.
        main = fallback;
    } else {
        main->fallback = fallback;
    }
    if (main) AssetRegistry::SetPinned(main, true);
    if (fallback) AssetRegistry::SetPinned(fallback, true);
    slot = main;
    return main;
}

std::string Font::familyName() const { return face_ && face_->face->family_name ? face_->face->family_name : ""; }

// FreeType reserves glyph index 0 for a missing character.
bool Font::HasGlyph(char32_t cp) const { return face_ && FT_Get_Char_Index(face_->face, cp) != 0; }

const Font* Font::FontFor(char32_t cp) const {
    for (const Font* f = this; f; f = f->fallback.Get())
        if (f->HasGlyph(cp)) return f;
    return nullptr;
}

// Sizes below 1 share the cache for size 1. Each cache is allocated separately, so a returned
// reference stays valid when other sizes are added.
GlyphCache& Font::CacheForSize(int pixelSize) {
    pixelSize = std::max(1, pixelSize);
    auto& slot = caches_[pixelSize];
    if (!slot) slot = std::make_unique<GlyphCache>(*this, pixelSize);
    return *slot;
}

}  // namespace Platform
