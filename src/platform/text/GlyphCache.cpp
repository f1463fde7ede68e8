/*
 * Renders characters with FreeType on first request and packs their coverage into one growing
 * atlas. GetGlyph looks up the character, lets the font choose the face that has it, and calls
 * Render, which asks Place for a spot and copies the pixels there. Place fills shelves from left
 * to right and calls Grow when room runs out. Each change to the atlas raises the version, so that
 * copies made from it can be refreshed.
 */
#include "platform/text/GlyphCache.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Font.h"
#include "platform/text/FontFace.h"

namespace Platform {

GlyphCache::GlyphCache(Font& font, int pixelSize) : font_(font), pixelSize_(pixelSize) {
    atlas_.assign(size_t(atlasWidth_) * size_t(atlasHeight_), Color32(255, 255, 255, 0));
    if (auto* h = font.face()) {
        h->SetPixelSize(pixelSize);
        // FreeType gives these in 1/64 pixel, so 1216 means 19 pixels.
        const FT_Size_Metrics& m = h->face->size->metrics;
        ascender_ = float(m.ascender) / 64.0f;
        descender_ = float(m.descender) / 64.0f;
        lineHeight_ = float(m.height) / 64.0f;
    }
    // Without usable metrics the size itself supplies them: at 20 pixels, ascender 16, descender
    // -4 and line height 24.
    if (lineHeight_ <= 0) {
        ascender_ = float(pixelSize) * 0.8f;
        descender_ = -float(pixelSize) * 0.2f;
        lineHeight_ = float(pixelSize) * 1.2f;
    }
}

// The image points into the atlas storage without copying it. A later GetGlyph may grow the atlas
// and replace that storage, so fetch the image again after adding glyphs.
RasterImage GlyphCache::atlas() const {
    RasterImage image;
    image.pixels = atlas_.data();
    image.width = atlasWidth_;
    image.height = atlasHeight_;
    image.stride = atlasWidth_;
    return image;
}

// A character that no font has is stored too, as an empty glyph, so the fonts are searched once. A
// fallback attached afterwards is not consulted for it. References stay valid as the map grows.
const Glyph& GlyphCache::GetGlyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    const Font* source = font_.FontFor(cp);
    Glyph g;
    if (source) g = Render(*source, cp);
    return glyphs_.emplace(cp, g).first->second;
}

float GlyphCache::Kerning(char32_t left, char32_t right) const {
    auto* h = font_.face();
    if (!h || !FT_HAS_KERNING(h->face)) return 0;
    // Only this font's own face is asked; a character that comes from the fallback has index 0
    // here and gets no kerning.
    FT_UInt a = FT_Get_Char_Index(h->face, left), b = FT_Get_Char_Index(h->face, right);
    if (!a || !b) return 0;
    h->SetPixelSize(pixelSize_);
    FT_Vector k{};
    if (FT_Get_Kerning(h->face, a, b, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return float(k.x) / 64.0f;
}

Glyph GlyphCache::Render(const Font& source, char32_t cp) {
    Glyph g;
    auto* h = source.face();
    if (!h) return g;
    h->SetPixelSize(pixelSize_);
    // Light hinting: crisp stems on the pixel grid without distorting the shapes.
    if (FT_Load_Char(h->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    // The slot belongs to the face and is overwritten by its next load, so everything needed is
    // copied out before returning.
    FT_GlyphSlot slot = h->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.present = true;
    g.source = &source;
    g.advance = float(slot->advance.x) / 64.0f;
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    g.width = int(bm.width);
    g.height = int(bm.rows);
    if (g.width == 0 || g.height == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        // A glyph without pixels, such as a space, keeps its advance and still moves the pen. The
        // same holds below when the atlas has no room.
        g.width = g.height = 0;
        return g;
    }
    int x = 0, y = 0;
    if (!Place(g.width, g.height, x, y)) {
        g.width = g.height = 0;
        return g;
    }
    g.atlasX = x;
    g.atlasY = y;
    // FreeType rows run top-down; the atlas is bottom row first.
    for (int row = 0; row < g.height; ++row) {
        const unsigned char* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
        // With y 1 and height 10, source row 0 lands in atlas row 10 and row 9 in atlas row 1.
        Color32* dst = atlas_.data() + size_t(y + g.height - 1 - row) * size_t(atlasWidth_) + size_t(x);
        for (int col = 0; col < g.width; ++col) dst[col].a = src[col];
    }
    ++version_;
    return g;
}

bool GlyphCache::Place(int w, int h, int& x, int& y) {
    // One empty pixel is kept around glyphs, hence w + 2. A glyph 510 wide fits the initial 512;
    // one of 511 doubles the width to 1024.
    constexpr int MaxSide = 4096;
    while (w + 2 > atlasWidth_ && atlasWidth_ < MaxSide) Grow(true);
    if (w + 2 > atlasWidth_) return false;
    // Starts a new shelf above the tallest glyph of the current one. After glyphs of 10x12 and
    // 8x15 at x 1 and 12, the next shelf begins at y 1 + 15 + 1 = 17.
    if (shelfX_ + w + 1 > atlasWidth_) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 1;
        shelfHeight_ = 0;
    }
    while (shelfY_ + h + 1 > atlasHeight_) {
        if (atlasHeight_ >= MaxSide) return false;
        Grow(false);
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

void GlyphCache::Grow(bool wider) {
    // Glyphs keep their positions: rows are copied into the larger atlas.
    int newW = atlasWidth_, newH = atlasHeight_;
    if (wider)
        newW *= 2;
    else
        newH *= 2;
    std::vector<Color32> grown(size_t(newW) * size_t(newH), Color32(255, 255, 255, 0));
    for (int row = 0; row < atlasHeight_; ++row)
        std::copy_n(atlas_.data() + size_t(row) * size_t(atlasWidth_), atlasWidth_,
                    grown.data() + size_t(row) * size_t(newW));
    atlas_ = std::move(grown);
    // The sizes change only after the copy, which reads the old rows by the old width.
    atlasWidth_ = newW;
    atlasHeight_ = newH;
    ++version_;
}

}  // namespace Platform
