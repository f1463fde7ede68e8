/*
 * Checks how ImageRegionFiller paints a labelled region, and the line pixels near it, into a mask
 * texture. A processor labels the picture first; the filler, built on it, sizes and clears the
 * mask, and FillRegion then writes the covered pixels and raises events that a journal records.
 * Small hand-drawn pictures compare the mask as text, while random ones are compared pixel by
 * pixel with CoverageOracle, a second implementation of the covering rule. Later tests ask which
 * regions count as filled, which is read from the mask's colours.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/RegionTestSupport.h"
#include "support/EngineFixture.h"

using LineArt::FromText;
using LineArt::Picture;
using Platform::Color;
using Platform::Color32;
using RegionTest::MakeMask;
using RegionTest::MakeTexture;

namespace {

// The covering rule written out pixel by pixel, with its own scans.
struct CoverageOracle {
    // Labels in row order, with 0 for a line pixel. This is a reference, so the vector has to
    // outlive the oracle. The width beside it is the mask's, which may differ from the picture's.
    const std::vector<int32_t>& r;
    int w;
    int m;

    // Walks west within the row and returns the first label it meets, or 0 at the row's start or
    // after reach pixels. The distance is tested after the look, so a reach of 0 or -1 still sees
    // the direct neighbour.
    int West(int p, int reach) const {
        if (p % w == 0) return 0;
        for (int q = p - 1, looked = 1;; --q, ++looked) {
            if (r[size_t(q)] != 0) return r[size_t(q)];
            if (q % w == 0 || looked >= reach) return 0;
        }
    }
    // Takes the label right above, or, if that is a line pixel too, scans west from there with one
    // step less. In the picture "..#" over "###" with m = 2, the last pixel finds a line above it
    // and then label 1 one step to the west. With m = 1 there is no such scan and the pixel stays
    // uncovered.
    int North(int p) const {
        if (p < w) return 0;
        const int q = p - w;
        return r[size_t(q)] != 0 || m <= 1 ? r[size_t(q)] : West(q, m - 1);
    }
    // The bound is the number of labels and not a row number, because with another mask width the
    // labels can end in the middle of a row.
    int South(int p) const {
        if (p > int(r.size()) - w - 1) return 0;
        const int q = p + w;
        return r[size_t(q)] != 0 || m <= 1 ? r[size_t(q)] : West(q, m - 1);
    }
    // Looks one pixel far whatever m is, unlike the west scan. That is why a thick line goes
    // mostly to the region on its west side.
    int East(int p) const { return p % w == w - 1 || size_t(p) + 1 >= r.size() ? 0 : r[size_t(p) + 1]; }
    // A pixel of another region is never covered. A line pixel is covered if one of the four
    // directions yields the region, so it can belong to the fills of several regions at once.
    bool Covers(int p, int region) const {
        if (r[size_t(p)] == region) return true;
        if (r[size_t(p)] != 0) return false;
        return West(p, m) == region || North(p) == region || East(p) == region || South(p) == region;
    }
};

std::vector<int32_t> Labels(ImageRegionProcessor& processor) {
    auto s = processor.PixelRegions();
    return {s.begin(), s.end()};
}

// Row 0 of the text is y = 0, the same order as the rows of the expected masks. A pixel becomes X
// only if its colour matches exactly, alpha included.
std::vector<std::string> MaskText(const Platform::Texture2D& mask, Color32 fill) {
    std::vector<std::string> rows(size_t(mask.height()), std::string(size_t(mask.width()), '.'));
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.GetPixel32(x, y) == fill) rows[size_t(y)][size_t(x)] = 'X';
    return rows;
}

class ImageRegionFillerTest : public TestSupport::EngineTest {
protected:
    ImageRegionProcessor& MakeProcessor(const Picture& picture, int minRegionSize = 0) {
        auto& p = Platform::SceneObject::Create("Drawing").AddComponent<ImageRegionProcessor>();
        // Set before SetImage, so that the labelling of this picture already uses it.
        p.minRegionSize = minRegionSize;
        p.SetImage(MakeTexture(picture));
        return p;
    }
    // Scene values are in place before Awake, as a scene builder does it.
    ImageRegionFiller& MakeFiller(ImageRegionProcessor* processor, Platform::Texture2D* mask, int maxBorderSize,
                                  Color color = Color::White(), std::vector<std::string>* journal = nullptr) {
        Platform::ConstructionScope scope;
        auto& f = Platform::SceneObject::Create("Mask").AddComponent<ImageRegionFiller>();
        f.processor = processor;
        f.targetTexture = mask;
        f.maxBorderSize = maxBorderSize;
        f.filledRegionColor = color;
        // Still inside the construction scope, so the reset that happens on creation is in the
        // journal too. Tests that are not interested in it clear the journal afterwards.
        if (journal) Record(f, *journal);
        return f;
    }
    static void Record(ImageRegionFiller& f, std::vector<std::string>& journal) {
        f.WillResetRegions.Add([&journal](ImageRegionFiller*) { journal.push_back("WillReset"); });
        f.DidResetRegions.Add([&journal](ImageRegionFiller*) { journal.push_back("DidReset"); });
        f.WillFillRegion.Add(
            [&journal](ImageRegionFiller*, int r) { journal.push_back("WillFill" + std::to_string(r)); });
        f.DidFillRegion.Add(
            [&journal](ImageRegionFiller*, int r) { journal.push_back("DidFill" + std::to_string(r)); });
    }
};

TEST_F(ImageRegionFillerTest, CreationClearsTheMaskToTheImageSize) {
    auto& processor = MakeProcessor(FromText({"..#..", "..#.."}));
    auto* mask = MakeMask(2, 7);
    mask->SetPixel32(1, 1, {9, 9, 9, 9});
    std::vector<std::string> journal;
    std::vector<Color32> seenAtWill;
    {
        // Keeps the filler's Awake waiting after MakeFiller has returned, so that the extra
        // listener below is in place for the first reset. It sees 14 pixels, the old 2 x 7 mask,
        // and not the 10 of the picture.
        Platform::ConstructionScope scope;
        auto& f = MakeFiller(&processor, mask, 1, Color::White(), &journal);
        f.WillResetRegions.Add([&](ImageRegionFiller*) { seenAtWill = mask->GetPixels32(); });
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"WillReset", "DidReset"}));
    EXPECT_EQ(seenAtWill.size(), 14u) << "WillResetRegions comes before the change";
    EXPECT_EQ(mask->width(), 5);
    EXPECT_EQ(mask->height(), 2);
    for (Color32 c : mask->GetPixels32()) EXPECT_EQ(c, Color32(0, 0, 0, 0));
}

TEST_F(ImageRegionFillerTest, MissingPiecesMakeEverythingANoOp) {
    auto& processor = MakeProcessor(FromText({".#."}));
    auto& noImage = Platform::SceneObject::Create("Empty").AddComponent<ImageRegionProcessor>();
    auto* mask = MakeMask(2, 2);
    struct Case {
        const char* name;
        ImageRegionProcessor* processor;
        Platform::Texture2D* mask;
    };
    const Case cases[] = {{"NoProcessor", nullptr, mask}, {"NoImage", &noImage, mask}, {"NoMask", &processor, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        auto& f = MakeFiller(c.processor, c.mask, 2, Color::White(), &journal);
        f.ResetRegions();
        f.FillRegion(1);
        EXPECT_TRUE(journal.empty());
        EXPECT_FALSE(f.IsRegionFilled(1));
        EXPECT_FALSE(f.IsRegionFilled(0, 0));
        // The picture is three pixels wide, so a reset in the NoImage or NoProcessor case that
        // touched the mask would show here.
        EXPECT_EQ(mask->width(), 2);
    }
}

TEST_F(ImageRegionFillerTest, ImageChangeOfItsOwnProcessorResets) {
    auto& processor = MakeProcessor(FromText({"...", "..."}));
    auto* mask = MakeMask();
    std::vector<std::string> journal;
    auto& f = MakeFiller(&processor, mask, 1, Color::White(), &journal);
    // Filled first, and the new picture has a region 1 as well, so the false further down comes
    // from the cleared mask and not from a label that is gone.
    f.FillRegion(1);
    journal.clear();
    processor.SetImage(MakeTexture(FromText({"....", "....", "...."})));
    EXPECT_EQ(journal, (std::vector<std::string>{"WillReset", "DidReset"}));
    EXPECT_EQ(mask->width(), 4);
    EXPECT_FALSE(f.IsRegionFilled(1));

    // Pointed at another processor, it ignores the one it listened to.
    auto& other = MakeProcessor(FromText({".."}));
    f.processor = &other;
    journal.clear();
    processor.SetImage(MakeTexture(FromText({"."})));
    EXPECT_TRUE(journal.empty());

    // Destroyed, it stops listening.
    Platform::Object::DestroyImmediate(&f.sceneObject());
    processor.SetImage(MakeTexture(FromText({"."})));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ImageRegionFillerTest, FillRegionZeroDoesNothingAndRefillsStillTell) {
    auto& processor = MakeProcessor(FromText({".#.", ".#."}));
    auto* mask = MakeMask();
    std::vector<std::string> journal;
    auto& f = MakeFiller(&processor, mask, 1, Color::White(), &journal);
    journal.clear();
    f.FillRegion(0);
    EXPECT_TRUE(journal.empty());
    for (Color32 c : mask->GetPixels32()) EXPECT_EQ(c, Color32(0, 0, 0, 0));

    f.FillRegion(2);
    const auto once = mask->GetPixels32();
    // The second fill writes the same colours again, so comparing pixels could not tell whether it
    // did anything; the version can.
    const uint64_t version = mask->Version();
    f.FillRegion(2);
    EXPECT_EQ(mask->GetPixels32(), once);
    EXPECT_GT(mask->Version(), version) << "every fill uploads";
    EXPECT_EQ(journal, (std::vector<std::string>{"WillFill2", "DidFill2", "WillFill2", "DidFill2"}));

    journal.clear();
    f.FillRegion(99);  // no pixel carries it
    EXPECT_EQ(mask->GetPixels32(), once);
    EXPECT_EQ(journal, (std::vector<std::string>{"WillFill99", "DidFill99"}));
}

struct CoverCase {
    const char* name;
    std::vector<std::string> picture;
    int maxBorderSize;
    int region;
    std::vector<std::string> expected;
    int minRegionSize = 0;
};

// GoogleTest finds this through the type's namespace and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base
// beside the one the fixture already has.
class ImageRegionFillerCoverTest : public ImageRegionFillerTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(ImageRegionFillerCoverTest, CoversRegionAndNearbyLines) {
    const CoverCase& c = GetParam();
    auto& processor = MakeProcessor(FromText(c.picture), c.minRegionSize);
    auto* mask = MakeMask();
    auto& f = MakeFiller(&processor, mask, c.maxBorderSize);
    f.FillRegion(c.region);
    EXPECT_EQ(MaskText(*mask, Color32(255, 255, 255, 255)), c.expected);
}

// In the pictures # is a line and a dot is paintable; regions are numbered in the order a
// row-by-row scan meets them. In WestReachEndsAtMaxBorderSize, columns 3 and 4 find label 1 within
// two steps to the west, while column 5 would need three and stays clear.
const CoverCase kCoverCases[] = {
    // A two-pixel line between A (1) and B (2): A's fill takes all of it, B's
    // only the column next to B.
    {"ThickLineGoesToTheWest", {"..##..", "..##.."}, 2, 1, {"XXXX..", "XXXX.."}},
    {"EastSideTakesOneColumn", {"..##..", "..##.."}, 2, 2, {"...XXX", "...XXX"}},
    {"WestReachEndsAtMaxBorderSize", {"...###...", "...###..."}, 2, 1, {"XXXXX....", "XXXXX...."}},
    {"ZeroBorderStillLooksOnePixel", {"...###...", "...###..."}, 0, 1, {"XXXX.....", "XXXX....."}},
    // Column 0 is never reached from the row above (no wrapping west).
    {"NoWestScanFromColumnZero", {"##..", "##.#"}, 3, 1, {".XXX", ".XXX"}},
    // The last column never looks east into the next row.
    {"NoEastFromLastColumn", {"#.#", ".##"}, 2, 2, {"X..", "XXX"}},
    {"LinesUnderAndOverARegion", {"...", "###", "..."}, 0, 1, {"XXX", "XXX", "..."}},
    {"LinesOverARegionFromTheSouth", {"...", "###", "..."}, 0, 2, {"...", "XXX", "XXX"}},
    // North of a line pixel is a line: its west scan on that row goes m - 1 further.
    {"NorthScanOnTheRowAbove", {"..#", "###"}, 2, 1, {"XXX", "XXX"}},
    {"NorthScanNeedsMoreThanOne", {"..#", "###"}, 1, 1, {"XXX", "XX."}},
    {"SouthScanOnTheRowBelow", {"###", "..#"}, 3, 1, {"XXX", "XXX"}},
    // Fewer line pixels than the minimum: the line belongs to region 1, and
    // region 2 right after it is not region 1's border.
    {"BorderMergedIntoARegion", {"..#.."}, 2, 1, {"XXX.."}, 2},
    {"BorderMergedRegionStaysApart", {"..#.."}, 2, 2, {"...XX"}, 2},
};

// Each case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ImageRegionFillerCoverTest, ::testing::ValuesIn(kCoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random masks (some pixels in the fill colour, some in others) and random
// pictures: a fill writes exactly the covered pixels and leaves the rest.
TEST_F(ImageRegionFillerTest, FillsExactlyTheCoveredPixels) {
    std::mt19937 rng(7);
    const Color fillColor(1, 0.5f, 0.25f, 1);
    const Color32 fill = fillColor.ToColor32();
    const Picture pictures[] = {LineArt::Noise(23, 17, 0.3, 1), LineArt::Noise(40, 9, 0.55, 2),
                                LineArt::Noise(31, 30, 0.7, 3), LineArt::Drawing(90, 70, 12, 4),
                                LineArt::Grid(30, 20, 4)};
    for (const Picture& pic : pictures)
        for (int m : {-1, 0, 1, 2, 3, 6})
            for (bool otherMaskSize : {false, true}) {
                SCOPED_TRACE("picture " + std::to_string(pic.width) + "x" + std::to_string(pic.height) + " m " +
                             std::to_string(m) + (otherMaskSize ? " other mask size" : ""));
                auto& processor = MakeProcessor(pic, int(rng() % 4));
                auto* mask = MakeMask();
                auto& f = MakeFiller(&processor, mask, m, fillColor);
                const std::vector<int32_t> labels = Labels(processor);
                // Done after creation, which gave the mask the picture's size. Labels and mask are
                // then matched by plain pixel index: 23 x 17 has 391 labels for 390 mask pixels,
                // while 90 x 70 has 6300 for 6324, and the last 24 must stay as they are.
                if (otherMaskSize) mask->Reinitialize(pic.width + 3, pic.height - 2);
                // About a third of the pixels already have the fill colour, to show that a fill
                // does not erase earlier ones. The others have no blue, which the fill colour has,
                // so they cannot equal it by chance.
                for (Color32& c : mask->Pixels())
                    c = rng() % 3 == 0 ? fill : Color32(uint8_t(rng()), uint8_t(rng()), 0, 255);
                // The first entry is a label that no pixel carries, so its fill must leave the
                // mask alone. The others are taken from random pixels, which can repeat a region
                // or hit a line; a line's 0 is passed over below.
                std::vector<int> regions = {processor.Labeling()->LastRegionIndex() + 3};
                for (int k = 0; k < 6; ++k) regions.push_back(labels[rng() % labels.size()]);
                for (int region : regions) {
                    if (region == 0) continue;
                    const std::vector<Color32> before = mask->GetPixels32();
                    f.FillRegion(region);
                    const CoverageOracle oracle{labels, mask->width(), m};
                    const size_t n = std::min(labels.size(), before.size());
                    for (size_t p = 0; p < before.size(); ++p) {
                        const bool covered = p < n && oracle.Covers(int(p), region);
                        ASSERT_EQ(mask->GetPixels32()[p], covered ? fill : before[p])
                            << "pixel " << p << " region " << region;
                    }
                }
            }
}

TEST_F(ImageRegionFillerTest, MaskDoesNotDependOnTheOrderOfFills) {
    const Picture pic = LineArt::Drawing(120, 90, 15, 9);
    auto& processor = MakeProcessor(pic, 5);
    auto* forward = MakeMask();
    auto* backward = MakeMask();
    auto& a = MakeFiller(&processor, forward, 3);
    auto& b = MakeFiller(&processor, backward, 3);
    std::vector<int> chosen;  // every other region, neighbours included
    // The counter k moves on only for regions that have pixels, because the size is tested first.
    // Unused numbers therefore do not upset the alternation.
    for (int r = 1, k = 0; r <= processor.Labeling()->LastRegionIndex(); ++r)
        if (processor.Labeling()->RegionSize(r) > 0 && k++ % 2 == 0) chosen.push_back(r);
    ASSERT_GT(chosen.size(), 3u);
    for (auto it = chosen.begin(); it != chosen.end(); ++it) a.FillRegion(*it);
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) b.FillRegion(*it);
    // A line pixel between two chosen regions is covered by both fills. Each writes the same
    // colour and neither clears anything, so it does not matter which comes last.
    EXPECT_EQ(forward->GetPixels32(), backward->GetPixels32());
}

TEST_F(ImageRegionFillerTest, IsRegionFilledReadsTheFirstPixelOfTheRegion) {
    const Picture pic = LineArt::Drawing(100, 80, 12, 5);
    auto& processor = MakeProcessor(pic, 4);
    auto* mask = MakeMask();
    const Color fillColor(1, 0, 0, 1);  // grey 76
    auto& f = MakeFiller(&processor, mask, 2, fillColor);
    const std::vector<int32_t> labels = Labels(processor);
    const int last = processor.Labeling()->LastRegionIndex();
    for (int r = 0; r <= last + 2; ++r) EXPECT_FALSE(f.IsRegionFilled(r)) << r;

    std::mt19937 rng(3);
    std::vector<int> filled;
    while (filled.size() < 5) {
        const int r = labels[rng() % labels.size()];
        if (r == 0) continue;
        filled.push_back(r);
        f.FillRegion(r);
        EXPECT_TRUE(f.IsRegionFilled(r));
    }
    // Stray colours with the same rounded grey level count as filled.
    auto pixels = mask->Pixels();
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = Color32(0, 130, 0, 10);  // grey 76.3
    // Where both strides meet, as at index 14, this later colour wins. Filled regions can thus
    // turn unfilled, just as the loop before can make untouched ones count as filled.
    for (size_t i = 3; i < pixels.size(); i += 11) pixels[i] = Color32(77, 77, 77, 255);

    // The definition: the mask colour at the region's lowest pixel index.
    for (int r = 0; r <= last + 2; ++r) {
        // Stays false for 0 and for numbers without a pixel. Otherwise the scan stops at the first
        // pixel with the label, however the rest of the region is coloured.
        bool expected = false;
        if (r != 0)
            for (size_t p = 0; p < labels.size(); ++p)
                if (labels[p] == r) {
                    const Color c = Color::FromColor32(pixels[p]);
                    expected = Platform::Mathf::RoundToInt(c.Grayscale() * 255) == 76;
                    break;
                }
        EXPECT_EQ(f.IsRegionFilled(r), expected) << r;
    }

    // Pixels written back from outside (as undo does) are what counts.
    mask->SetPixels32(std::vector<Color32>(pixels.size()));
    // Shows that the filler keeps no list of its own of what was filled.
    for (int r : filled) EXPECT_FALSE(f.IsRegionFilled(r));
    f.FillRegion(filled[0]);
    EXPECT_TRUE(f.IsRegionFilled(filled[0]));
    f.ResetRegions();
    EXPECT_FALSE(f.IsRegionFilled(filled[0]));
}

TEST_F(ImageRegionFillerTest, PixelFilledByRoundedGreyLevel) {
    auto& processor = MakeProcessor(FromText({"..", ".."}));
    auto* mask = MakeMask();
    auto& f = MakeFiller(&processor, mask, 1, Color(1, 0, 0, 1));  // 76.245 rounds to 76
    struct Case {
        Color32 color;
        bool filled;
    };
    const Case cases[] = {{{255, 0, 0, 255}, true}, {{76, 76, 76, 0}, true},    {{0, 130, 0, 255}, true},
                          {{0, 0, 0, 0}, false},    {{77, 77, 77, 255}, false}, {{75, 75, 75, 255}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.IsPixelFilled(c.color), c.filled) << int(c.color.r) << "," << int(c.color.g);
        // The picture is one region whose first pixel, (0, 0), stays clear. The answer for (1, 1)
        // still follows the colour written here, so the form with coordinates reads that very
        // pixel and not the region's first. Alpha plays no part, as the case with alpha 0 shows.
        mask->SetPixel32(1, 1, c.color);
        EXPECT_EQ(f.IsRegionFilled(1, 1), c.filled);
    }
    // 0.302 * 255 is 77.01, which rounds to 77 and so misses 76.
    EXPECT_FALSE(f.IsPixelFilled(Color(0.302f, 0.302f, 0.302f, 1)));
}

}  // namespace
