/*
 * Checks the camera capture in two layers: functions given plain sizes and flags, then a whole
 * photo taken from a virtual camera that plays a generated PNG. The first layer fixes the
 * arithmetic of the block, the mirroring, the turning and the camera choice. The second runs the
 * chain from CameraService::Configure through Play and Step to TakePhoto and looks for the same
 * block in the pixels. The camera configuration outlives a test, so the fixture resets it.
 */
#include <gtest/gtest.h>

#include "maker/DrawingMakerCapture.h"
#include "platform/camera/CameraService.h"
#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace Capture = Tivolanti::UI::DrawingMakerCapture;

namespace {

// The side that is too long is cut and rounded down to whole pixels: 1280 x 720 allows 720 / 0.7 =
// 1028.57, so 1028 columns from (1280 - 1028) / 2 = 126. The preview scale keeps the fraction,
// 1280 / 1028.57 = 1.24444; dividing by 1028 would give 1.24514 and miss the tolerance. Rounding
// may leave height 0, as for 1 x 1, while width 0 gives the empty block and scale 1.
TEST(DrawingMakerCaptureTest, PhotoIsTheLargestCentredBlockOfSevenToTen) {
    const struct {
        int w, h;
        Capture::PhotoBlock block;
        Vector3 preview;
    } cases[] = {
        {1280, 720, {126, 0, 1028, 720}, {1.2444444f, 1, 1}},
        {640, 480, {0, 16, 640, 448}, {1, 1.0714285f, 1}},
        {1000, 700, {0, 0, 1000, 700}, {1, 1, 1}},            // exactly 0.7
        {720, 1280, {0, 388, 720, 504}, {1, 2.5396825f, 1}},  // portrait camera
        {1, 1, {0, 0, 1, 0}, {1, 1.4285715f, 1}},
        {0, 480, {}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(Capture::PhotoBlockFor(c.w, c.h), c.block);
        const Vector3 s = Capture::PreviewScale(c.w, c.h);
        EXPECT_NEAR(s.x, c.preview.x, 1e-5f);
        EXPECT_NEAR(s.y, c.preview.y, 1e-5f);
        EXPECT_EQ(s.z, 1.0f);
    }
}

// A front camera flips x in both results; the vertical flag flips y in the preview alone. Without
// a picture both stay at 1, even with the other two flags set.
TEST(DrawingMakerCaptureTest, FrontCamerasAreMirroredLeftToRight) {
    const struct {
        bool picture, front, vertical;
        Vector3 photo, preview;
    } cases[] = {
        {true, true, true, {-1, 1, 1}, {-1, -1, 1}}, {true, false, true, {1, 1, 1}, {1, -1, 1}},
        {true, true, false, {-1, 1, 1}, {-1, 1, 1}}, {true, false, false, {1, 1, 1}, {1, 1, 1}},
        {false, true, true, {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << c.front << c.vertical);
        EXPECT_EQ(Capture::CameraTextureAdjustment(c.picture, c.front), c.photo);
        EXPECT_EQ(Capture::CameraPreviewAdjustment(c.picture, c.front, c.vertical), c.preview);
    }
    const Quaternion turned = Capture::CameraTextureRotation(true, 90);
    const Vector3 right = turned * Vector3{1, 0, 0};
    EXPECT_NEAR(right.x, 0, 1e-6f);
    EXPECT_NEAR(right.y, 1, 1e-6f);
    EXPECT_EQ(Capture::CameraTextureRotation(false, 90), (Quaternion{1, 0, 0, 0}));
}

// An index past the end or below zero becomes 0; with no camera at all there is no index, so
// callers have to handle nullopt.
TEST(DrawingMakerCaptureTest, CameraIndexFallsBackAfterACameraIsGone) {
    EXPECT_EQ(Capture::CameraIndexFor(1, 2), 1);
    EXPECT_EQ(Capture::CameraIndexFor(1, 1), 0);  // the second camera was unplugged
    EXPECT_EQ(Capture::CameraIndexFor(-3, 2), 0);
    EXPECT_EQ(Capture::CameraIndexFor(0, 0), std::nullopt);
}

class DrawingMakerCapturePhotoTest : public TestSupport::EngineTest {
protected:
    ~DrawingMakerCapturePhotoTest() override { CameraService::Reset(); }
};

TEST_F(DrawingMakerCapturePhotoTest, PhotoOfAFrontCameraIsTheCentreBlockOfItsFrame) {
    // 1280 x 720 frame: columns left of 126 and from 1154 on are red, the middle blue;
    // the bottom row is green to check the row order.
    Image img;
    img.width = 1280, img.height = 720;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            img.pixels.push_back(y == 719                 ? Color32{0, 255, 0, 255}
                                 : (x < 126 || x >= 1154) ? Color32{255, 0, 0, 255}
                                                          : Color32{0, 0, 255, 255});
    const std::string frame = (contentDir_ / "frame.png").string();
    ASSERT_TRUE(File::WriteAllBytes(frame, EncodePng(img)));
    VirtualCameraConfig cam;
    cam.name = "Selfie";
    cam.frontFacing = true;
    cam.rotation = 90;
    cam.frames = {frame};
    CameraSettings settings;
    // Leaves the virtual camera as the only source, so the result does not depend on the machine.
    settings.hardwareCameras = false;
    settings.virtualCameras = {cam};
    CameraService::Configure(settings);

    auto* camera = AssetRegistry::Create<CameraTexture>("Selfie");
    camera->Play();
    // Before the first frame there is nothing to take.
    EXPECT_EQ(Capture::TakePhoto(camera), nullptr);
    EXPECT_EQ(Capture::TakePhoto(nullptr), nullptr);
    Step();
    Texture2D* photo = Capture::TakePhoto(camera);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->width(), 1028);
    EXPECT_EQ(photo->height(), 720);
    // Photo columns 0, 500 and 1027 are frame columns 126, 626 and 1153. The outer two are the
    // first and last blue ones, so a block shifted by one pixel would show red. Image row 719
    // arrives as texture row 0, because the two count rows from opposite ends.
    for (int x : {0, 500, 1027}) {
        EXPECT_EQ(photo->GetPixel32(x, 100), (Color32{0, 0, 255, 255})) << x;
        EXPECT_EQ(photo->GetPixel32(x, 0), (Color32{0, 255, 0, 255})) << x;
    }
    EXPECT_EQ(Capture::CameraTextureAdjustment(camera), (Vector3{-1, 1, 1}));
    const Vector3 up = Capture::CameraTextureRotation(camera) * Vector3{1, 0, 0};
    EXPECT_NEAR(up.y, 1, 1e-6f);
    Object::DestroyImmediate(photo);
    Object::DestroyImmediate(camera);
}

}  // namespace
