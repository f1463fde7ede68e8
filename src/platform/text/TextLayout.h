#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/text/TextAnchor.h"

namespace Platform {

class Font;
class GlyphCache;

struct TextSettings {
    Font* font = nullptr;
    int fontSize = 14;           // in layout units
    float pixelsPerUnit = 1.0f;  // screen pixels per unit (the canvas scale)
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    Vector2 extents{0, 0};  // the rectangle's size in units
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    bool operator==(const TextSettings&) const = default;
};

// One glyph to draw: the atlas block and where it goes, in pixels from the
// rectangle's lower-left corner (whole pixels, so glyphs map 1:1).
struct GlyphQuad {
    int x = 0, y = 0, width = 0, height = 0;
    int atlasX = 0, atlasY = 0;
};

// A caret stop before character i (and one after the last): pixels from the
// rectangle's lower-left corner to the bottom of the line box.
struct CaretStop {
    float x = 0;
    float y = 0;
    float height = 0;
    int line = 0;
};

// The laid-out text: lines broken, aligned and turned into glyph quads at the
// pixel size that the settings (and best fit) lead to.
struct TextLayout {
    GlyphCache* cache = nullptr;
    int fontSize = 0;   // units, after best fit
    int pixelSize = 0;  // the glyph cache's size
    std::vector<GlyphQuad> quads;
    std::vector<CaretStop> carets;
    int lineCount = 0;
    int visibleCharacters = 0;
    float preferredWidth = 0;   // units, widest line without wrapping
    float preferredHeight = 0;  // units, all lines at the rectangle's width
    bool fits = true;           // everything shown within the rectangle

    // Lays out `text` (UTF-8).
    static TextLayout Generate(const std::u32string& text, const TextSettings& settings);
    // Widest line without wrapping, in units.
    static float PreferredWidth(const std::u32string& text, const TextSettings& settings);
};

}  // namespace Platform
