/*
 * Checks text from bytes to component: UTF-8 decoding, the layout that TextLayout::Generate makes
 * from code points and settings, and the UI::Text component that keeps such a layout. The layout
 * tests build their settings through one helper and then judge the result by its line count, its
 * fits flag and the outer edges of its glyph quads. Exact positions are mostly avoided, so the
 * tests compare gaps, sizes and tolerances instead of numbers tied to one font. Coordinates start
 * at the lower-left corner of the rectangle and y grows upwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UIFixture.h"
#include "platform/text/Font.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Text.h"

using namespace Platform;

namespace {

// Leaves the rest at the TextSettings defaults. Tests rely on these wrapping at the width and
// dropping lines at the height unless they set an overflow mode.
TextSettings Settings(Vector2 extents, int size = 20) {
    TextSettings s;
    s.font = Font::Default();
    s.fontSize = size;
    s.extents = extents;
    return s;
}

// Starts from 0, so a layout without quads reports 0.
int MaxRight(const TextLayout& l) {
    int m = 0;
    for (auto& q : l.quads) m = std::max(m, q.x + q.width);
    return m;
}
// Without quads this stays at 1 << 30, so a check that the left edge is near 0 fails on an empty
// layout instead of passing.
int MinLeft(const TextLayout& l) {
    int m = 1 << 30;
    for (auto& q : l.quads) m = std::min(m, q.x);
    return m;
}
// The start value is far below any real edge yet small enough that 200 minus it still fits in an
// int.
int MaxTop(const TextLayout& l) {
    int m = -(1 << 30);
    for (auto& q : l.quads) m = std::max(m, q.y + q.height);
    return m;
}
int MinBottom(const TextLayout& l) {
    int m = 1 << 30;
    for (auto& q : l.quads) m = std::min(m, q.y);
    return m;
}

class TextLayoutTest : public TestSupport::EngineTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, which is why the tests use
    // Font::Default() without a null check.
    void SetUp() override { ASSERT_NE(Font::Default(), nullptr) << "fonts-sil-andika or fonts-dejavu-core is needed"; }
};

TEST_F(TextLayoutTest, TheDefaultFontIsTheChildFriendlyFace) {
    EXPECT_NE(Font::Default()->path().find("Andika"), std::string::npos) << Font::Default()->path();
    ASSERT_TRUE(Font::Default()->fallback);
    EXPECT_NE(Font::Default(FontStyle::Bold), Font::Default());
}

TEST_F(TextLayoutTest, EveryCharacterOfTheSixLanguagesHasAGlyph) {
    const char* pangrams[] = {
        "The quick brown fox jumps over the lazy dog! 0123456789 ?.,;:'\"()-",
        "Quel vituperabile xenofobo zelante assaggia il whisky ed esclama: alleluja! È già più così però",
        "Muzicologă în bej vând whisky și tequila, preț fix. Șase țânțari ăștia; Înțeleg, Ăsta, Âmbră",
        "Portez ce vieux whisky au juge blond qui fume ! Où ça ? Ça, Œuvre, naïve, Noël, à côté de l'été",
        "Falsches Üben von Xylophonmusik quält jeden größeren Zwerg. Ärger, Öl, Straße, ẞ",
        "¿El pingüino Wenceslao hizo kilómetros bajo exhaustiva lluvia y frío, añoraba a su querido cachorro? ¡Sí! Ñu",
    };
    GlyphCache& cache = Font::Default()->CacheForSize(24);
    for (const char* text : pangrams) {
        for (char32_t c : Utf8::Decode(text)) {
            // A space has no ink, so the width check below would fail for it.
            if (c == U' ') continue;
            const Glyph& g = cache.GetGlyph(c);
            EXPECT_TRUE(g.present) << "U+" << std::hex << uint32_t(c) << " in " << text;
            EXPECT_GT(g.width, 0) << "U+" << std::hex << uint32_t(c);
            EXPECT_GT(g.advance, 0);
        }
    }
}

TEST_F(TextLayoutTest, LongTextWrapsAtSpacesWithinTheWidth) {
    auto text = Utf8::Decode("one two three four five six seven eight nine ten");
    TextSettings s = Settings({120, 400});
    TextLayout wrapped = TextLayout::Generate(text, s);
    EXPECT_GT(wrapped.lineCount, 2);
    EXPECT_LE(MaxRight(wrapped), 120);
    // One quad per visible character: the 39 letters give 39 quads and the 9 spaces give none.
    EXPECT_EQ(wrapped.quads.size(),
              size_t(std::count_if(text.begin(), text.end(), [](char32_t ch) { return ch != U' '; })));
    // No word is split: every line starts at a word.
    for (size_t i = 1; i < text.size(); ++i)
        if (wrapped.carets[i].line != wrapped.carets[i - 1].line) {
            EXPECT_TRUE(text[i - 1] == U' ' || text[i] == U' ' || wrapped.carets[i].x == 0) << i;
        }
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextLayout single = TextLayout::Generate(text, s);
    EXPECT_EQ(single.lineCount, 1);
    EXPECT_GT(MaxRight(single), 120);
    // Explicit line breaks always break.
    EXPECT_EQ(TextLayout::Generate(Utf8::Decode("a\nb\n\nc"), s).lineCount, 4);
}

TEST_F(TextLayoutTest, AWordLongerThanTheLineIsCut) {
    TextLayout l = TextLayout::Generate(Utf8::Decode("Supercalifragilistic"), Settings({60, 400}));
    EXPECT_GT(l.lineCount, 1);
    EXPECT_LE(MaxRight(l), 60);
    // Having to cut a word makes the layout count as not fitting, even with 400 units of height to
    // spare.
    EXPECT_FALSE(l.fits);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlock) {
    auto text = Utf8::Decode("Hello");
    struct Case {
        TextAnchor anchor;
        int h;  // 0 left, 1 centre, 2 right
        int v;  // 0 upper, 1 middle, 2 lower
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},  {TextAnchor::UpperCenter, 1, 0},  {TextAnchor::UpperRight, 2, 0},
                 {TextAnchor::MiddleLeft, 0, 1}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2}};
    for (auto& c : cases) {
        TextSettings s = Settings({300, 200});
        s.alignment = c.anchor;
        TextLayout l = TextLayout::Generate(text, s);
        // Turns the edges into gaps to the sides of the 300 x 200 rectangle. Ink from x 125 to 175
        // would give 125 on both sides, which is what a centred anchor must show.
        const int left = MinLeft(l), right = 300 - MaxRight(l);
        const int bottom = MinBottom(l), top = 200 - MaxTop(l);
        // Adds the anchor to any failure message, since all cases share the same checks.
        SCOPED_TRACE(int(c.anchor));
        if (c.h == 0) {
            EXPECT_LE(left, 3);
        }
        if (c.h == 1) {
            EXPECT_NEAR(left, right, 3);
        }
        if (c.h == 2) {
            EXPECT_LE(right, 3);
        }
        // Compares the two gaps instead of asking for a top gap near 0, because the line box can
        // leave room above the letters.
        if (c.v == 0) {
            EXPECT_LT(top, bottom);
        }
        if (c.v == 1) {
            EXPECT_NEAR(top, bottom, 8);  // glyph ink is not centred in the line box
        }
        if (c.v == 2) {
            EXPECT_GT(top, bottom);
        }
    }
}

TEST_F(TextLayoutTest, LineSpacingSpreadsTheLines) {
    auto text = Utf8::Decode("a\nb\nc");
    TextSettings s = Settings({300, 400});
    // Keeps the height limit from dropping lines, so both measurements cover all three.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    const float normal = TextLayout::Generate(text, s).preferredHeight;
    s.lineSpacing = 2;
    const float wide = TextLayout::Generate(text, s).preferredHeight;
    // With a line height of L the normal block is about 3L. Doubling just the two gaps between
    // lines already gives 5L, which is above the 4.5L asked for.
    EXPECT_GT(wide, normal * 1.5f);
}

TEST_F(TextLayoutTest, TruncateDropsLinesThatDoNotFit) {
    auto text = Utf8::Decode("one\ntwo\nthree\nfour");
    // Must be the same size as the default of Settings, or the height worked out below belongs to
    // other text.
    GlyphCache& cache = Font::Default()->CacheForSize(20);
    // One step from line to line plus the full height of the last line. The descender is negative,
    // so subtracting it adds: with 27, 21 and -6 the sum is 27 + 21 + 6 = 54, and a third line
    // would need 81.
    const float twoLines =
        std::round(cache.lineHeight()) + std::round(cache.ascender()) - std::round(cache.descender());
    // Two units of slack admit two lines but are far too few for a third.
    TextSettings s = Settings({300, twoLines + 2});
    TextLayout l = TextLayout::Generate(text, s);
    EXPECT_EQ(l.lineCount, 2);
    EXPECT_FALSE(l.fits);
    EXPECT_GE(MinBottom(l), 0);
    // A rectangle lower than one line still shows that line.
    s.extents.y = 5;
    EXPECT_EQ(TextLayout::Generate(text, s).lineCount, 1);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(TextLayout::Generate(text, s).lineCount, 4);
}

TEST_F(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
    auto text = Utf8::Decode("Pick a drawing to paint");
    TextSettings s = Settings({200, 60});
    s.bestFit = true;
    s.minSize = 8;
    s.maxSize = 80;
    TextLayout l = TextLayout::Generate(text, s);
    EXPECT_TRUE(l.fits);
    EXPECT_GT(l.fontSize, 8);
    EXPECT_LT(l.fontSize, 80);
    // Proves the chosen size is the largest: the same text one size up must not fit. Best fit has
    // to be off here, or the layout would pick its own size again.
    TextSettings bigger = s;
    bigger.fontSize = l.fontSize + 1;
    bigger.bestFit = false;
    EXPECT_FALSE(TextLayout::Generate(text, bigger).fits);
    // More room, larger text; never above the maximum.
    s.extents = {400, 120};
    EXPECT_GT(TextLayout::Generate(text, s).fontSize, l.fontSize);
    s.extents = {5000, 5000};
    EXPECT_EQ(TextLayout::Generate(text, s).fontSize, 80);
    // Nothing fits: the minimum.
    s.extents = {10, 5};
    EXPECT_EQ(TextLayout::Generate(text, s).fontSize, 8);
}

TEST_F(TextLayoutTest, PixelSizeFollowsTheCanvasScale) {
    TextSettings s = Settings({200, 60}, 20);
    // Layout happens in pixels: size 20 becomes 40 and the width of 200 units becomes 400, so the
    // quads are compared with 400.
    s.pixelsPerUnit = 2;
    TextLayout l = TextLayout::Generate(Utf8::Decode("Hi"), s);
    EXPECT_EQ(l.pixelSize, 40);
    EXPECT_LE(MaxRight(l), 400);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    // One character each of one, two, three and four bytes.
    EXPECT_EQ(Utf8::Decode("aș€😀"), (std::u32string{U'a', U'ș', U'€', U'😀'}));
    // The literal is split because a hex escape takes all the hex digits that follow, and b is
    // one.
    EXPECT_EQ(Utf8::Decode("a\xff"
                           "b"),
              (std::u32string{U'a', U'\uFFFD', U'b'}));
    EXPECT_EQ(Utf8::Decode("\xc3"), std::u32string{U'\uFFFD'});                   // cut short
    // Each of the two bytes gets its own replacement character.
    EXPECT_EQ(Utf8::Decode("\xc0\xaf"), (std::u32string{U'\uFFFD', U'\uFFFD'}));  // overlong
    EXPECT_EQ(Utf8::Encode(Utf8::Decode("Ăîâșț ß ñ ¿¡")), "Ăîâșț ß ñ ¿¡");
    // Both letters take two bytes, so the length is 2 characters, not 4, and character 1 begins at
    // byte 2.
    EXPECT_EQ(Utf8::Length("Ță"), 2u);
    EXPECT_EQ(Utf8::ByteOffset("Ță", 1), 2u);
}

class TextComponentTest : public UITest::UIFixture {};

TEST_F(TextComponentTest, LayoutIsKeptUntilSomethingChanges) {
    auto& o = SceneObject::CreateUI("Label", canvasObject);
    o.rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {300, 100});
    auto& text = o.AddComponent<UI::Text>();
    text.text = "Hello";
    const TextLayout* first = &text.Layout();
    const size_t quads = first->quads.size();
    text.Layout();
    EXPECT_EQ(text.Layout().quads.size(), quads);
    // The string is assigned with no call to rebuild, so Layout() itself has to notice the change.
    text.text = "Hello there";
    EXPECT_GT(text.Layout().quads.size(), quads);
    const float w = text.preferredWidth();
    o.rectTransform()->SetSizeDelta({40, 100});  // a narrower rectangle wraps
    EXPECT_GT(text.Layout().lineCount, 1);
    // The preferred width is that of the unwrapped text, so the narrower rectangle must not change
    // it.
    EXPECT_NEAR(text.preferredWidth(), w, 0.5f);
}

}  // namespace
