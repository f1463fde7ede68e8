/*
 * Checks the software rasterizer on small pixel buffers: blending spans, filling rectangles,
 * drawing textured quads and rasterizing triangles. Canvas supplies the memory, both as target and
 * as image. Expected pixels come from hand-worked values, from a floating-point formula, or from
 * drawing the same thing by a second, slower or indirect route and comparing bytes. Near allows a
 * rounding step where integer and real arithmetic may differ; the other comparisons are mostly
 * exact, so a fast path that is off by one fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/graphics/Raster.h"

using namespace Platform;

namespace {

// A small owned pixel buffer with both views.
struct Canvas {
    int width, height;
    // Target and Image hand out raw pointers into this vector, so a view is valid only while its
    // Canvas lives and the vector is not resized. Rows are packed without gaps, as At assumes.
    std::vector<Color32> pixels;
    // The default fill is opaque black, so tests that blend onto a plain canvas start from a
    // destination alpha of 255.
    Canvas(int w, int h, Color32 fill = {0, 0, 0, 255}) : width(w), height(h), pixels(size_t(w * h), fill) {}
    RasterTarget Target() { return {pixels.data(), width, height, width}; }
    RasterImage Image(RasterWrap wrap = RasterWrap::Clamp) const {
        // One wrap mode serves both axes.
        return {pixels.data(), width, height, width, wrap, wrap};
    }
    Color32& At(int x, int y) { return pixels[size_t(y * width + x)]; }
};

// Straight-alpha "over" computed in floating point, the reference for the integer paths.
Color32 ReferenceOver(Color32 s, Color32 d) {
    const double sa = s.a / 255.0, da = d.a / 255.0;
    // This also avoids dividing 0 by 0 below when both alphas are zero.
    if (s.a == 0) return d;  // nothing is drawn
    // Dividing by the combined alpha turns the weighted sum back into straight colour. Red over
    // blue, both at alpha 128: oa is about 0.752, so red is 170, blue 85 and alpha 192.
    const double oa = sa + da * (1 - sa);
    auto ch = [&](int sc, int dc) { return static_cast<uint8_t>(std::lround((sc * sa + dc * da * (1 - sa)) / oa)); };
    return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), static_cast<uint8_t>(std::lround(oa * 255))};
}

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 1) {
    // The arguments are widened to int, so the difference can go negative without wrapping. Alpha
    // is held to the same tolerance as the colours.
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << "," << int(actual.a)
               << ") expected (" << int(expected.r) << "," << int(expected.g) << "," << int(expected.b) << ","
               << int(expected.a) << ")";
    return ::testing::AssertionSuccess();
}

struct BlendCase {
    const char* name;
    BlendMode mode;
    Color32 src, dst, expected;
};

// Spans of 11 pixels run through the four-wide path and the scalar tail.
TEST(RasterBlend, EveryModeMatchesItsFormula) {
    // Worked reds: over opaque is (200 x 128 + 10 x 127) / 255 = 105; additive is 100 + 200 x 128
    // / 255 = 200; multiply is 200 x 128 / 255 = 100 and keeps the destination's alpha. With half
    // weight the factor moves only halfway from 1 towards the source, so black leaves 200 x 127 /
    // 255 = 100.
    const BlendCase cases[] = {
        {"over opaque", BlendMode::Alpha, {200, 100, 50, 128}, {10, 20, 30, 255}, {105, 60, 40, 255}},
        {"over translucent",
         BlendMode::Alpha,
         {255, 0, 0, 128},
         {0, 0, 255, 128},
         ReferenceOver({255, 0, 0, 128}, {0, 0, 255, 128})},
        {"over transparent keeps the source",
         BlendMode::Alpha,
         {90, 180, 45, 77},
         {255, 255, 255, 0},
         {90, 180, 45, 77}},
        {"over with opaque source", BlendMode::Alpha, {1, 2, 3, 255}, {200, 200, 200, 100}, {1, 2, 3, 255}},
        {"over with clear source", BlendMode::Alpha, {1, 2, 3, 0}, {200, 150, 100, 100}, {200, 150, 100, 100}},
        {"additive", BlendMode::Additive, {200, 100, 0, 128}, {100, 100, 100, 200}, {200, 150, 100, 255}},
        {"additive saturates", BlendMode::Additive, {255, 255, 255, 255}, {100, 0, 0, 255}, {255, 255, 255, 255}},
        {"copy", BlendMode::Copy, {9, 8, 7, 6}, {100, 100, 100, 255}, {9, 8, 7, 6}},
        {"multiply", BlendMode::Multiply, {128, 255, 0, 255}, {200, 100, 50, 77}, {100, 100, 0, 77}},
        {"multiply half weight", BlendMode::Multiply, {0, 0, 0, 128}, {200, 100, 50, 255}, {100, 50, 25, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All 11 pixels are alike, so a mismatch at only some indices points at the code path that
        // handled them.
        std::vector<Color32> dst(11, c.dst), src(11, c.src);
        DrawState state;
        state.blend = c.mode;
        Raster::BlendSpan(dst.data(), src.data(), 11, state);
        for (int i = 0; i < 11; ++i) EXPECT_TRUE(Near(dst[size_t(i)], c.expected)) << "pixel " << i;
    }
}

// Random sources over random (opaque and translucent) destinations: the
// vector path must agree with the floating-point definition everywhere.
TEST(RasterBlend, OverAgreesWithReferenceOnRandomPixels) {
    // The fixed seed gives the same pixels on each run, so a reported index can be looked at
    // again.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (bool opaqueDst : {true, false}) {
        // 1007 is 125 x 8 + 4 + 3, which leaves work for each width.
        std::vector<Color32> src(1007), dst(1007);  // 8-wide, 4-wide and single tails
        for (size_t i = 0; i < src.size(); ++i) {
            src[i] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng))};
            // Runs of fully clear and fully opaque sources exercise the skips.
            if (i % 50 < 8) src[i].a = 0;
            // Clear runs are 8 long and opaque runs 10. They recur every 50 pixels, which is not a
            // multiple of 8, so they start at different places within a block.
            if (i % 50 >= 40) src[i].a = 255;
            dst[i] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                      opaqueDst ? uint8_t(255) : uint8_t(byte(rng))};
        }
        // BlendSpan writes over its destination, and the reference still needs the old pixels.
        std::vector<Color32> out = dst;
        Raster::BlendSpan(out.data(), src.data(), int(out.size()), DrawState{});
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(Near(out[i], ReferenceOver(src[i], dst[i]))) << "pixel " << i << " opaqueDst " << opaqueDst;
    }
}

TEST(RasterBlend, TintAndDrawAlphaMultiplyTheSource) {
    std::vector<Color32> dst(5, {0, 0, 0, 255}), src(5, {255, 255, 255, 255});
    DrawState state;
    state.tint = Color(1.0f, 0.5f, 0.0f, 1.0f);
    state.alpha = 0.5f;
    Raster::BlendSpan(dst.data(), src.data(), 5, state);
    // White at half alpha over black gives 127.5 in red, and the tint halves green again to 64.
    // Blue is removed by the tint.
    for (auto& p : dst) EXPECT_TRUE(Near(p, {128, 64, 0, 255}));
}

TEST(RasterFill, CoversPixelCentresInsideTheClip) {
    Canvas c(10, 10);
    DrawState state;
    state.clip = RectInt{2, 2, 5, 5};  // pixels 2..6
    // Covers centres 0.5 .. 7.5 in x (0..7) and 3.5..4.5 in y (3, 4).
    Raster::Fill(c.Target(), Rect(-1.0f, 3.2f, 8.7f, 2.0f), Color::Red(), state);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The two axes test different limits: in x the rectangle would reach 0 to 7 and the
            // clip cuts it to 2 to 6, while in y the clip allows 2 to 6 and the rectangle itself
            // picks 3 and 4.
            const bool inside = x >= 2 && x <= 6 && (y == 3 || y == 4);
            EXPECT_EQ(c.At(x, y), inside ? Color32(255, 0, 0, 255) : Color32(0, 0, 0, 255)) << x << "," << y;
        }
}

TEST(RasterFill, TranslucentFillBlends) {
    Canvas c(6, 1, {0, 0, 255, 255});
    Raster::Fill(c.Target(), Rect(0, 0, 6, 1), Color(1, 0, 0, 0.5f));
    // The alpha 0.5 becomes 128, leaving 127 of 255 for the blue beneath.
    for (int x = 0; x < 6; ++x) EXPECT_TRUE(Near(c.At(x, 0), {128, 0, 127, 255}));
}

Canvas Pattern(int w, int h) {
    // Column and row can be read back from a pixel's red and green, so a misplaced texel is
    // recognisable. The products fit a byte up to index 12, beyond the sizes used here.
    Canvas p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.At(x, y) = {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x + y), 255};
    return p;
}

TEST(RasterQuad, OneToOneCopiesTexelsExactlyForBothSamplers) {
    const Canvas src = Pattern(7, 5);
    for (SampleMode mode : {SampleMode::Point, SampleMode::Bilinear}) {
        Canvas dst(16, 12, {1, 1, 1, 255});
        DrawState state;
        state.sample = mode;
        // The rectangle has the image's size and whole-number corners, so each pixel centre lands
        // on a texel centre. Bilinear then gives its neighbours no weight and has to match point
        // sampling byte for byte.
        Raster::DrawQuad(dst.Target(), Rect(3, 2, 7, 5), src.Image(), Rect(0, 0, 1, 1), state);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
                const Color32 expected = inside ? src.pixels[size_t((y - 2) * 7 + (x - 3))] : Color32{1, 1, 1, 255};
                ASSERT_EQ(dst.At(x, y), expected) << x << "," << y << " mode " << int(mode);
            }
    }
}

// Half a texel down: every row is the rounded-down mean of two source rows.
// 37 columns run through the eight-wide, the four-wide and the scalar code.
TEST(RasterQuad, HalfTexelOffsetBlendsNeighbouringRowsExactly) {
    Canvas src(37, 6);
    std::mt19937 rng(3);
    for (auto& p : src.pixels) {
        const uint32_t v = rng();
        // One random number fills all four channels, alpha included.
        p = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    Canvas dst(37, 6, {0, 0, 0, 0});
    DrawState state;
    // The alphas are random, so any mode but Copy would mix in the destination and hide the plain
    // mean.
    state.blend = BlendMode::Copy;
    // The centre of row y is y + 0.5 and the image starts at 0.5, so it samples at y, halfway
    // between the centres of rows y - 1 and y. Row 0 has no row before it and is left out of the
    // check.
    Raster::DrawQuad(dst.Target(), Rect(0, 0.5f, 37, 6), src.Image(), Rect(0, 0, 1, 1), state);
    for (int y = 1; y < 6; ++y)
        for (int x = 0; x < 37; ++x) {
            const Color32 a = src.At(x, y - 1), b = src.At(x, y);
            // The sums are formed as int, so two bytes cannot overflow, and the shift rounds down:
            // 10 and 13 give 11.
            const Color32 expected{uint8_t((a.r + b.r) >> 1), uint8_t((a.g + b.g) >> 1), uint8_t((a.b + b.b) >> 1),
                                   uint8_t((a.a + b.a) >> 1)};
            ASSERT_EQ(dst.At(x, y), expected) << x << "," << y;
        }
}

TEST(RasterQuad, PointScalingRepeatsTexelsInBlocks) {
    const Canvas src = Pattern(3, 2);
    Canvas dst(6, 4);
    DrawState state;
    state.sample = SampleMode::Point;
    state.blend = BlendMode::Copy;
    // Twice the size in both directions, so each texel fills a block of 2 x 2 pixels.
    Raster::DrawQuad(dst.Target(), Rect(0, 0, 6, 4), src.Image(), Rect(0, 0, 1, 1), state);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.At(x, y), src.pixels[size_t((y / 2) * 3 + x / 2)]) << x << "," << y;
}

TEST(RasterQuad, BilinearScalingInterpolatesBetweenTexelCentres) {
    Canvas src(2, 1);
    src.At(0, 0) = {0, 0, 0, 255};
    src.At(1, 0) = {255, 255, 255, 255};
    Canvas dst(4, 1);
    DrawState state;
    state.blend = BlendMode::Copy;
    Raster::DrawQuad(dst.Target(), Rect(0, 0, 4, 1), src.Image(), Rect(0, 0, 1, 1), state);
    // Texel positions of the pixel centres: -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    const int expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(dst.At(x, 0).r, expected[x], 1) << x;
}

// A patch of one colour stretched far (the middle of a sliced panel) is drawn
// as a fill: exactly what sampling gives, and never when a texel of another
// colour is within reach of the filter.
TEST(RasterQuad, StretchedPatchOfOneColourDrawsThatColourAndNothingElse) {
    const Color32 patch{200, 120, 40, 180}, other{0, 0, 255, 255}, under{30, 60, 90, 255};
    // Columns 0 to 5 hold the patch colour and 6 and 7 the other one, so the distance to column 6
    // decides whether one colour is enough.
    Canvas src(8, 8, patch);
    for (int y = 0; y < 8; ++y) src.At(6, y) = src.At(7, y) = other;
    for (SampleMode sample : {SampleMode::Point, SampleMode::Bilinear})
        for (BlendMode blend : {BlendMode::Alpha, BlendMode::Copy}) {
            SCOPED_TRACE(::testing::Message()
                         << "bilinear " << (sample == SampleMode::Bilinear) << " copy " << (blend == BlendMode::Copy));
            DrawState state;
            state.sample = sample;
            state.blend = blend;
            // A tint with four different factors makes a shortcut that skips or misorders the tint
            // visible.
            state.tint = Color(1.0f, 0.5f, 0.8f, 0.9f);
            Color32 expected = under;
            // The expected value comes from the span blender for a single pixel, so the quad has
            // to round exactly as BlendSpan does.
            Raster::BlendSpan(&expected, &patch, 1, state);
            // Texel columns 1 to 5: the filter's right neighbour is still the patch.
            Canvas dst(120, 120, under);
            Raster::DrawQuad(dst.Target(), Rect(10, 10, 100, 100), src.Image(), Rect(1 / 8.0f, 0, 4 / 8.0f, 1), state);
            for (int y = 10; y < 110; ++y)
                for (int x = 10; x < 110; ++x) ASSERT_EQ(dst.At(x, y), expected) << x << "," << y;
            // Columns 9 and 110 are the neighbours just outside the quad, which ends at column
            // 109.
            EXPECT_EQ(dst.At(9, 50), under);
            EXPECT_EQ(dst.At(110, 50), under);
            // Up to nearly column 6: the filter reaches the other colour at the right edge.
            Canvas near(120, 120, under);
            Raster::DrawQuad(near.Target(), Rect(10, 10, 100, 100), src.Image(), Rect(1 / 8.0f, 0, 4.9f / 8.0f, 1),
                             state);
            EXPECT_EQ(near.At(10, 50), expected);
            // The last pixel samples at 1 + 4.9 x 0.995 - 0.5 = 5.38, so column 6 gets a weight of
            // about 0.38. Point sampling picks column 5 there and sees no blue.
            if (sample == SampleMode::Bilinear) EXPECT_NE(near.At(109, 50), expected) << "the blue shows at the edge";
        }
}

TEST(RasterQuad, NegativeUvExtentMirrors) {
    const Canvas src = Pattern(4, 1);
    Canvas dst(4, 1);
    DrawState state;
    state.blend = BlendMode::Copy;
    state.sample = SampleMode::Point;
    // U starts at 1 and runs down to 0: pixel 0 samples u = 0.875, which is texel 3.
    Raster::DrawQuad(dst.Target(), Rect(0, 0, 4, 1), src.Image(), Rect(1, 0, -1, 1), state);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, 0), src.pixels[size_t(3 - x)]);
}

TEST(RasterQuad, RepeatWrapTilesTheImage) {
    const Canvas src = Pattern(2, 2);
    Canvas dst(8, 2);
    DrawState state;
    state.blend = BlendMode::Copy;
    state.sample = SampleMode::Point;
    // Eight pixels span a u of 4, so the two-texel image appears four times at its own size.
    Raster::DrawQuad(dst.Target(), Rect(0, 0, 8, 2), src.Image(RasterWrap::Repeat), Rect(0, 0, 4, 1), state);
    // Index 2 is where the second row of the 2 x 2 image starts.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, 1), src.pixels[size_t(2 + x % 2)]) << x;
}

TEST(RasterQuad, ClipAndTargetEdgesBoundTheDraw) {
    Canvas src(1, 1, {255, 255, 255, 255});
    Canvas dst(8, 8);
    DrawState state;
    // The clip reaches past the target on the left and right, and the quad past it on every side.
    // The drawn area has to be the overlap of all three, since a pixel outside the target has no
    // memory behind it.
    state.clip = RectInt{-5, 4, 100, 2};
    Raster::DrawQuad(dst.Target(), Rect(-20, -20, 100, 100), src.Image(), Rect(0, 0, 1, 1), state);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, y).r, (y == 4 || y == 5) ? 255 : 0) << x << "," << y;
}

// Stretched edges of a sliced panel (rows of one colour stretched sideways,
// alike rows stretched up or down) take shortcuts in large draws; each pixel
// must still get the bytes it gets when the quad is drawn one pixel at a
// time, where no shortcut applies (the source is never small beside one pixel).
TEST(RasterQuad, StretchedEdgesDrawTheBytesOfPixelByPixelSampling) {
    std::mt19937 rng(21);
    auto random = [&] {
        const uint32_t v = rng();
        return Color32{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // Three kinds of source: each row uniform, all rows alike, and a panel whose parts show both
    // patterns as well as a plain middle and a curved corner.
    Canvas rowsOfOneColour(23, 17), alikeRows(19, 13), panel(64, 64);
    for (int y = 0; y < 17; ++y) {
        const Color32 c = random();
        for (int x = 0; x < 23; ++x) rowsOfOneColour.At(x, y) = c;
    }
    for (int x = 0; x < 19; ++x) {
        const Color32 c = random();
        for (int y = 0; y < 13; ++y) alikeRows.At(x, y) = c;
    }
    // A white rounded panel with soft edges, as the shell draws cards.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Distance beyond a core of 12 pixels either side of the centre, zero inside it.
            // Columns 20 to 43 therefore share one profile, and so do rows 20 to 43, which is what
            // the edge cases stretch.
            const float qx = std::max(std::fabs(x + 0.5f - 32) - 12, 0.0f),
                        qy = std::max(std::fabs(y + 0.5f - 32) - 12, 0.0f);
            // Signed distance to an outline 18 pixels from the core, negative inside. Alpha falls
            // from full to none across one pixel: at d = -0.5 it is 255, at 0 it is 127, and from
            // 0.5 on it is 0.
            const float d = std::sqrt(qx * qx + qy * qy) - 18;
            panel.At(x, y) = {255, 255, 255, uint8_t(std::clamp(0.5f - d, 0.0f, 1.0f) * 255)};
        }
    struct Case {
        const char* name;
        const Canvas* src;
        RasterWrap wrap;
        Rect rect, uv;
    };
    // Negative extents in uv mirror the image. The fractional corners and sizes keep pixel and
    // texel grids out of step, so the filter weights vary along the edges. The panel corner has
    // neither uniform rows nor alike ones.
    const Case cases[] = {
        {"rows of one colour, stretched sideways", &rowsOfOneColour, RasterWrap::Clamp, Rect(2.3f, 1.6f, 181.7f, 40.2f),
         Rect(0.1f, 0, 0.6f, 1)},
        {"rows of one colour, squeezed and mirrored", &rowsOfOneColour, RasterWrap::Clamp, Rect(0.5f, 0.25f, 150, 9.5f),
         Rect(0.9f, 1, -0.8f, -1)},
        {"rows of one colour, repeated", &rowsOfOneColour, RasterWrap::Repeat, Rect(1, 3.7f, 177, 30.1f),
         Rect(-0.4f, 0.2f, 2.3f, 1.7f)},
        {"alike rows, stretched up", &alikeRows, RasterWrap::Clamp, Rect(4.4f, 0.7f, 33.3f, 121.9f),
         Rect(0, 0.2f, 1, 0.5f)},
        {"alike rows, repeated and mirrored", &alikeRows, RasterWrap::Repeat, Rect(0, 2.5f, 97, 118),
         Rect(1.3f, 0, -1.9f, 3)},
        {"panel edge, top", &panel, RasterWrap::Clamp, Rect(20.5f, 90.3f, 151.2f, 24.6f),
         Rect(30 / 64.0f, 44 / 64.0f, 4 / 64.0f, 20 / 64.0f)},
        {"panel edge, left", &panel, RasterWrap::Clamp, Rect(3.25f, 10.5f, 24.6f, 99.1f),
         Rect(0, 30 / 64.0f, 20 / 64.0f, 4 / 64.0f)},
        {"panel middle", &panel, RasterWrap::Clamp, Rect(30.5f, 20.5f, 130, 60), Rect(0.45f, 0.45f, 0.1f, 0.1f)},
        {"panel corner", &panel, RasterWrap::Clamp, Rect(100.7f, 5.2f, 29.4f, 29.4f),
         Rect(0, 0, 20 / 64.0f, 20 / 64.0f)},
    };
    constexpr int W = 190, H = 128;
    for (const Case& c : cases)
        for (BlendMode blend : {BlendMode::Alpha, BlendMode::Copy, BlendMode::Multiply})
            for (const Color tint : {Color::White(), Color(0.95f, 0.9f, 1.0f, 0.85f)}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", blend " << int(blend) << ", tint " << tint.a);
                DrawState state;
                state.blend = blend;
                state.tint = tint;
                // Both canvases must start equal, because the blends depend on what lies beneath.
                Canvas whole(W, H, {90, 40, 200, 160}), pixelwise(W, H, {90, 40, 200, 160});
                // Even rows become opaque and odd rows stay at alpha 160, so each draw meets both
                // kinds of destination.
                for (int y = 0; y < H; y += 2)
                    for (int x = 0; x < W; ++x) whole.At(x, y) = pixelwise.At(x, y) = {20, 220, 60, 255};
                const RasterImage image = c.src->Image(c.wrap);
                Raster::DrawQuad(whole.Target(), c.rect, image, c.uv, state);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // A fresh copy for each pixel changes only the clip. The rectangle and uv
                        // stay whole, so the pixel samples the same position as in the large draw.
                        DrawState one = state;
                        one.clip = RectInt{x, y, 1, 1};
                        Raster::DrawQuad(pixelwise.Target(), c.rect, image, c.uv, one);
                    }
                // Counting first and reporting once keeps a broken shortcut from printing
                // thousands of failures; the first differing pixel is kept as a starting point.
                int differ = 0, firstX = -1, firstY = -1;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if (!(whole.At(x, y) == pixelwise.At(x, y)) && differ++ == 0) firstX = x, firstY = y;
                EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
            }
}

// A quad's colours sampled once into a copy (in pieces of odd sizes, as a
// copy is filled where clipped draws need it) and blended from there give the
// bytes of the quad drawn directly, whatever the clip, tint and blend.
TEST(RasterQuad, ResampledCopyBlendsToTheBytesOfTheDrawnQuad) {
    struct Case {
        const char* name;
        int srcW, srcH;
        Rect rect, uv;
        SampleMode sample;
        RasterWrap wrap;
    };
    const Case cases[] = {
        {"magnified, fractional corners", 37, 23, Rect(3.3f, 5.7f, 151.9f, 97.45f), Rect(0, 0, 1, 1),
         SampleMode::Bilinear, RasterWrap::Clamp},
        {"minified", 211, 133, Rect(-2.6f, 1.2f, 97.1f, 61.3f), Rect(0, 0, 1, 1), SampleMode::Bilinear,
         RasterWrap::Clamp},
        {"part of the image, mirrored", 64, 48, Rect(10.5f, 0.25f, 120, 88), Rect(0.9f, 0.1f, -0.7f, 0.75f),
         SampleMode::Bilinear, RasterWrap::Clamp},
        {"repeated", 19, 13, Rect(0, 0, 163, 101), Rect(-0.3f, 0.2f, 2.6f, 1.9f), SampleMode::Bilinear,
         RasterWrap::Repeat},
        {"point sampled", 29, 17, Rect(7.1f, 3.9f, 133.3f, 77.7f), Rect(0, 0, 1, 1), SampleMode::Point,
         RasterWrap::Clamp},
        {"beyond the target", 40, 30, Rect(-30.5f, -20.25f, 240.5f, 160.75f), Rect(0, 0, 1, 1), SampleMode::Bilinear,
         RasterWrap::Clamp},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        Canvas src(c.srcW, c.srcH);
        for (auto& p : src.pixels) {
            const uint32_t v = rng();
            // Setting the low five bits keeps alpha at 31 or more, so no source texel is fully
            // clear.
            p = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24 | 0x1F)};
        }
        const RasterImage image = src.Image(c.wrap);
        constexpr int W = 171, H = 113;
        // The copy covers the whole target; pixels the quad misses stay as they were and are never drawn.
        // The pixels whose centres the quad covers, inside the target: what a copy holds.
        auto cover = [](float lo, float hi, int size) {
            // The first pixel is the one whose centre is at or after lo, and the end is exclusive:
            // 3.3 to 155.2 gives ceil(2.8) = 3 and ceil(154.7) = 155, so pixels 3 to 154. A centre
            // exactly on hi is left out.
            return std::pair{std::max(0, int(std::ceil(double(lo) - 0.5))),
                             std::min(size, int(std::ceil(double(hi) - 0.5)))};
        };
        const auto [ax0, ax1] = cover(c.rect.xMin(), c.rect.xMax(), W);
        const auto [ay0, ay1] = cover(c.rect.yMin(), c.rect.yMax(), H);
        const RectInt area{ax0, ay0, ax1 - ax0, ay1 - ay0};
        // An empty area would let the comparisons below pass without testing anything.
        ASSERT_FALSE(area.Empty()) << c.name;
        // The buffer holds only the covered area, so its first element stands for target pixel
        // (area.x, area.y).
        std::vector<Color32> copy(size_t(area.width) * area.height);
        for (int y = 0; y < area.height; y += 29)
            for (int x = 0; x < area.width; x += 41) {
                // Pieces are given in target coordinates and cut at the right and upper ends of
                // the area. The seams must not show, so sampling has to depend on the whole quad,
                // not on where a piece starts.
                const RectInt piece{area.x + x, area.y + y, std::min(41, area.width - x),
                                    std::min(29, area.height - y)};
                // The pointer is moved to the piece's own place in the buffer, while the row
                // length stays that of the whole area.
                Raster::ResampleQuad(c.rect, image, c.uv, c.sample, piece, copy.data() + size_t(y) * area.width + x,
                                     area.width);
            }
        const RasterImage copied{copy.data(), area.width,        area.height,
                                 area.width,  RasterWrap::Clamp, RasterWrap::Clamp};
        // The clips are in target coordinates for both routes. The one for Copy is a single row
        // that starts left of the target and ends right of it.
        const struct {
            BlendMode blend;
            Color tint;
            float alpha;
            std::optional<RectInt> clip;
        } draws[] = {
            {BlendMode::Alpha, Color::White(), 1.0f, std::nullopt},
            {BlendMode::Alpha, Color(0.9f, 0.4f, 1.0f, 0.7f), 0.8f, RectInt{13, 9, 77, 51}},
            {BlendMode::Copy, Color::White(), 1.0f, RectInt{-5, 40, 300, 1}},
            {BlendMode::Multiply, Color(1, 1, 1, 0.5f), 1.0f, RectInt{100, 0, 71, 113}},
        };
        for (const auto& d : draws) {
            SCOPED_TRACE(::testing::Message() << c.name << ", blend " << int(d.blend));
            DrawState state;
            state.blend = d.blend;
            state.sample = c.sample;
            // The copy holds untinted colours, since ResampleQuad is given no draw state. Tint and
            // alpha enter only here, so one copy serves all the draws.
            state.tint = d.tint;
            state.alpha = d.alpha;
            state.clip = d.clip;
            Canvas direct(W, H, {40, 90, 160, 200}), fromCopy(W, H, {40, 90, 160, 200});
            Raster::DrawQuad(direct.Target(), c.rect, image, c.uv, state);
            // The offset puts the copy back where the quad lies, one texel to a pixel. Pixels
            // outside the area keep the background on both canvases and so compare equal.
            Raster::BlendImage(fromCopy.Target(), area.x, area.y, copied, state);
            int differ = 0;
            for (int i = 0; i < W * H; ++i) differ += !(direct.pixels[size_t(i)] == fromCopy.pixels[size_t(i)]);
            EXPECT_EQ(differ, 0);
        }
    }
}

// Triangles that share edges must cover each pixel exactly once: with an
// additive draw, a pixel drawn twice would read 200.
TEST(RasterTriangles, FanCoversEachPixelExactlyOnce) {
    Canvas dst(48, 48, {0, 0, 0, 255});
    // The fractional centre keeps the shared edges off the pixel grid's regular positions.
    const Vector2 centre(25.37f, 25.11f);
    const int n = 13;
    std::vector<RasterVertex> verts;
    for (int i = 0; i < n; ++i) {
        // The end of one triangle and the start of the next come from the same expressions, so the
        // two get identical corner positions. Corners that differed by rounding could leave gaps
        // or overlaps unrelated to the rasterizer.
        const float a0 = 2 * Mathf::PI * i / n, a1 = 2 * Mathf::PI * (i + 1) / n;
        // The radius varies between 12 and 18, which gives the edges uneven slopes.
        const float r0 = 15 + 3 * std::sin(i * 1.7f), r1 = 15 + 3 * std::sin((i + 1) * 1.7f);
        RasterVertex c, p, q;
        c.position = centre;
        p.position = centre + Vector2(std::cos(a0), std::sin(a0)) * r0;
        q.position = centre + Vector2(std::cos(a1), std::sin(a1)) * r1;
        c.color = p.color = q.color = Color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);
        verts.insert(verts.end(), {c, p, q});
    }
    // Plus a quad split on its diagonal, with alternating winding.
    RasterVertex a, b, cc, d;
    // The 1.5 edges run exactly through the centres of column 1 and row 1; the check of the quad
    // starts at 2 and does not depend on them. The quad lies clear of the fan, so their additive
    // colours never meet.
    a.position = {1.5f, 1.5f}, b.position = {9.25f, 1.5f}, cc.position = {9.25f, 7.75f}, d.position = {1.5f, 7.75f};
    for (auto* v : {&a, &b, &cc, &d}) v->color = Color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);
    verts.insert(verts.end(), {a, b, cc, a, d, cc});

    DrawState state;
    state.blend = BlendMode::Additive;
    // No image is passed, so the colour comes from the vertices alone.
    Raster::DrawTriangles(dst.Target(), verts.data(), int(verts.size()), nullptr, state);
    int covered = 0;
    for (auto& p : dst.pixels) {
        ASSERT_TRUE(p.r == 0 || p.r == 100) << int(p.r);
        covered += p.r == 100;
    }
    // The quad alone covers pixel centres 2..8 x 2..7.
    for (int y = 2; y <= 7; ++y)
        for (int x = 2; x <= 8; ++x) EXPECT_EQ(dst.At(x, y).r, 100);
    // The loop above also accepts 0, so this count is what fails if parts of the fan are missing.
    EXPECT_GT(covered, 600);  // the fan is about pi * 15^2 pixels
}

TEST(RasterTriangles, UvsInterpolateAcrossTheTriangle) {
    const Canvas src = Pattern(8, 8);
    Canvas dst(8, 8);
    RasterVertex a, b, c;
    // The long edge is the line x + y = 16, and the farthest pixel centre sums to 15, so the whole
    // target lies inside. U rises by 2 over 16 pixels, which is one texel per pixel.
    a.position = {0, 0}, a.uv = {0, 0};
    b.position = {16, 0}, b.uv = {2, 0};
    c.position = {0, 16}, c.uv = {0, 2};
    DrawState state;
    state.sample = SampleMode::Point;
    state.blend = BlendMode::Copy;
    const RasterVertex verts[3] = {a, b, c};
    const RasterImage image = src.Image();
    Raster::DrawTriangles(dst.Target(), verts, 3, &image, state);
    // The triangle covers the whole 8x8 target with uv = pixel / 8: 1:1 texels.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, y), src.pixels[size_t(y * 8 + x)]) << x << "," << y;
}

// With w = depth, a perspective triangle maps the UV midpoint to the point
// whose 1/w is the average, not to the screen midpoint.
TEST(RasterTriangles, PerspectiveCorrectInterpolation) {
    Canvas dst(64, 1);
    RasterVertex a, b, c;
    // The triangle extends well above and below the one-row target. Row 0 ends at about x = 52.8
    // inside it, so the columns checked below are all covered.
    a.position = {0, -10}, a.w = 1;
    b.position = {64, -10}, b.uv = {1, 0}, b.w = 3;
    c.position = {0, 50}, c.w = 1;
    // The value -1 marks pixels the callback never reached, and no correct u can equal it.
    std::vector<float> seen(64, -1);
    // The callback takes the place of a shader: it stores the interpolated u under the span's
    // target column and writes an empty colour, since only the coordinates matter here.
    auto record = [&](const FragmentSpan& span, Color32* out) {
        for (int i = 0; i < span.count; ++i) {
            seen[size_t(span.x + i)] = span.uv[i].x;
            out[i] = {};
        }
    };
    Raster::RasterizeTriangle(dst.Target(), a, b, c, DrawState{}, record, true);
    for (int x : {8, 32, 48}) {
        // Screen weights on row 0: b has (x + 0.5) / 64, c has 10.5 / 60; only b has u = 1.
        const double lb = (x + 0.5) / 64.0, lc = 10.5 / 60.0, la = 1 - lb - lc;
        // U / w and 1 / w are interpolated linearly and then divided. At x = 32, lb is 0.508, so u
        // is 0.169 / 0.661 = 0.256.
        const double expected = (lb / 3.0) / (la + lb / 3.0 + lc);
        EXPECT_NEAR(seen[size_t(x)], expected, 1e-4) << x;
    }
    EXPECT_LT(seen[32], 0.3f) << "affine interpolation would give about 0.5";
}

}  // namespace
