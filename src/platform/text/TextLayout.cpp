/*
 * Turns text and settings into glyph quads, caret stops and measurements. BreakLines splits the
 * text, LayoutAt aligns the lines and places their glyphs for one font size, and Generate searches
 * for the best size by repeating LayoutAt. Positions are in pixels with y rising from the
 * rectangle's bottom; only the preferred sizes are divided back into the caller's units. Breaking
 * and placing must add up advances and kerning in the same way, or lines would not match their
 * measured widths.
 */
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/Font.h"
#include "platform/text/GlyphCache.h"

namespace Platform {

namespace {

// Characters between one line's end and the next line's begin are the newline or spaces swallowed
// by the break.
struct Line {
    size_t begin = 0, end = 0;  // characters [begin, end), end excludes the break
    float width = 0;            // without trailing spaces
};

// These are the places where a line may break. A no-break space is not among them, so it holds
// words together.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// A tab is as wide as four spaces wherever it stands; it does not align to columns.
float Advance(GlyphCache& cache, char32_t c) {
    if (c == U'\t') return cache.GetGlyph(U' ').advance * 4;
    return cache.GetGlyph(c).advance;
}

// Greedy line breaking at spaces; a word longer than the line is cut.
std::vector<Line> BreakLines(const std::u32string& text, GlyphCache& cache, float maxWidth, bool& wordCut) {
    std::vector<Line> lines;
    wordCut = false;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        Line line;
        line.begin = i;
        float x = 0;
        // x includes spaces, while this stops at the last visible character, so trailing spaces do
        // not affect alignment.
        float widthNoTrail = 0;
        size_t lastBreak = std::string::npos;  // index of the space to break at
        float widthAtBreak = 0;
        char32_t prev = 0;
        bool ended = false;
        while (i < n) {
            char32_t c = text[i];
            // A newline at the very end opens one more, empty line, and empty text also gives one
            // empty line. The caret thus has a line to stand on.
            if (c == U'\n') {
                line.end = i;
                line.width = widthNoTrail;
                ++i;
                ended = true;
                break;
            }
            float adv = Advance(cache, c) + (prev ? cache.Kerning(prev, c) : 0);
            // Spaces are never tested against the width; they may hang past the edge, and only the
            // next word causes a break.
            if (IsSpace(c)) {
                lastBreak = i;
                widthAtBreak = widthNoTrail;
                x += adv;
                prev = c;
                ++i;
                continue;
            }
            // With advances of 10 and a width of 35, "aa bb" reaches 40 at the first b, so the
            // line ends at index 2 with width 20 and the next begins at 3. The small margin
            // absorbs rounding. Requiring i > line.begin puts at least one character on a line,
            // without which a very narrow rectangle would loop forever.
            if (x + adv > maxWidth + 0.01f && i > line.begin) {
                if (lastBreak != std::string::npos) {
                    line.end = lastBreak;
                    line.width = widthAtBreak;
                    i = lastBreak;
                    while (i < n && IsSpace(text[i])) ++i;
                } else {
                    // i stays on the character that did not fit, which begins the next line. The
                    // flag makes the layout count as not fitting, so best fit prefers a size that
                    // keeps words whole.
                    wordCut = true;
                    line.end = i;
                    line.width = widthNoTrail;
                }
                ended = true;
                break;
            }
            x += adv;
            widthNoTrail = x;
            prev = c;
            ++i;
        }
        if (!ended) {
            line.end = n;
            line.width = widthNoTrail;
            lines.push_back(line);
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

// Rounded to a whole pixel and at least 1: size 14 at 1.5 pixels per unit gives 21.
int PixelSize(int fontSize, float ppu) { return std::max(1, static_cast<int>(std::lround(float(fontSize) * ppu))); }

TextLayout LayoutAt(const std::u32string& text, const TextSettings& s, int fontSize) {
    TextLayout out;
    out.fontSize = fontSize;
    if (!s.font) return out;
    const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f;
    out.pixelSize = PixelSize(fontSize, ppu);
    GlyphCache& cache = s.font->CacheForSize(out.pixelSize);
    // The cache belongs to the font, so the layout must not use it after the font is gone.
    out.cache = &cache;

    const float rectW = s.extents.x * ppu;
    const float rectH = s.extents.y * ppu;
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    bool wordCut = false;
    // Without wrapping the width is infinite, so only newlines break lines.
    std::vector<Line> lines = BreakLines(text, cache, wrap ? rectW : std::numeric_limits<float>::infinity(), wordCut);

    // Whole-pixel metrics keep the lines evenly spaced on the pixel grid.
    const float lineH = std::round(cache.lineHeight() * s.lineSpacing);
    const float ascent = std::round(cache.ascender());
    const float descent = std::round(-cache.descender());
    // Line spacing counts only between lines. Three lines with step 24, ascent 16 and descent 4
    // need 2 * 24 + 20 = 68.
    auto heightOf = [&](size_t count) { return count ? float(count - 1) * lineH + ascent + descent : 0.0f; };

    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.width);
    // Measured over all lines before any are dropped, so it tells how much room the whole text
    // wants.
    out.preferredHeight = heightOf(lines.size()) / ppu;
    out.preferredWidth = widest / ppu;

    size_t shown = lines.size();
    if (s.verticalOverflow == VerticalWrapMode::Truncate)
        // The first line always shows: a label a little too short must not go blank.
        while (shown > 1 && heightOf(shown) > rectH + 0.5f) --shown;
    out.lineCount = static_cast<int>(shown);
    // Height is tested even when overflow is allowed, because best fit relies on this flag.
    // Wrapped text needs no width test, as its lines were already broken to the width.
    out.fits = shown == lines.size() && !wordCut && (wrap || widest <= rectW + 0.5f) && heightOf(shown) <= rectH + 0.5f;

    const int h = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int v = static_cast<int>(s.alignment) / 3;  // 0 upper, 1 middle, 2 lower
    const float textH = heightOf(shown);
    float top = 0;  // distance from the rectangle's top to the first line's top
    // Text taller than the rectangle gives a negative top: 68 in 40 yields -14 when centred,
    // spilling equally above and below.
    if (v == 1)
        top = std::floor((rectH - textH) * 0.5f);
    else if (v == 2)
        top = rectH - textH;

    // One stop before each character and one after the last.
    out.carets.assign(text.size() + 1, CaretStop{});
    size_t lastIndex = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        // Truncated lines still get caret stops, so every text index has a position; only their
        // quads and character count are left out.
        const bool visible = li < shown;
        float x0 = 0;
        if (h == 1)
            x0 = std::floor((rectW - line.width) * 0.5f);
        else if (h == 2)
            x0 = rectW - line.width;
        // In a rectangle 100 high with top 0, ascent 16 and step 24, the second line's baseline is
        // 40 from the top and 60 from the bottom. With descent 4 its box starts at 56.
        const float baselineFromTop = top + ascent + float(li) * lineH;
        const float baselineY = std::round(rectH - baselineFromTop);  // from the bottom, y up
        const float boxBottom = baselineY - descent;
        float x = x0;
        char32_t prev = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            char32_t c = text[i];
            if (prev) x += cache.Kerning(prev, c);
            out.carets[i] = {x, boxBottom, lineH, int(li)};
            const Glyph& g = cache.GetGlyph(c);
            if (visible && g.width > 0 && !IsSpace(c)) {
                GlyphQuad q;
                // Only the drawn position is rounded; x keeps its fraction, so rounding errors do
                // not add up along the line.
                q.x = static_cast<int>(std::lround(x)) + g.bearingX;
                // The quad's bottom edge: baseline 60, bearing 12 and height 15 give 57, three
                // pixels below the baseline.
                q.y = static_cast<int>(baselineY) + g.bearingY - g.height;
                q.width = g.width;
                q.height = g.height;
                q.atlasX = g.atlasX;
                q.atlasY = g.atlasY;
                out.quads.push_back(q);
            }
            if (visible) ++out.visibleCharacters;
            x += Advance(cache, c);
            prev = c;
        }
        // The stop after the line's last character, and the skipped break characters.
        for (size_t i = line.end; i < text.size() && (li + 1 == lines.size() || i < lines[li + 1].begin); ++i)
            out.carets[i] = {x, boxBottom, lineH, int(li)};
        // Each line overwrites the end stop, so the last line's position remains.
        out.carets[text.size()] = {x, boxBottom, lineH, int(li)};
        lastIndex = line.end;
    }
    (void)lastIndex;
    if (lines.empty()) {
        float x0 = h == 1 ? std::floor(rectW * 0.5f) : (h == 2 ? rectW : 0);
        out.carets[0] = {x0, rectH - top - ascent - descent, lineH, 0};
    }
    return out;
}

}  // namespace

TextLayout TextLayout::Generate(const std::u32string& text, const TextSettings& s) {
    if (!s.bestFit) return LayoutAt(text, s, s.fontSize);
    // Accepts the two limits in either order and keeps the smallest size at 1 or more.
    int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(s.minSize, s.maxSize);
    // The largest size in range that fits; the smallest when none does.
    TextLayout best = LayoutAt(text, s, lo);
    if (!best.fits) return best;
    while (lo < hi) {
        // Rounding up ensures progress: with 10 and 11 left, rounding down would try 10 forever.
        // From 10 to 20 with 14 the largest that fits, it tries 15, 12, 13 and 14. The search
        // relies on larger sizes not fitting where smaller ones fail.
        int mid = (lo + hi + 1) / 2;
        TextLayout attempt = LayoutAt(text, s, mid);
        if (attempt.fits) {
            lo = mid;
            best = std::move(attempt);
        } else {
            hi = mid - 1;
        }
    }
    if (best.fontSize != lo) best = LayoutAt(text, s, lo);
    return best;
}

// The width of the longest line when only newlines break, in the caller's units. It works on a
// copy of the settings and uses fontSize even when best fit is on.
float TextLayout::PreferredWidth(const std::u32string& text, const TextSettings& s) {
    TextSettings copy = s;
    copy.horizontalOverflow = HorizontalWrapMode::Overflow;
    copy.verticalOverflow = VerticalWrapMode::Overflow;
    copy.bestFit = false;
    return LayoutAt(text, copy, s.fontSize).preferredWidth;
}

}  // namespace Platform
