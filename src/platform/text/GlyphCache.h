#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Raster.h"

namespace Platform {

class Font;

// A rendered glyph: where its coverage lies in the atlas and how it sits on the baseline.
struct Glyph {
    bool present = false;  // the face (or a fallback) has it
    int atlasX = 0, atlasY = 0, width = 0, height = 0;
    int bearingX = 0;  // pen to the bitmap's left edge
    int bearingY = 0;  // baseline to the bitmap's top edge
    float advance = 0;
    const Font* source = nullptr;
};

// Glyphs of one font at one pixel size, rendered once by FreeType into a
// growing atlas (white with the coverage in alpha, bottom row first, so it
// draws as a tinted image). Missing characters come from the font's
// fallback at the same size.
class GlyphCache {
public:
    GlyphCache(Font& font, int pixelSize);

    int pixelSize() const { return pixelSize_; }
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }  // negative below the baseline
    float lineHeight() const { return lineHeight_; }

    const Glyph& GetGlyph(char32_t codepoint);
    // Kerning between two glyphs of this face, in pixels (0 across faces).
    float Kerning(char32_t left, char32_t right) const;

    RasterImage atlas() const;
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    // Grows when glyphs are added; draw code keys converted copies on it.
    uint64_t version() const { return version_; }

private:
    Glyph Render(const Font& face, char32_t codepoint);
    bool Place(int w, int h, int& x, int& y);
    void Grow(bool wider);

    Font& font_;
    int pixelSize_;
    float ascender_ = 0, descender_ = 0, lineHeight_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<Color32> atlas_;
    int atlasWidth_ = 512, atlasHeight_ = 128;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    uint64_t version_ = 1;
};

}  // namespace Platform
