/*
 * Tests labelling an image into numbered connected areas, with 0 for lines and other border
 * pixels. Setting an image just drops the old labels; the first query that needs labels runs the
 * labelling, and later queries reuse it until the image is set again. Processing can also run on a
 * separate data record, which leaves the processor's own labels alone. The last tests call the
 * static neighbour scans directly on a small hand-made label array.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/SceneObject.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/RegionTestSupport.h"
#include "support/EngineFixture.h"

using LineArt::FromText;
using RegionTest::MakeTexture;

namespace {

// Entry 0 counts the border pixels and entry n the pixels of region n. The copy into a vector
// allows comparison with a literal list.
std::vector<int32_t> Sizes(const ImageRegionProcessor& processor) {
    const auto sizes = processor.RegionSizes();
    return {sizes.begin(), sizes.end()};
}

class ImageRegionProcessorTest : public TestSupport::EngineTest {
protected:
    // A minimum of 0 keeps even single-pixel areas as regions of their own.
    ImageRegionProcessor& MakeProcessor(int minRegionSize = 0) {
        auto& processor = Platform::SceneObject::Create("Drawing").AddComponent<ImageRegionProcessor>();
        processor.minRegionSize = minRegionSize;
        return processor;
    }
};

TEST_F(ImageRegionProcessorTest, SettingTheImageDropsLabelsAndTellsListenersAtOnce) {
    auto& processor = MakeProcessor();
    std::vector<ImageRegionProcessor*> senders;
    processor.ImageChanged.Add([&](ImageRegionProcessor* sender) {
        senders.push_back(sender);
        EXPECT_FALSE(sender->IsLabelled()) << "listeners see the labels already dropped";
    });
    auto* image = MakeTexture(FromText({".#.", ".#."}));
    processor.SetImage(image);
    EXPECT_EQ(senders, std::vector<ImageRegionProcessor*>{&processor});
    EXPECT_EQ(processor.Image(), image);
    EXPECT_FALSE(processor.IsLabelled()) << "labelling waits for the first question";

    EXPECT_EQ(processor.GetPixelRegion(2, 1), 2);
    EXPECT_TRUE(processor.IsLabelled());

    processor.SetImage(image);  // the same texture again still relabels
    EXPECT_EQ(senders.size(), 2u);
    EXPECT_FALSE(processor.IsLabelled());
}

TEST_F(ImageRegionProcessorTest, RegionSizesKeepTheLastRunUntilTheNextOne) {
    auto& processor = MakeProcessor();
    processor.SetImage(MakeTexture(FromText({"..#", "..#"})));
    ASSERT_EQ(processor.PixelRegions().size(), 6u);
    // PixelRegions above ran the labelling; RegionSizes merely reports what the last run left.
    EXPECT_EQ(Sizes(processor), (std::vector<int32_t>{2, 4}));

    processor.SetImage(MakeTexture(FromText({"#.#.", "####"})));
    EXPECT_EQ(Sizes(processor), (std::vector<int32_t>{2, 4})) << "no labelling in RegionSizes";
    // The touch query labels first, so its weights use the new sizes.
    const auto candidates = processor.GetPixelRegions(1, 0, 0);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].PixelRegion(), 1);
    EXPECT_FLOAT_EQ(candidates[0].Weight(), 1.0f);
    // Six line pixels, then two separate areas of one pixel each.
    EXPECT_EQ(Sizes(processor), (std::vector<int32_t>{6, 1, 1}));
}

TEST_F(ImageRegionProcessorTest, PixelQueriesFollowPixelIndices) {
    auto& processor = MakeProcessor();
    processor.SetImage(MakeTexture(FromText({"..#.", "#.#.", "...#"})));
    struct Case {
        int x, y, expected;
    };
    // A query checks the index y * 4 + x against 0..11, not x against the width. So (5, 0) reads
    // index 5, pixel (1, 1), and (-5, 2) reads 8 - 5 = 3, while (0, 3) gives 12 and answers 0.
    const Case cases[] = {
        {0, 0, 1},  {3, 0, 2},     {2, 0, 0},  {3, 2, 0}, {-1, 0, 0},  // a negative index
        {4, 0, 0},                                                     // past the row's end: pixel (0, 1), a line
        {5, 0, 1},  {7, 0, 2},                                         // pixels (1, 1) and (3, 1)
        {-5, 2, 2},                                                    // index 3: pixel (3, 0)
        {0, 3, 0},  {100, 100, 0}, {0, -1, 0},                         // past the end or before the start
    };
    for (const Case& c : cases) EXPECT_EQ(processor.GetPixelRegion(c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(processor.GetPixelIndex(3, 2), 11);
}

TEST_F(ImageRegionProcessorTest, WithoutImageNothingIsLabelled) {
    auto& processor = MakeProcessor();
    processor.Process();
    EXPECT_FALSE(processor.IsLabelled());
    EXPECT_TRUE(processor.PixelRegions().empty());
    EXPECT_EQ(processor.GetPixelRegion(0, 0), 0);
    EXPECT_TRUE(processor.GetPixelRegions(0, 0, 3).empty());
    EXPECT_EQ(processor.Labeling(), nullptr);

    // A destroyed image counts as none.
    auto* image = MakeTexture(FromText({".."}));
    processor.SetImage(image);
    Platform::AssetRegistry::Delete(image);
    EXPECT_EQ(processor.Image(), nullptr);
    EXPECT_TRUE(processor.PixelRegions().empty());
}

TEST_F(ImageRegionProcessorTest, MinimumRegionSizeComesFromTheScene) {
    auto& processor = MakeProcessor(3);
    EXPECT_EQ(processor.MinRegionSize(), 3);
    // The 2-pixel area starts in column 0 and becomes border.
    processor.SetImage(MakeTexture(FromText({"..#....", "####..."})));
    EXPECT_EQ(processor.GetPixelRegion(0, 0), 0);
    // The right area has 4 + 3 = 7 pixels and keeps number 2, although region 1 has gone: the
    // remaining regions are not renumbered.
    EXPECT_EQ(processor.GetPixelRegion(4, 1), 2);
}

TEST_F(ImageRegionProcessorTest, ProcessOnPreparedDataRoundsTheSizeAndChecksIt) {
    auto& processor = MakeProcessor();
    const LineArt::Picture pic = FromText({".#", "#."});
    std::vector<Platform::Color32> pixels(4);
    std::memcpy(pixels.data(), pic.rgba.data(), 16);

    ImageRegionProcessingData data;
    processor.Process(data, {2, 2});
    EXPECT_TRUE(data.PixelRegions().empty());
    EXPECT_TRUE(log_.Contains("no pixels"));

    data.SetImagePixels(pixels);
    processor.Process(data, {2.5f, 1.5f});  // ties to even: 2 x 2
    // The two white pixels touch at a corner only and get different numbers, so diagonal contact
    // does not join areas.
    EXPECT_EQ(std::vector<int32_t>(data.PixelRegions().begin(), data.PixelRegions().end()),
              (std::vector<int32_t>{1, 0, 0, 2}));
    EXPECT_EQ(data.LastRegionIndex(), 2);
    EXPECT_FALSE(processor.IsLabelled()) << "results stay in the record";

    // Emptied so that the message checked below must come from the calls after this point.
    log_.Clear();
    processor.Process(data, {3.5f, 1.0f});  // 4 x 1 still fits 4 pixels
    EXPECT_EQ(data.PixelRegions().size(), 4u);
    // 9 pixels are asked for and 4 are there. The failed run also empties the labels that the 4 x
    // 1 run left in the record.
    processor.Process(data, {3.0f, 3.0f});
    EXPECT_TRUE(data.PixelRegions().empty());
    EXPECT_TRUE(log_.Contains("Cannot label 4 pixels as 3 x 3"));
}

TEST_F(ImageRegionProcessorTest, GetPickDataCreatesMissingCandidates) {
    std::map<int, ImageRegionPickData> set;
    ImageRegionPickData* a = ImageRegionProcessor::GetPickData(4, &set);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->PixelRegion(), 4);
    EXPECT_EQ(a->Weight(), 0.0f);
    a->SetWeight(0.5f);
    // A second request for the same region returns the same entry, so a weight set through one
    // pointer is seen through the other.
    EXPECT_EQ(ImageRegionProcessor::GetPickData(4, &set), a);
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(ImageRegionProcessor::GetPickData(4, nullptr), nullptr);
}

// Rows of width 5:   row 0: 1 0 0 0 2
//                    row 1: 0 0 3 0 0
//                    row 2: 0 4 0 0 0
struct ScanCase {
    const char* name;
    // `pixel` is a flat index into the rows of five: 8 is row 1, column 3.
    int pixel, maxIterations;
    // Expected region numbers, with 0 for nothing found; despite the functions' names these are
    // not pixel indices.
    int west, north, south, east;
};

const std::vector<int32_t> kScanRegions = {1, 0, 0, 0, 2, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};

// West looks left up to maxIterations pixels, at least one, and stops at the row's start. North
// and south take the pixel directly above or below if it has a region, else scan west from there
// with one iteration less: from pixel 8 with 2, north sees pixels 3 and 2 and finds nothing. East
// looks at the direct neighbour alone, so pixel 0 answers 0 although region 2 lies in its row.
TEST(ImageRegionProcessorScanTest, NeighbourScans) {
    const ScanCase cases[] = {
        {"FirstPixel", 0, 5, 0, 0, 0, 0},
        {"WestFindsWithinReach", 3, 3, 1, 0, 3, 2},
        {"WestStopsAfterReach", 3, 2, 0, 0, 3, 2},
        {"ZeroIterationsLookAtOne", 1, 0, 1, 0, 0, 0},
        {"NegativeIterationsLookAtOne", 2, -4, 0, 0, 3, 0},
        {"WestStopsAtRowStart", 5, 10, 0, 1, 0, 0},
        {"WestNeverCrossesRows", 6, 10, 0, 1, 4, 3},
        {"NorthDirect", 12, 1, 4, 3, 0, 0},
        {"NorthScansWestWithOneLess", 8, 2, 3, 0, 0, 0},
        {"NorthTakesNonZeroDirectly", 9, 3, 3, 2, 0, 0},
        {"NorthScanStopsAfterReach", 14, 2, 0, 0, 0, 0},
        {"NorthScanWithinReach", 14, 3, 4, 3, 0, 0},
        {"LastColumnHasNoEast", 9, 1, 0, 2, 0, 0},
        {"LastRowHasNoSouth", 13, 5, 4, 3, 0, 0},
    };
    std::span<const int32_t> regions = kScanRegions;
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageRegionProcessor::GetWestPixelRegionIndex(regions, c.pixel, 5, c.maxIterations), c.west);
        EXPECT_EQ(ImageRegionProcessor::GetNorthPixelRegionIndex(regions, c.pixel, 5, c.maxIterations), c.north);
        EXPECT_EQ(ImageRegionProcessor::GetSouthPixelRegionIndex(regions, c.pixel, 5, c.maxIterations), c.south);
        EXPECT_EQ(ImageRegionProcessor::GetEastPixelRegionIndex(regions, c.pixel, 5, c.maxIterations), c.east);
    }
}

TEST(ImageRegionProcessorScanTest, OutOfRangePixelsAnswerBorder) {
    std::span<const int32_t> regions = kScanRegions;
    // The pixel itself must be in 0..14, even where its neighbour would be: 16 has region 4 above
    // it at index 11, and -1 has region 2 below it at index 4.
    for (int p : {-1, -6, 15, 16, 40}) {
        EXPECT_EQ(ImageRegionProcessor::GetWestPixelRegionIndex(regions, p, 5, 3), 0) << p;
        EXPECT_EQ(ImageRegionProcessor::GetNorthPixelRegionIndex(regions, p, 5, 3), 0) << p;
        EXPECT_EQ(ImageRegionProcessor::GetSouthPixelRegionIndex(regions, p, 5, 3), 0) << p;
        EXPECT_EQ(ImageRegionProcessor::GetEastPixelRegionIndex(regions, p, 5, 3), 0) << p;
    }
    // With a width of 5 the same call finds region 1, so the 0 comes from the width alone.
    EXPECT_EQ(ImageRegionProcessor::GetWestPixelRegionIndex(regions, 3, 0, 3), 0) << "no rows without a width";
}

}  // namespace
