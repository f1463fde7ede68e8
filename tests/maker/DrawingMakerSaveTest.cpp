/*
 * Checks how a drawing is turned into its processed form: the marking colour spreads through
 * white, other pixels become line or white, and lines are thinned. SpreadMarking is compared with
 * a slow reference, SweepMarking, on random pictures and on a maze built to be hard for sweeps.
 * ProcessingPicture is then run on a thick outline and on single pixels near the threshold.
 * Pictures are built in memory, so no engine fixture is needed.
 */
#include <gtest/gtest.h>

#include <random>

#include "maker/DrawingMakerSave.h"

using namespace Platform;
using namespace Tivolanti::Drawings::DrawingMakerSave;

namespace {

const Color32 White{255, 255, 255, 255}, Black{0, 0, 0, 255}, Blue{0, 0, 255, 255};

// Alpha counts too: white with alpha 200 is not White here, so marking does not enter it.
bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

Picture Filled(int w, int h, Color32 c) {
    Picture p;
    p.width = w, p.height = h;
    p.pixels.assign(size_t(w) * size_t(h), c);
    return p;
}

// The marking as first described: whole sweeps, bottom row first, each
// seeing its own changes, until one changes nothing.
int SweepMarking(Picture& p, Color32 marking) {
    // The count includes the last sweep, which changes nothing. The loop ends because a changing
    // sweep uses up at least one white pixel, which requires a marking other than White.
    int sweeps = 0;
    for (bool changed = true; changed; ++sweeps) {
        changed = false;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (!Same(p.at(x, y), White)) continue;
                const bool touches = (y > 0 && Same(p.at(x, y - 1), marking)) ||
                                     (y + 1 < p.height && Same(p.at(x, y + 1), marking)) ||
                                     (x > 0 && Same(p.at(x - 1, y), marking)) ||
                                     (x + 1 < p.width && Same(p.at(x + 1, y), marking));
                // Written in place, so pixels later in the scan see it at once: marking runs right
                // and up within one sweep, but moves left or down only one pixel per sweep.
                if (touches) p.at(x, y) = marking, changed = true;
            }
    }
    return sweeps;
}

TEST(DrawingMakerSaveTest, BreadthFirstMarkingReachesTheSameFixpointAsRepeatedSweeps) {
    // A fixed seed with plain remainders repeats the same pictures on each run; the standard
    // distributions may differ between libraries.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 50);
        Picture p = Filled(w, h, White);
        for (auto& c : p.pixels) {
            const unsigned r = rng() % 100;
            // Out of 100: 35 black walls, 2 marking seeds, 2 translucent whites that must block
            // like walls, and 61 white.
            c = r < 35 ? Black : r < 37 ? Blue : r < 39 ? Color32{255, 255, 255, 200} : White;
        }
        Picture sweep = p, flood = p;
        SweepMarking(sweep, Blue);
        SpreadMarking(flood, Blue);
        ASSERT_EQ(sweep.pixels.size(), flood.pixels.size());
        for (size_t i = 0; i < sweep.pixels.size(); ++i)
            ASSERT_TRUE(Same(sweep.pixels[i], flood.pixels[i])) << "round " << round << " pixel " << i;
    }
}

TEST(DrawingMakerSaveTest, MarkingStopsAtOnePixelDiagonalLinesAndLeavesEnclosedWhite) {
    // A diamond of one-pixel diagonal steps around (10, 10); marking seeded in a corner.
    Picture p = Filled(21, 21, White);
    // The four edges join at (10, 4), (16, 10), (10, 16) and (4, 10). Neighbouring line pixels
    // meet only at their corners, so a spread that also stepped diagonally would leak inside.
    for (int k = 0; k <= 6; ++k) {
        p.at(10 + k, 4 + k) = Black, p.at(10 - k, 4 + k) = Black;
        p.at(10 + k, 16 - k) = Black, p.at(10 - k, 16 - k) = Black;
    }
    p.at(0, 0) = Blue;
    SpreadMarking(p, Blue);
    EXPECT_TRUE(Same(p.at(10, 10), White)) << "inside the diagonal line";
    EXPECT_TRUE(Same(p.at(20, 20), Blue));
    EXPECT_TRUE(Same(p.at(10, 3), Blue));
}

TEST(DrawingMakerSaveTest, WorstCaseSpiralNeedsManySweepsButOneFlood) {
    // A serpentine corridor: every sweep advances the marking one turn.
    const int w = 64, h = 64;
    Picture p = Filled(w, h, White);
    // Odd rows are walls with a single gap, at x = 63 in row 1, x = 0 in row 3 and so on. Row 0
    // fills in one sweep, but row 2 must be crossed leftwards at one pixel per sweep, which takes
    // 63 sweeps, and the same holds for every fourth row after it.
    for (int y = 1; y < h; y += 2)
        for (int x = 0; x < w; ++x)
            if ((y / 2) % 2 ? x != 0 : x != w - 1) p.at(x, y) = Black;
    p.at(0, 0) = Blue;
    Picture sweep = p;
    const int sweeps = SweepMarking(sweep, Blue);
    EXPECT_GT(sweeps, 15);
    SpreadMarking(p, Blue);
    for (size_t i = 0; i < p.pixels.size(); ++i) ASSERT_TRUE(Same(p.pixels[i], sweep.pixels[i]));
    // (63, 62) is corridor, entered through the gap at (63, 61), and (63, 63) is wall, so it is
    // the first half that holds.
    EXPECT_TRUE(Same(p.at(w - 1, h - 2), Blue) || Same(p.at(w - 1, h - 1), Blue));
}

// A square outline four pixels thick drawn on a backdrop colour.
Picture OutlineOn(Color32 backdrop) {
    Picture p = Filled(60, 40, backdrop);
    for (int y = 8; y < 32; ++y)
        for (int x = 10; x < 50; ++x) {
            // Line covers x 10 to 13 and 46 to 49, and y 8 to 11 and 28 to 31; the white inside is
            // 32 x 16.
            const bool ring = x < 14 || x >= 46 || y < 12 || y >= 28;
            p.at(x, y) = ring ? Black : White;
        }
    return p;
}

TEST(DrawingMakerSaveTest, OutlinesTouchingTheMarkingColourSurviveAsClosedOneLinesAroundWhite) {
    // Blue has red and green at 0, far below the white threshold, so taken as an ordinary pixel
    // the backdrop would become line and merge with the outline.
    const Picture out = ProcessingPicture(OutlineOn(Blue), true, Blue);
    // Outside marked, inside white, and a black line between them on every side.
    EXPECT_TRUE(Same(out.at(2, 2), Blue));
    EXPECT_TRUE(Same(out.at(30, 20), White)) << "the inside stays paintable";
    auto blackOnRow = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            if (Same(out.at(x, y), Black)) return true;
        return false;
    };
    // The window 8 to 15 spans the original band 10 to 13 with two pixels to spare, since the test
    // does not fix where in the band the thinned line ends up.
    EXPECT_TRUE(blackOnRow(20, 8, 16)) << "left side of the outline kept";
    EXPECT_TRUE(blackOnRow(20, 44, 52)) << "right side of the outline kept";
    // One pixel wide: no 2 x 2 block of line.
    for (int y = 0; y + 1 < out.height; ++y)
        for (int x = 0; x + 1 < out.width; ++x)
            ASSERT_FALSE(Same(out.at(x, y), Black) && Same(out.at(x + 1, y), Black) && Same(out.at(x, y + 1), Black) &&
                         Same(out.at(x + 1, y + 1), Black));
    // Nothing but the three colours.
    for (Color32 c : out.pixels) ASSERT_TRUE(Same(c, Blue) || Same(c, White) || Same(c, Black));
}

// Only the positions of black are compared, because the backdrops themselves differ.
TEST(DrawingMakerSaveTest, WithoutAPhotoTheSameOutlineThinsToTheSameLineOnWhite) {
    const Picture withPhoto = ProcessingPicture(OutlineOn(Blue), true, Blue);
    const Picture blank = ProcessingPicture(OutlineOn(White), false, Blue);
    for (size_t i = 0; i < blank.pixels.size(); ++i) {
        const bool lineA = Same(withPhoto.pixels[i], Black), lineB = Same(blank.pixels[i], Black);
        ASSERT_EQ(lineA, lineB) << "the marking colour changes nothing about the lines, pixel " << i;
    }
}

TEST(DrawingMakerSaveTest, BinarisingKeepsWhiteOnlyFromTheThresholdUp) {
    struct Case {
        Color32 c;
        bool line;
    };
    // 252 in all three channels is still white, while 251 in red or blue alone makes a line. The
    // channels are judged one by one: 251, 255, 255 averages above 253 and is a line all the same.
    const Case cases[] = {{{252, 252, 252, 255}, false}, {{251, 255, 255, 255}, true}, {{255, 255, 251, 255}, true},
                          {{0, 0, 254, 255}, true},      {{255, 255, 255, 255}, false}};
    for (const Case& k : cases) {
        // A lone pixel survives thinning, so the binarised value shows.
        Picture p = Filled(5, 5, White);
        p.at(2, 2) = k.c;
        const Picture out = ProcessingPicture(p, false, Blue);
        EXPECT_EQ(Same(out.at(2, 2), Black), k.line) << int(k.c.r) << "," << int(k.c.g) << "," << int(k.c.b);
    }
}

}  // namespace
