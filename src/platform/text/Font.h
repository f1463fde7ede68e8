#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Object.h"

namespace Platform {

class GlyphCache;

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// A font face read by FreeType, with one glyph cache per pixel size.
// Characters the face lacks come from its fallback font. Made in the
// AssetRegistry; the defaults are the child-friendly face of the game with a
// wide-coverage fallback behind it.
class Font : public Object {
public:
    // None (with a log line) when the file cannot be read as a font.
    static Font* Load(const std::string& path);
    // The game's face in the given style; falls back to the wide face, then
    // to none when neither is installed.
    static Font* Default(FontStyle style = FontStyle::Normal);
    // The font files the defaults are read from (first found wins).
    static std::string DefaultFontPath(FontStyle style);
    static std::string FallbackFontPath(FontStyle style);

    ~Font() override;
    Font(const Font&) = delete;

    const std::string& path() const { return path_; }
    std::string familyName() const;
    bool HasGlyph(char32_t codepoint) const;
    // This font or a fallback that has the character; none when nobody has it.
    const Font* FontFor(char32_t codepoint) const;

    Ref<Font> fallback;

    // The cache of rendered glyphs at that pixel size (made on first use).
    GlyphCache& CacheForSize(int pixelSize);

    struct FaceHandle;  // FreeType state, private to the text sources
    FaceHandle* face() const { return face_.get(); }

private:
    Font(std::string path, std::unique_ptr<FaceHandle> face);
    std::string path_;
    std::unique_ptr<FaceHandle> face_;
    std::map<int, std::unique_ptr<GlyphCache>> caches_;
};

}  // namespace Platform
