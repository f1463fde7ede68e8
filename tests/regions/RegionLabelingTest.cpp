/*
 * Checks the region labeller and its touch query against slower models written with maps, queues
 * and plain loops. Pictures come from text, noise or drawn line art, go through Label, and the
 * resulting pixel array, sizes, runs and region facts are compared with a model or with values
 * worked out by hand. Many tests reuse one labelling object across pictures, so leftovers from an
 * earlier call would show up as a mismatch. The choice of pixel reader is a static setting shared
 * by all labelling objects, so the test that changes it sets it back.
 */
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "regions/LineArt.h"
#include "regions/RegionLabeling.h"

namespace {

using LineArt::Picture;

// Region indices written as one character each: '0'..'9', then 'a' = 10 ...
std::vector<int32_t> Indices(const std::vector<std::string>& rows) {
    // Rows are joined in scan order, so {"10", "02"} becomes 1, 0, 0, 2, the same layout as the
    // labeller's pixel array.
    std::vector<int32_t> out;
    for (const auto& row : rows)
        for (char c : row) out.push_back(c <= '9' ? c - '0' : 10 + (c - 'a'));
    return out;
}

std::vector<int32_t> ToVector(std::span<const int32_t> s) { return {s.begin(), s.end()}; }

// The labelling written out plainly, pixel by pixel, with maps: a first
// pass with union-find links, compression, flattening, the small-region merge
// by west scans and a final count. Loops through the border resolve to it.
struct LiteralLabeling {
    int width = 0, height = 0;
    std::vector<int32_t> pixelRegions;
    // Maps an index to the one it was merged into. An index that is missing or linked to itself
    // stands for itself.
    std::map<int32_t, int32_t> equivalences;
    std::map<int32_t, int32_t> sizes;
    // Highest index opened so far. Run does not reset it or the maps, so an object serves for one
    // Run only.
    int32_t last = 0;

    // Follows links until an index stands for itself. Region links made by the merge lead to a
    // region with an earlier first pixel, so a loop has to pass through 0. In
    // LoopThroughBorderResolvesToBorder region 1 links to 0 and 0 links back to 1; the second step
    // finds 1 already visited and the answer is 0 from either end.
    int32_t Lowest(int32_t r) const {
        std::set<int32_t> visited;
        for (;;) {
            auto it = equivalences.find(r);
            if (it == equivalences.end() || it->second == r) return r;
            visited.insert(r);
            if (visited.count(it->second)) return 0;
            r = it->second;
        }
    }
    // Returns the first non-zero index found going west from p on the same row, looking at no more
    // than m pixels, or 0. With m = 5 and p in column 12, columns 11 down to 7 are examined and
    // column 6 is out of reach. The column 0 check comes first because p - 1 would lie on the
    // previous row, or before the array.
    static int32_t West(const std::vector<int32_t>& a, int p, int w, int m) {
        if (p % w == 0) return 0;
        int looked = 0;
        for (int q = p - 1;; --q) {
            ++looked;
            if (a[size_t(q)] != 0) return a[size_t(q)];
            if (q % w == 0 || looked >= m) return 0;
        }
    }

    void Run(const Picture& pic, int minRegionSize) {
        width = pic.width;
        height = pic.height;
        const int n = width * height;
        pixelRegions.assign(size_t(n), 0);
        for (int p = 0; p < n; ++p) {
            // Only the red byte decides: 255 is paintable and 254 is already a line, whatever
            // green, blue and alpha hold.
            if (pic.rgba[size_t(p) * 4] != 255) continue;
            // The stored neighbour index may have been linked to a lower one since it was written,
            // so both neighbours are resolved before they are compared.
            const int32_t west = Lowest(West(pixelRegions, p, width, 1));
            const int32_t north = p < width ? 0 : Lowest(pixelRegions[size_t(p - width)]);
            int32_t r;
            if (west != 0) {
                if (north == 0 || north == west) {
                    r = west;
                } else {
                    // Both sides are already resolved, so the link goes from one end index to a
                    // lower one and this pass cannot form a loop. In UShapeTakesLowerArm the last
                    // pixel sees 1 to the west and 2 to the north, links 2 to 1 and takes 1.
                    equivalences[std::max(west, north)] = std::min(west, north);
                    r = std::min(west, north);
                }
            } else if (north != 0) {
                r = north;
            } else {
                r = ++last;
            }
            pixelRegions[size_t(p)] = r;
        }
        // After this each opened index links straight to its final one. Indices are not
        // renumbered, which is why gaps remain where two regions met.
        for (int32_t k = 1; k <= last; ++k) equivalences[k] = Lowest(k);
        for (auto& r : pixelRegions) r = Lowest(r);

        // Index 0 is counted like the others, so a border with too few pixels can itself be
        // merged. Scan order makes the first pixel seen the one from which the west scan starts.
        std::map<int32_t, int> count, first;
        for (int p = 0; p < n; ++p) {
            const int32_t r = pixelRegions[size_t(p)];
            if (!count.count(r)) first[r] = p;
            ++count[r];
        }
        // The pixel array stays unchanged during this loop, so each scan reads the labels from
        // before the merge and the order of regions does not matter. The reach is the region's own
        // pixel count. In ChainOfSmallRegions region 3 has 3 pixels and finds 2 at its second
        // look, while region 2 has 4 pixels and finds 1 at its second look; the next pass turns 3
        // into 1 through 2.
        for (auto [r, c] : count)
            if (c < minRegionSize) equivalences[r] = West(pixelRegions, first[r], width, c);
        for (auto& r : pixelRegions) r = Lowest(r);
        // Only indices that still carry pixels get an entry, so the map's size is the number of
        // regions left, with the border included when it has pixels.
        for (auto r : pixelRegions) ++sizes[r];
    }
};

// Labels the picture with both implementations and compares all results. The ASSERT macros leave
// only this helper, so a caller that wants to stop early has to ask HasFatalFailure.
void ExpectSameAsLiteral(const Picture& pic, int minRegionSize, RegionLabeling& labeling) {
    LiteralLabeling literal;
    literal.Run(pic, minRegionSize);
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, minRegionSize));
    ASSERT_EQ(ToVector(labeling.PixelRegions()), literal.pixelRegions)
        << pic.width << "x" << pic.height << " min " << minRegionSize;
    EXPECT_EQ(labeling.LastRegionIndex(), literal.last);
    // RegionSizes has a slot for each index up to the last, with 0 in the gaps, while the model
    // holds no entry for a gap. Dropping the zeros makes the two comparable.
    std::map<int32_t, int32_t> sizes;
    for (size_t i = 0; i < labeling.RegionSizes().size(); ++i)
        if (labeling.RegionSizes()[i] > 0) sizes[int32_t(i)] = labeling.RegionSizes()[i];
    EXPECT_EQ(sizes, literal.sizes);
    EXPECT_EQ(labeling.RegionCount(), int(literal.sizes.size()));
}

// Plain breadth-first flood fill: component number per pixel (-1 on lines)
// and each component's first pixel in scan order.
struct FloodFill {
    std::vector<int> component;
    std::vector<int> firstPixel;

    // Starts are tried in scan order, so the pixel that opens a component is its first one and
    // component numbers rise with first pixels.
    explicit FloodFill(const Picture& pic) {
        const int w = pic.width, h = pic.height;
        component.assign(size_t(w) * size_t(h), -1);
        for (int start = 0; start < w * h; ++start) {
            if (component[size_t(start)] >= 0 || !pic.Paintable(start % w, start / w)) continue;
            const int id = int(firstPixel.size());
            firstPixel.push_back(start);
            std::deque<int> queue{start};
            // A pixel is marked when it is queued, not when it is taken out, so two neighbours
            // cannot queue it twice.
            component[size_t(start)] = id;
            while (!queue.empty()) {
                const int p = queue.front();
                queue.pop_front();
                const int x = p % w, y = p / w;
                const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (auto& q : next) {
                    // The bounds test must come before the index is formed: in a picture 5 wide,
                    // the pixel east of (4, 0) would otherwise become index 5, which is (0, 1).
                    if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
                    const int qi = q[1] * w + q[0];
                    if (component[size_t(qi)] < 0 && pic.Paintable(q[0], q[1])) {
                        component[size_t(qi)] = id;
                        queue.push_back(qi);
                    }
                }
            }
        }
    }
};

// A pixel opens a provisional region when it is paintable and neither its west
// nor its north neighbour is; the provisional index counts such pixels.
std::vector<int> ProvisionalIndices(const Picture& pic) {
    std::vector<int> index(size_t(pic.width) * size_t(pic.height), 0);
    int opened = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            // For {"#.#.", "...."} the pixels (1, 0), (3, 0) and (0, 1) open 1, 2 and 3, although
            // all of them end up in one region.
            const bool opens =
                pic.Paintable(x, y) && !(x > 0 && pic.Paintable(x - 1, y)) && !(y > 0 && pic.Paintable(x, y - 1));
            if (opens) index[size_t(y * pic.width + x)] = ++opened;
        }
    return index;
}

// Valid only for a minimum of 1 or less, because the flood fill knows nothing of merging small
// regions.
void ExpectMatchesFloodFill(const Picture& pic, int minRegionSize) {
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, minRegionSize));
    const FloodFill flood(pic);
    const std::vector<int> provisional = ProvisionalIndices(pic);
    auto regions = labeling.PixelRegions();
    // Same partition, and every component carries the provisional index of
    // its first pixel.
    std::vector<int32_t> expected(flood.firstPixel.size());
    for (size_t c = 0; c < expected.size(); ++c) {
        expected[c] = provisional[size_t(flood.firstPixel[c])];
        // A component's first pixel has no paintable west or north neighbour, since that neighbour
        // would belong to the component and come earlier. So it opened an index, and the lowest
        // one in its component.
        ASSERT_GT(expected[c], 0);
    }
    for (size_t p = 0; p < regions.size(); ++p) {
        const int c = flood.component[p];
        ASSERT_EQ(regions[p], c < 0 ? 0 : expected[size_t(c)]) << "pixel " << p;
    }
    int opened = 0;
    for (int v : provisional) opened = std::max(opened, v);
    EXPECT_EQ(labeling.LastRegionIndex(), opened);
}

// ---------------------------------------------------------------------------

struct HandCase {
    // One picture with its result worked out by hand. In the picture '.' and 'r' are paintable,
    // '#' and 'g' are lines; the expected rows use the digits that Indices reads. The last index
    // counts regions opened, including those that later lost all their pixels.
    const char* name;
    std::vector<std::string> picture;
    int minRegionSize;
    std::vector<std::string> expected;
    int lastRegionIndex;
};

// GoogleTest finds this overload by its argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class RegionLabelingHandTest : public ::testing::TestWithParam<HandCase> {};

TEST_P(RegionLabelingHandTest, LabelsAsDescribed) {
    const HandCase& c = GetParam();
    const Picture pic = LineArt::FromText(c.picture);
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, c.minRegionSize));
    EXPECT_EQ(ToVector(labeling.PixelRegions()), Indices(c.expected));
    EXPECT_EQ(labeling.LastRegionIndex(), c.lastRegionIndex);
    // Sizes count exactly the pixels that carry each index.
    std::vector<int32_t> sizes(size_t(c.lastRegionIndex) + 1, 0);
    for (int32_t r : Indices(c.expected)) ++sizes[size_t(r)];
    EXPECT_EQ(ToVector(labeling.RegionSizes()), sizes);
    // Runs the model on the same picture, so the hand-written results also vouch for the model
    // that the random tests rely on.
    ExpectSameAsLiteral(pic, c.minRegionSize, labeling);
}

// A region that starts in column 0 has nothing to its west, so when it is too small it falls to
// the border: six pixels under a minimum of 7 turn to 0, while a minimum of 6 keeps them because
// the test is strictly less than.
const HandCase kHandCases[] = {
    {"NoLines", {"...", "..."}, 0, {"111", "111"}, 1},
    {"NoLinesBelowMinimumBecomesBorder", {"...", "..."}, 7, {"000", "000"}, 1},
    {"NoLinesAtMinimumStays", {"...", "..."}, 6, {"111", "111"}, 1},
    {"OnlyLines", {"##", "##"}, 0, {"00", "00"}, 0},
    {"OnlyLinesWithMinimum", {"##", "##"}, 100, {"00", "00"}, 0},
    {"CornerContactDoesNotJoin", {".#", "#."}, 0, {"10", "02"}, 2},
    {"UShapeTakesLowerArm", {".#.", ".#.", "..."}, 0, {"101", "101", "111"}, 2},
    {"UShapeOnSecondRow", {"#.#.", "...."}, 0, {"0101", "1111"}, 3},
    // The right-hand column opens index 3 after the U's two arms.
    {"IndicesKeepGaps", {".#.#.", ".#.#.", "...#."}, 0, {"10103", "10103", "11103"}, 3},
    {"GreyIsLineRedIsPaint", {".g.", "r#r"}, 0, {"102", "102"}, 2},
    {"MinimumOneMergesNothing", {"#.#", "###", "###"}, 1, {"010", "000", "000"}, 1},
    {"MinimumZeroMergesNothing", {"#.#", "###", "###"}, 0, {"010", "000", "000"}, 1},
    // A 5-pixel speck 3 pixels east of a region across a line joins it.
    {"SpeckJoinsRegionThreePixelsWest",
     {"..........##.....", "..........#######", "#################"},
     10,
     {"11111111110011111", "11111111110000000", "00000000000000000"},
     2},
    // Six pixels away is out of reach for a 5-pixel speck.
    {"SpeckTooFarBecomesBorder",
     {".......#####.....", ".......##########", "#################"},
     10,
     {"11111110000000000", "11111110000000000", "00000000000000000"},
     2},
    {"SpeckInColumnZeroBecomesBorder",
     {".....#..........", "######..........", "######.........."},
     6,
     {"0000002222222222", "0000002222222222", "0000002222222222"},
     2},
    // B (3 pixels) joins A (4 pixels), which joins the big region further west.
    {"ChainOfSmallRegions", {"......#....#...", "###############"}, 5, {"111111011110111", "000000000000000"}, 3},
    // Fewer line pixels than the minimum: the border joins the region west of
    // its first pixel.
    {"BorderJoinsRegion", {"....", "..#.", "...."}, 3, {"1111", "1111", "1111"}, 1},
    {"BorderInColumnZeroStays", {"....", "#...", "...."}, 3, {"1111", "0111", "1111"}, 2},
    // The corner region merges into the border and the border into the corner
    // region: the loop resolves to the border.
    {"LoopThroughBorderResolvesToBorder",
     {"..#..", ".#...", "#....", ".....", "....."},
     4,
     {"00022", "00222", "02222", "22222", "22222"},
     5},
    {"SinglePixelImagePaintable", {"."}, 0, {"1"}, 1},
    {"SinglePixelImageBelowMinimum", {"."}, 2, {"0"}, 1},
    {"SingleColumn", {".", "#", ".", "."}, 0, {"1", "0", "2", "2"}, 2},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegionLabelingHandTest, ::testing::ValuesIn(kHandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegionLabelingTest, RejectsUnusableInput) {
    const Picture pic(4, 4);
    RegionLabeling labeling;
    // A successful call comes first so that the first rejected one has an earlier result to drop.
    ASSERT_TRUE(labeling.Label(pic.Data(), 4, 4, 0));
    struct Bad {
        const uint8_t* data;
        int width, height;
    };
    // The last size has 2^32 pixels, which does not fit in 32 bits, and the buffer holds only 16,
    // so it has to be refused before any pixel is read.
    const Bad bad[] = {
        {nullptr, 4, 4}, {pic.Data(), 0, 4}, {pic.Data(), 4, 0}, {pic.Data(), -4, 4}, {pic.Data(), 65536, 65536}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(labeling.Label(b.data, b.width, b.height, 0)) << b.width << "x" << b.height;
        EXPECT_TRUE(labeling.Empty());
        EXPECT_TRUE(labeling.PixelRegions().empty());
        EXPECT_EQ(labeling.RegionSize(0), 0);
        EXPECT_EQ(labeling.FirstPixel(0), -1);
    }
}

TEST(RegionLabelingTest, QueriesOutsideTheIndexRangeAnswerNothing) {
    const Picture pic = LineArt::FromText({".#.", "..."});
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, 0));
    // The last index here is 2, so 3 is the first one past the end and -1 the last one before the
    // start.
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(labeling.RegionSize(index), 0);
        EXPECT_EQ(labeling.FirstPixel(index), -1);
        EXPECT_EQ(labeling.LastRow(index), -1);
    }
    // Index 2 was provisional only (the U's right arm) and carries no pixel.
    EXPECT_EQ(labeling.RegionSize(2), 0);
    EXPECT_EQ(labeling.FirstPixel(2), -1);
}

// Random pictures of every density against the step-by-step description,
// including sizes that make the border merge and loop; one labelling object
// is reused throughout so stale state would show.
TEST(RegionLabelingTest, MatchesDescribedAlgorithmOnNoise) {
    RegionLabeling labeling;
    uint32_t seed = 1;
    // The largest picture has 4000 pixels, so 100000 puts the border and all regions below the
    // minimum at once. Values of 1 or less merge nothing, as a counted region has at least one
    // pixel.
    const int minimums[] = {-1, 0, 1, 2, 3, 5, 9, 40, 100000};
    for (int w : {1, 2, 3, 7, 16, 31, 64, 65, 100})
        for (int h : {1, 2, 5, 13, 40})
            for (double density : {0.0, 0.02, 0.2, 0.45, 0.6, 0.9, 1.0}) {
                const Picture pic = LineArt::Noise(w, h, density, seed++);
                for (int minimum : minimums) {
                    ExpectSameAsLiteral(pic, minimum, labeling);
                    if (HasFatalFailure()) return;
                }
            }
}

TEST(RegionLabelingTest, MatchesDescribedAlgorithmOnLineArt) {
    RegionLabeling labeling;
    const Picture pictures[] = {LineArt::Drawing(160, 120, 25, 7), LineArt::Grid(90, 70, 6), LineArt::Spiral(80, 64, 2),
                                LineArt::Specks(120, 90, 300, 3)};
    for (const Picture& pic : pictures)
        for (int minimum : {0, 4, 20, 200}) ExpectSameAsLiteral(pic, minimum, labeling);
}

// Rows that repeat the row above take a shortcut; small cells chain their
// merges westwards. Random rows, each repeated a random number of times, and
// dense grids.
TEST(RegionLabelingTest, MatchesDescribedAlgorithmOnRepeatedRows) {
    RegionLabeling labeling;
    std::mt19937 rng(77);
    for (int w : {1, 3, 64, 65, 130}) {
        for (double density : {0.1, 0.3, 0.6}) {
            const Picture noise = LineArt::Noise(w, 60, density, uint32_t(rng()));
            Picture pic(w, 60);
            // The source row moves on once per group while y moves on once per copied row. Each
            // group has 1 to 5 rows, so source stays at or below y and inside the noise picture.
            for (int y = 0, source = 0; y < pic.height; ++source)
                for (int repeat = 1 + int(rng() % 5); repeat > 0 && y < pic.height; --repeat, ++y)
                    for (int x = 0; x < w; ++x)
                        if (!noise.Paintable(x, source)) pic.Set(x, y, 0);
            for (int minimum : {0, 3, 9, 40}) {
                ExpectSameAsLiteral(pic, minimum, labeling);
                if (HasFatalFailure()) return;
            }
        }
    }
    for (int spacing : {2, 3, 4})
        for (int minimum : {0, 5, 20, 1000}) ExpectSameAsLiteral(LineArt::Grid(97, 61, spacing), minimum, labeling);
}

// Both pixel readers see the same paintable pixels: every channel random,
// red often 255 or just below it, widths on both sides of the 8- and 64-pixel
// steps.
TEST(RegionLabelingTest, PixelReadersAgree) {
    // Doubles as the query for whether the wide reader exists; without it there would be nothing
    // to compare.
    if (!RegionLabeling::UseWideRowReader(true)) GTEST_SKIP() << "this CPU has one pixel reader";
    std::mt19937 rng(5);
    for (int w : {1, 7, 8, 9, 63, 64, 65, 71, 128, 200}) {
        Picture pic(w, 23);
        for (size_t i = 0; i < pic.rgba.size(); ++i) pic.rgba[i] = uint8_t(rng());
        for (size_t i = 0; i < pic.rgba.size(); i += 4) {
            // Half of the pixels get red 255, a quarter get 254, the nearest value that must count
            // as a line, and a quarter keep their random byte.
            const uint32_t pick = rng() % 4;
            pic.rgba[i] = pick == 0 ? 254 : pick == 3 ? pic.rgba[i] : 255;
        }
        RegionLabeling wide, narrow;
        ASSERT_TRUE(wide.Label(pic.Data(), pic.width, pic.height, 3));
        // Each object keeps its own result, so the reader can be switched between the two calls.
        // It is switched back before the comparisons, and the check against the model then labels
        // with the wide reader again.
        RegionLabeling::UseWideRowReader(false);
        ASSERT_TRUE(narrow.Label(pic.Data(), pic.width, pic.height, 3));
        RegionLabeling::UseWideRowReader(true);
        EXPECT_EQ(ToVector(wide.PixelRegions()), ToVector(narrow.PixelRegions())) << "width " << w;
        EXPECT_EQ(ToVector(wide.RegionSizes()), ToVector(narrow.RegionSizes())) << "width " << w;
        ExpectSameAsLiteral(pic, 3, wide);
    }
}

TEST(RegionLabelingTest, MatchesFloodFillOnNoise) {
    uint32_t seed = 100;
    for (int w : {1, 5, 63, 64, 129, 200})
        for (double density : {0.0, 0.1, 0.4, 0.5, 0.6, 0.95})
            for (int minimum : {0, 1}) {
                ExpectMatchesFloodFill(LineArt::Noise(w, 150, density, seed++), minimum);
                if (HasFatalFailure()) return;
            }
}

TEST(RegionLabelingTest, MatchesFloodFillOnLineArt) {
    ExpectMatchesFloodFill(LineArt::Drawing(640, 480, 60, 11), 1);
    ExpectMatchesFloodFill(LineArt::Drawing(300, 700, 40, 12), 0);
    ExpectMatchesFloodFill(LineArt::Grid(257, 130, 3), 0);
    ExpectMatchesFloodFill(LineArt::Spiral(301, 211, 1), 1);
    ExpectMatchesFloodFill(LineArt::Specks(400, 300, 3000, 5), 0);
}

// Fills and queries work from the runs, first pixels and last rows; they must
// describe the same labelling as the pixel array.
TEST(RegionLabelingTest, RunsAndRegionFactsAgreeWithPixels) {
    const Picture pictures[] = {LineArt::Drawing(211, 97, 20, 3), LineArt::Noise(70, 50, 0.3, 9),
                                LineArt::FromText({"..#..", ".#...", "#....", ".....", "....."}),
                                LineArt::FromText({"....", "..#.", "...."})};
    for (const Picture& pic : pictures)
        for (int minimum : {0, 3, 4, 30}) {
            RegionLabeling labeling;
            ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, minimum));
            auto regions = labeling.PixelRegions();
            // Runs cover paintable pixels only, so line pixels keep this starting value. It is not
            // simply 0: in {"....", "..#.", "...."} with a minimum of 3 the single line pixel
            // joins region 1, and the whole array must come out as 1.
            std::vector<int32_t> rebuilt(regions.size(), labeling.BorderPixelRegion());
            for (int y = 0; y < pic.height; ++y) {
                // Runs are half-open, so after a run 0 to 2 the next may start at 3 at the
                // earliest, column 2 being the line between them. Starting at -1 lets the first
                // run begin in column 0.
                int32_t lastEnd = -1;
                for (const RegionRun& run : labeling.RowRuns(y)) {
                    ASSERT_LT(run.start, run.end);
                    ASSERT_GT(run.start, lastEnd);  // a line pixel between runs
                    lastEnd = run.end;
                    for (int x = run.start; x < run.end; ++x) {
                        ASSERT_TRUE(pic.Paintable(x, y));
                        rebuilt[size_t(y * pic.width + x)] = run.region;
                    }
                }
            }
            EXPECT_EQ(rebuilt, ToVector(regions));
            std::map<int32_t, int> first, lastRow;
            for (size_t p = 0; p < regions.size(); ++p) {
                if (!first.count(regions[p])) first[regions[p]] = int(p);
                // Overwritten on each visit, so the lowest row of the picture that holds the
                // region is what remains.
                lastRow[regions[p]] = int(p) / pic.width;
            }
            for (int r = 0; r <= labeling.LastRegionIndex(); ++r) {
                EXPECT_EQ(labeling.FirstPixel(r), first.count(r) ? first[r] : -1) << r;
                EXPECT_EQ(labeling.LastRow(r), lastRow.count(r) ? lastRow[r] : -1) << r;
            }
        }
}

// ---------------------------------------------------------------------------
// Touch query

std::vector<std::pair<int32_t, float>> Pairs(const std::vector<ImageRegionPickData>& candidates) {
    std::vector<std::pair<int32_t, float>> out;
    for (const auto& c : candidates) out.emplace_back(c.PixelRegion(), c.Weight());
    return out;
}

// The query written out plainly: a visit of the clamped window adding 1 / size per
// pixel, then a stable sort by weight.
std::vector<std::pair<int32_t, float>> LiteralTouch(const RegionLabeling& l, int px, int py, int size) {
    // Both ends of the window are clamped separately, so a window wholly outside shrinks to the
    // nearest row or column instead of vanishing. On a picture 5 wide, x = 105 with size 3 gives
    // columns 102 to 108, which all become column 4.
    auto clampTo = [](int v, int hi) { return std::min(std::max(v, 0), hi); };
    std::vector<std::pair<int32_t, float>> out;
    // Remembers where each region sits in the output, which keeps the regions in the order they
    // are first met.
    std::map<int32_t, size_t> slot;
    for (int y = clampTo(py - size, l.Height() - 1); y <= clampTo(py + size, l.Height() - 1); ++y)
        for (int x = clampTo(px - size, l.Width() - 1); x <= clampTo(px + size, l.Width() - 1); ++x) {
            const int32_t r = l.PixelRegions()[size_t(y * l.Width() + x)];
            if (!slot.count(r)) {
                slot[r] = out.size();
                out.emplace_back(r, 0.0f);
            }
            // Added pixel by pixel because the results are compared exactly: adding 0.1f ten times
            // gives slightly more than 1, so a count divided by the size could differ in the last
            // bit.
            out[slot[r]].second += 1.0f / float(l.RegionSizes()[size_t(r)]);
        }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second > b.second; });
    return out;
}

TEST(RegionTouchQueryTest, SmallRegionOutranksLargeOne) {
    // A: a 10-pixel strip in the corner, 8 of its pixels in the 4 x 4 window.
    Picture pic(40, 40);
    for (int y = 0; y <= 5; ++y) pic.Set(2, y, 0);
    pic.Set(0, 5, 0);
    pic.Set(1, 5, 0);
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, 0));
    ASSERT_EQ(labeling.RegionSize(1), 10);
    std::vector<ImageRegionPickData> candidates;
    // The window is clamped to columns and rows 0 to 3. It holds 8 of the strip's 10 pixels, 4 of
    // the 8 line pixels and 4 of the 1582 others, since 1600 - 8 - 10 = 1582.
    labeling.TouchCandidates(0, 0, 3, candidates);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].PixelRegion(), 1);
    EXPECT_FLOAT_EQ(candidates[0].Weight(), 0.8f);
    EXPECT_EQ(candidates[1].PixelRegion(), 0);
    EXPECT_FLOAT_EQ(candidates[1].Weight(), 4.0f / 8.0f);
    EXPECT_EQ(candidates[2].PixelRegion(), 2);
    EXPECT_FLOAT_EQ(candidates[2].Weight(), 4.0f / 1582.0f);
}

TEST(RegionTouchQueryTest, EqualWeightsKeepVisitOrderNotIndexOrder) {
    // Region 1 opens at (2, 0); region 2 opens at (0, 1) but is met first in
    // the window (rows 1..3, columns 1..3). Both weigh 1/3.
    const Picture pic = LineArt::FromText({"##..", "..#.", ".###", "####"});
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, 0));
    std::vector<ImageRegionPickData> candidates;
    labeling.TouchCandidates(2, 2, 1, candidates);
    std::vector<int32_t> order;
    for (auto& c : candidates) order.push_back(c.PixelRegion());
    // The border leads with 7 of its 10 pixels in the window, a weight of 0.7.
    EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(candidates[1].Weight(), candidates[2].Weight());
}

TEST(RegionTouchQueryTest, WindowIsClampedToThePicture) {
    const Picture pic = LineArt::FromText({"..#..", "..#..", "#####", "....."});
    RegionLabeling labeling;
    ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, 0));
    struct Case {
        int x, y, size;
        std::vector<std::pair<int32_t, float>> expected;
    };
    // The regions have 4, 4 and 5 pixels and the border 7, which gives weights of 1/4, 1/5 and 1/7
    // for each pixel touched.
    const Case cases[] = {
        {0, 0, 0, {{1, 0.25f}}},                                                 // size 0: the picked pixel only
        {3, 0, 0, {{2, 0.25f}}},     {5, 0, 0, {{2, 0.25f}}},                    // past the row's end: last column
        {105, -50, 3, {{2, 0.25f}}},                                             // far outside: the nearest corner
        {2, 3, 0, {{3, 0.2f}}},      {-7, 3, 1, {{3, 0.2f}, {0, 1.0f / 7.0f}}},  // column 0, rows 2..3: line met first
    };
    // Shared by all cases, so each query has to replace the earlier candidates and not add to
    // them.
    std::vector<ImageRegionPickData> candidates;
    for (const Case& c : cases) {
        labeling.TouchCandidates(c.x, c.y, c.size, candidates);
        EXPECT_EQ(Pairs(candidates), c.expected) << c.x << "," << c.y << " size " << c.size;
    }
}

TEST(RegionTouchQueryTest, MatchesDescribedQueryOnRandomPictures) {
    std::mt19937 rng(5);
    RegionLabeling labeling;
    std::vector<ImageRegionPickData> candidates;
    for (int round = 0; round < 30; ++round) {
        const Picture pic = LineArt::Noise(20 + round * 3, 15 + round, 0.35 + 0.01 * round, uint32_t(round));
        ASSERT_TRUE(labeling.Label(pic.Data(), pic.width, pic.height, round % 4));
        for (int q = 0; q < 20; ++q) {
            // Positions run from 5 pixels before the picture to 4 past its last pixel, so some
            // windows need clamping on each side.
            const int x = int(rng() % uint32_t(pic.width + 10)) - 5, y = int(rng() % uint32_t(pic.height + 10)) - 5;
            const int size = int(rng() % 9);
            labeling.TouchCandidates(x, y, size, candidates);
            ASSERT_EQ(Pairs(candidates), LiteralTouch(labeling, x, y, size)) << x << "," << y << " size " << size;
        }
    }
}

TEST(RegionTouchQueryTest, EmptyLabelingHasNoCandidates) {
    RegionLabeling labeling;
    // Starts with an entry so that the test sees the list being emptied, not merely left alone.
    std::vector<ImageRegionPickData> candidates{ImageRegionPickData(3, 1.0f)};
    labeling.TouchCandidates(0, 0, 5, candidates);
    EXPECT_TRUE(candidates.empty());
}

}  // namespace
