/*
 * Follows a pick from the touch to its effects: a screen point hits the drawing's collider and
 * becomes a texture coordinate, then a pixel, then a region number, which fills two masks and
 * raises an event. The first fixture enters that path at the texture coordinate or the region
 * number and needs no camera. The second adds a camera and a quad and sends scripted presses and
 * releases. Both judge the outcome by a shared list of event strings and by the two fillers, with
 * expected numbers taken from the processor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/Mesh.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/RegionTestSupport.h"
#include "support/EngineFixture.h"

using Platform::Vector2;

namespace {

// A 16 x 8 grid of one-pixel lines every 4 pixels: two rows of four 3 x 3
// cells, one region each; the picker looks one pixel around the touch.
class ImageRegionPickerTest : public TestSupport::EngineTest {
protected:
    ImageRegionPickerTest() {
        Platform::ConstructionScope scope;
        auto& drawing = Platform::SceneObject::Create("Drawing");
        processor = &drawing.AddComponent<ImageRegionProcessor>();
        processor->SetImage(RegionTest::MakeTexture(LineArt::Grid(16, 8, 4)));
        all = &AddFiller(drawing, RegionTest::MakeMask());
        // The two fillers need masks of their own because their contents part after the second
        // pick: `all` collects the picks, while `current` keeps just the latest one.
        current = &AddFiller(drawing, RegionTest::MakeMask());
        picker = &drawing.AddComponent<ImageRegionPicker>();
        picker->processor = processor;
        picker->filler = all;
        picker->peeledRegionFiller = current;
        picker->pickerPixelSize = 1;
        picker->RegionPicked.Add([this](ImageRegionPicker* sender, int region) {
            EXPECT_EQ(sender, picker);
            events.push_back("Picked" + std::to_string(region));
        });
    }
    ImageRegionFiller& AddFiller(Platform::SceneObject& o, Platform::Texture2D* mask) {
        auto& f = o.AddComponent<ImageRegionFiller>();
        f.processor = processor;
        f.targetTexture = mask;
        f.maxBorderSize = 1;
        f.filledRegionColor = Platform::Color::White();
        return f;
    }
    // The texture coordinate of a pixel's centre.
    static Vector2 At(int x, int y) { return {(float(x) + 0.25f) / 16.0f, (float(y) + 0.25f) / 8.0f}; }
    // Asking the processor keeps the tests free of any assumption about the order in which cells
    // are numbered. A line pixel answers 0.
    int RegionAt(int x, int y) { return processor->GetPixelRegion(x, y); }

    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* all = nullptr;
    ImageRegionFiller* current = nullptr;
    ImageRegionPicker* picker = nullptr;
    // Picks as text in order of arrival, so one comparison checks region, order and count.
    std::vector<std::string> events;
};

TEST_F(ImageRegionPickerTest, TextureCoordinateRoundsToEvenPixels) {
    struct Case {
        Vector2 uv;
        int x, y;
    };
    // The coordinate is scaled by 16 x 8 and ties go to the even neighbour: 2.5 becomes 2, but 3.5
    // becomes 4 and 1.5 becomes 2. The result is not clamped here, so 1.0 gives (16, 8), one past
    // the last column and row.
    const Case cases[] = {
        {{2.5f / 16, 2.5f / 8}, 2, 2}, {{3.5f / 16, 1.5f / 8}, 4, 2},   {{1.0f, 1.0f}, 16, 8},
        {{0.0f, 0.0f}, 0, 0},          {{0.49f / 16, 7.51f / 8}, 0, 8},
    };
    for (const Case& c : cases) {
        const Platform::Vector2Int pixel = picker->PixelAtTextureCoordinate(c.uv);
        EXPECT_EQ(pixel.x, c.x) << c.uv.x;
        EXPECT_EQ(pixel.y, c.y) << c.uv.y;
    }
}

TEST_F(ImageRegionPickerTest, WithoutDecisionMakerATapPicksAtOnce) {
    const int region = RegionAt(2, 2);
    ASSERT_NE(region, 0);
    // At(2, 2) scales back to (2.25, 2.25) and rounds to pixel (2, 2). The quarter offset matters:
    // with one half, odd pixels would tie and land on the next even one.
    picker->PickRegionAtTextureCoordinate(At(2, 2));
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(region)});
    EXPECT_TRUE(all->IsRegionFilled(region));
    EXPECT_TRUE(current->IsRegionFilled(region));
}

// Once something subscribes to RegionPickAttempted, the picker reports the region and leaves the
// pick to the subscriber, which has to call PickRegion itself. `accept` is captured by reference,
// so the same handler first declines and then agrees.
TEST_F(ImageRegionPickerTest, ASubscriberDecidesAboutThePick) {
    std::vector<int> attempts;
    bool accept = false;
    picker->RegionPickAttempted.Add([&](ImageRegionPicker* sender, int region) {
        attempts.push_back(region);
        if (accept) sender->PickRegion(region);
    });
    const int region = RegionAt(6, 6);
    picker->PickRegionAtTextureCoordinate(At(6, 6));
    EXPECT_EQ(attempts, std::vector<int>{region});
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(all->IsRegionFilled(region));

    accept = true;
    picker->PickRegionAtTextureCoordinate(At(6, 6));
    EXPECT_EQ(attempts, (std::vector<int>{region, region}));
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(region)});
    EXPECT_TRUE(all->IsRegionFilled(region));
}

TEST_F(ImageRegionPickerTest, TheCurrentMaskHoldsOnlyTheLastPick) {
    const int first = RegionAt(2, 2), second = RegionAt(10, 6);
    picker->PickRegion(first);
    picker->PickRegion(second);
    EXPECT_TRUE(all->IsRegionFilled(first));
    EXPECT_TRUE(all->IsRegionFilled(second));
    EXPECT_FALSE(current->IsRegionFilled(first));
    EXPECT_TRUE(current->IsRegionFilled(second));
    EXPECT_EQ(events, (std::vector<std::string>{"Picked" + std::to_string(first), "Picked" + std::to_string(second)}));
}

TEST_F(ImageRegionPickerTest, PeeledRegionsAndLinesAreSkipped) {
    const int peeled = RegionAt(2, 2), neighbour = RegionAt(6, 2);
    picker->PickRegion(peeled);
    // Drops the event of the preparing pick, so that the checks below see just the touches.
    events.clear();
    // In the middle of a peeled cell the 3 x 3 window sees nothing else.
    picker->PickRegionAtTextureCoordinate(At(2, 2));
    EXPECT_TRUE(events.empty());
    // On the line between the peeled cell and an unpeeled one.
    picker->PickRegionAtTextureCoordinate(At(4, 2));
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(neighbour)});
    // On a crossing of lines with every neighbour peeled, nothing.
    picker->pickerPixelSize = 0;
    events.clear();
    // With a picker size of 0 the window shrinks to pixel (4, 4) itself, which is line and
    // therefore region 0.
    picker->PickRegionAtTextureCoordinate(At(4, 4));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(picker->GetPixelRegion(4, 4), 0);
}

TEST_F(ImageRegionPickerTest, TheRightEdgeClampsToTheLastColumn) {
    picker->pickerPixelSize = 0;
    const int strip = RegionAt(15, 2);
    ASSERT_NE(strip, 0);
    // 1.0 scales to column 16, which has to be brought back to 15. Unclamped, the row-major index
    // 2 * 16 + 16 would mean pixel (0, 3), a line, and nothing would be picked.
    picker->PickRegionAtTextureCoordinate({1.0f, 2.25f / 8});
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(strip)});
}

TEST_F(ImageRegionPickerTest, MissingReferencesPickNothing) {
    picker->peeledRegionFiller = nullptr;
    picker->PickRegion(RegionAt(2, 2));
    picker->PickRegionAtTextureCoordinate(At(2, 2));
    EXPECT_TRUE(events.empty());
    // The mask of `all` must stay untouched too: a pick with one filler missing does nothing at
    // all, rather than half of its work.
    EXPECT_FALSE(all->IsRegionFilled(RegionAt(2, 2)));

    // Each reference is put back before the next is removed, so a single missing one explains each
    // result.
    picker->peeledRegionFiller = current;
    picker->filler = nullptr;
    picker->PickRegionAtTextureCoordinate(At(2, 2));
    EXPECT_TRUE(events.empty());
    picker->filler = all;
    picker->processor = nullptr;
    picker->PickRegionAtTextureCoordinate(At(2, 2));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(picker->GetPixelRegion(2, 2), 0);
}

// The drawing as a 2 x 1 quad ten units in front of an orthographic camera;
// taps go through the engine's input and the ray cast.
class ImageRegionPickerTapTest : public ImageRegionPickerTest {
protected:
    ImageRegionPickerTapTest() : script(engine()) {
        Platform::ConstructionScope scope;
        auto& cameraObject = Platform::SceneObject::Create("Camera");
        camera = &cameraObject.AddComponent<Platform::Camera>();
        camera->orthographic = true;
        auto& quad = Platform::SceneObject::Create("Quad");
        quad.transform().SetPosition({0, 0, 10});
        collider = &quad.AddComponent<Platform::MeshCollider>();
        collider->sharedMesh = Platform::Mesh::Quad(2, 1);
        picker->pickingCamera = camera;
        picker->pickingCollider = collider;
    }
    // Where a texture coordinate of the drawing is on the screen.
    Vector2 Screen(Vector2 uv) const { return Vector2(camera->WorldToScreenPoint({-1 + 2 * uv.x, -0.5f + uv.y, 10})); }
    // The quad spans x from -1 to 1 and y from -0.5 to 0.5. Pixel (6, 2) has the coordinate (0.39,
    // 0.28), which lies at about (-0.22, -0.22) in the world.
    Vector2 ScreenOfPixel(int x, int y) const { return Screen(At(x, y)); }

    Platform::ScriptedInput script;
    Platform::Camera* camera = nullptr;
    Platform::MeshCollider* collider = nullptr;
};

TEST_F(ImageRegionPickerTapTest, ATapOnTheDrawingPicksTheRegionUnderIt) {
    EXPECT_TRUE(picker->IsOverCollider(ScreenOfPixel(6, 2)));
    // 1.3 maps to x = 1.6, beyond the quad's right edge at 1.
    EXPECT_FALSE(picker->IsOverCollider(Screen({1.3f, 0.5f})));
    script.Tap(ScreenOfPixel(6, 2));
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(RegionAt(6, 2))});
}

TEST_F(ImageRegionPickerTapTest, OnlyTheReleaseOfAPressOnTheDrawingCounts) {
    // Pressed on the drawing, released beside it: the release misses.
    script.Press(ScreenOfPixel(2, 2));
    script.Release(Screen({1.5f, 0.5f}));
    // Pressed beside it, released on it: no pick either.
    script.Press(Screen({-0.5f, 0.5f}));
    script.Release(ScreenOfPixel(2, 2));
    EXPECT_TRUE(events.empty());
    // Pressed on one region, released on another: the release position picks.
    script.Press(ScreenOfPixel(2, 2));
    script.MoveTo(ScreenOfPixel(10, 6));
    script.Release(ScreenOfPixel(10, 6));
    EXPECT_EQ(events, std::vector<std::string>{"Picked" + std::to_string(RegionAt(10, 6))});
}

TEST_F(ImageRegionPickerTapTest, SomethingInFrontBlocksTheTouch) {
    auto& blocker = Platform::SceneObject::Create("Blocker");
    // Depth 5 is halfway between the camera and the quad. Pixel (2, 2) lies at x = -0.72, behind
    // the blocker, and pixel (13, 6) at x = 0.66, clear of it.
    blocker.transform().SetPosition({-0.5f, 0, 5});
    blocker.AddComponent<Platform::BoxCollider>();
    EXPECT_FALSE(picker->IsOverCollider(ScreenOfPixel(2, 2)));
    EXPECT_TRUE(picker->IsOverCollider(ScreenOfPixel(13, 6)));
    script.Tap(ScreenOfPixel(2, 2));
    EXPECT_TRUE(events.empty());
}

TEST_F(ImageRegionPickerTapTest, ADisabledPickerOrAMissingCameraIgnoresTaps) {
    picker->SetEnabled(false);
    script.Tap(ScreenOfPixel(2, 2));
    EXPECT_TRUE(events.empty());
    // Enabled again, so that the missing camera is the sole reason for what follows.
    picker->SetEnabled(true);
    picker->pickingCamera = nullptr;
    EXPECT_FALSE(picker->IsOverCollider(ScreenOfPixel(2, 2)));
    script.Tap(ScreenOfPixel(2, 2));
    // This overload takes a screen position, not a region number, and must cope with the missing
    // camera as well.
    picker->PickRegion(ScreenOfPixel(2, 2));
    EXPECT_TRUE(events.empty());
}

}  // namespace
