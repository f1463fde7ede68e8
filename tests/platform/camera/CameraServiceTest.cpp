/*
 * Drives camera textures through the engine's frame steps, with virtual cameras that play picture
 * files in place of hardware. Most tests write pictures to the content directory, configure the
 * service, create a texture, call Play and then step the engine, since a new picture appears only
 * in a step. The service's configuration is shared state, so each test's tear-down resets it after
 * destroying the textures and before the engine goes down. Other tests read settings from JSON or
 * from a settings file, and the last one tries device listing and opening on plain files that only
 * have the names of devices.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/camera/CameraService.h"
#include "platform/camera/CameraTexture.h"
#include "platform/camera/V4l2Camera.h"
#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// A single colour makes the result independent of row order and of the pixel that is sampled.
Image Solid(int w, int h, Color32 c) {
    Image img;
    img.width = w, img.height = h;
    img.pixels.assign(size_t(w) * h, c);
    return img;
}

class CameraServiceTest : public TestSupport::EngineTest {
protected:
    // Before the engine goes down: it takes every asset with it.
    void TearDown() override {
        // Textures go first, while the service and the engine they use still exist. The base
        // class's tear-down must come last.
        for (Object* o : owned) Object::DestroyImmediate(o);
        owned.clear();
        CameraService::Reset();
        EngineTest::TearDown();
    }
    // Returns the full path, though a camera's frame list also takes a bare name within the
    // content directory, as "blue.jpg" shows further down.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (contentDir_ / name).string();
        EXPECT_TRUE(File::WriteAllBytes(path, bytes));
        return path;
    }
    // One virtual camera, no hardware.
    void UseVirtual(std::vector<VirtualCameraConfig> cameras) {
        CameraSettings settings;
        // With hardware off, the device list holds just the cameras given here, whatever is
        // plugged into the machine.
        settings.hardwareCameras = false;
        settings.virtualCameras = std::move(cameras);
        CameraService::Configure(settings);
    }
    // The texture is noted in the owned list and destroyed at tear-down, so a test must not
    // destroy it itself. An empty device name stands for the first listed camera.
    CameraTexture* Texture(const std::string& device = {}) {
        auto* t = AssetRegistry::Create<CameraTexture>(device);
        owned.push_back(t);
        return t;
    }
    std::vector<Object*> owned;
    static constexpr Color32 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255};
};

TEST_F(CameraServiceTest, VirtualCamerasAreListedWithTheirFacingAndRotation) {
    VirtualCameraConfig back;
    back.name = "Back";
    back.rotation = 90;
    VirtualCameraConfig front = back;
    front.name = "Front";
    front.frontFacing = true;
    front.rotation = 0;
    VirtualCameraConfig same = front;  // a second camera of the same name stays apart
    UseVirtual({back, front, same});
    const auto devices = CameraService::Devices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Back");
    EXPECT_FALSE(devices[0].isFrontFacing);
    EXPECT_EQ(devices[0].rotation, 90);
    EXPECT_EQ(devices[1].name, "Front");
    EXPECT_TRUE(devices[1].isFrontFacing);
    // The second camera called "Front" gets a number added, so that each device can still be
    // chosen by its name.
    EXPECT_EQ(devices[2].name, "Front (2)");
}

TEST_F(CameraServiceTest, LiveTextureShowsFramesInTurnAtTheirRate) {
    VirtualCameraConfig cam;
    cam.name = "Desk";
    cam.fps = 10;
    cam.rotation = 270;
    cam.frontFacing = true;
    // A PNG and a JPEG (through the motion-JPEG path), of different sizes.
    cam.frames = {Write("red.png", EncodePng(Solid(64, 48, Red))), "blue.jpg"};
    Write("blue.jpg", EncodeJpeg(Solid(32, 20, Blue), 95));
    UseVirtual({cam});

    CameraTexture* t = Texture("Desk");
    EXPECT_FALSE(t->IsPlaying());
    // Until the first frame arrives the texture has a placeholder size of 16, and Play alone does
    // not change that.
    EXPECT_EQ(t->width(), 16);
    t->Play();
    ASSERT_TRUE(t->IsPlaying());
    EXPECT_EQ(t->VideoRotationAngle(), 270);
    EXPECT_TRUE(t->IsFrontFacing());
    Step(0.02f);
    EXPECT_TRUE(t->DidUpdateThisFrame());
    EXPECT_EQ(t->width(), 64);
    EXPECT_EQ(t->height(), 48);
    EXPECT_EQ(t->GetPixel32(3, 3), Red);
    Step(0.02f);
    EXPECT_FALSE(t->DidUpdateThisFrame());  // 10 frames a second: not yet
    // Five more steps bring the time since Play to about 0.14 seconds. At 10 frames a second that
    // is past the second frame but short of a third, so the count below is exactly 2.
    StepSeconds(0.1f, 0.02f);
    EXPECT_EQ(t->width(), 32);
    EXPECT_EQ(t->height(), 20);
    const Color32 p = t->GetPixel32(5, 5);
    // JPEG is lossy, so the blue frame is checked with margins, where the red PNG could be
    // compared exactly.
    EXPECT_LT(p.r, 10);
    EXPECT_GT(p.b, 245);
    EXPECT_EQ(t->FrameCount(), 2u);

    t->Stop();
    EXPECT_FALSE(t->IsPlaying());
    const uint64_t frames = t->FrameCount();
    // Half a second would bring about five more frames at this rate if the camera were still being
    // polled.
    StepSeconds(0.5f, 0.02f);
    EXPECT_EQ(t->FrameCount(), frames);  // a stopped camera keeps its last frame
    EXPECT_EQ(t->width(), 32);
}

TEST_F(CameraServiceTest, SwitchingTheDeviceOfAPlayingTextureGoesOnFromTheNewOne) {
    VirtualCameraConfig a, b;
    a.name = "A", a.frames = {Write("a.png", EncodePng(Solid(8, 8, Red)))};
    b.name = "B", b.frames = {Write("b.png", EncodePng(Solid(8, 8, Blue)))};
    b.frontFacing = true;
    UseVirtual({a, b});
    CameraTexture* t = Texture();  // the first listed
    t->Play();
    Step();
    EXPECT_EQ(t->GetPixel32(0, 0), Red);
    // The switch happens without another Play call: the texture stays playing and reports the new
    // camera's facing at once, while its picture changes with the next step.
    t->SetDeviceName("B");
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_TRUE(t->IsFrontFacing());
    Step();
    EXPECT_EQ(t->GetPixel32(0, 0), Blue);
}

TEST_F(CameraServiceTest, BadFramesCostOneLogLineAndTheLastGoodFrameStays) {
    const std::vector<uint8_t> jpeg = EncodeJpeg(Solid(16, 16, Red), 90);
    VirtualCameraConfig cam;
    cam.name = "Flaky";
    cam.fps = 60;
    // One good picture is followed by four bad entries: a JPEG cut to 100 bytes, a damaged PNG, a
    // missing file and a path that leads out of the content directory.
    cam.frames = {Write("good.jpg", jpeg), Write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100)),
                  Write("junk.png", {0x89, 'P', 'N', 'G', 1, 2, 3}), "missing.png", "../outside.png"};
    UseVirtual({cam});
    CameraTexture* t = Texture("Flaky");
    t->Play();
    ASSERT_TRUE(t->IsPlaying());
    // Thirty steps at the camera's own 60 frames a second are enough to go through the five
    // entries about six times. A message written at every failure would therefore be counted more
    // than once below.
    StepFrames(30, 1.0f / 60);
    EXPECT_EQ(t->width(), 16);
    EXPECT_GT(t->GetPixel32(8, 8).r, 240);
    int dropped = 0, unreadable = 0, refused = 0;
    for (const std::string& line : log_.Lines()) {
        // Each comparison adds 1 when the line contains the text and 0 when it does not.
        dropped += line.find("frame dropped") != std::string::npos;
        unreadable += line.find("cannot be read") != std::string::npos;
        refused += line.find("path refused") != std::string::npos;
    }
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(refused, 1);
}

TEST_F(CameraServiceTest, MissingCamerasAndCamerasWithoutFramesPlayNothingWithoutHarm) {
    VirtualCameraConfig empty;
    empty.name = "Empty";
    UseVirtual({empty});
    CameraTexture* none = Texture("Nobody");
    none->Play();
    EXPECT_FALSE(none->IsPlaying());
    EXPECT_TRUE(log_.Contains("no camera named \"Nobody\""));

    CameraTexture* t = Texture("Empty");
    t->Play();
    // A camera without frames can be played, but the texture keeps its placeholder size and its
    // frame count stays at zero.
    StepFrames(10);
    EXPECT_EQ(t->FrameCount(), 0u);
    EXPECT_EQ(t->width(), 16);
    EXPECT_TRUE(log_.Contains("no frames to show"));

    // Configuring again replaces the earlier cameras, which leaves an empty device list and no
    // first camera to fall back on.
    UseVirtual({});
    EXPECT_TRUE(CameraService::Devices().empty());
    CameraTexture* first = Texture();
    first->Play();
    EXPECT_FALSE(first->IsPlaying());
}

TEST_F(CameraServiceTest, TexturesDestroyedWhilePlayingAreNoLongerPolled) {
    VirtualCameraConfig cam;
    cam.frames = {Write("red.png", EncodePng(Solid(4, 4, Red)))};
    UseVirtual({cam});
    // Created directly and not through Texture, because this test destroys it itself. An entry in
    // the owned list would be destroyed a second time at tear-down.
    auto* t = AssetRegistry::Create<CameraTexture>();
    t->Play();
    Step();
    Object::DestroyImmediate(t);
    StepFrames(5);  // would touch freed memory under the sanitizers
    SUCCEED();
}

TEST_F(CameraServiceTest, SettingsFileDescribesVirtualAndHardwareCameras) {
    const std::string red = Write("red.png", EncodePng(Solid(4, 4, Red)));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the service reads it.
    std::ofstream(contentDir_ / "settings.json") << R"({
        "language": "en",
        "virtualCamera": {"frames": ["red.png"], "fps": 5, "frontFacing": true, "rotation": -90},
        "hardwareCameras": false,
        "cameras": [{"match": "/dev/video0", "frontFacing": true, "rotation": 180}, {"rotation": 90}]
    })";
    // Drops the settings in use, so that the Devices call below loads them from the file just
    // written.
    CameraService::Reset();
    const auto devices = CameraService::Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Virtual Camera");
    EXPECT_TRUE(devices[0].isFrontFacing);
    // Rotations are brought into the range from 0 up to 360: -90 + 360 = 270.
    EXPECT_EQ(devices[0].rotation, 270);
    const CameraSettings& s = CameraService::Settings();
    EXPECT_FALSE(s.hardwareCameras);
    ASSERT_EQ(s.devices.size(), 1u);  // the entry without "match" is skipped
    EXPECT_EQ(s.devices[0].rotation, 180);
    EXPECT_TRUE(log_.Contains("needs a \"match\""));
    CameraTexture* t = Texture();
    t->Play();
    Step();
    EXPECT_EQ(t->GetPixel32(1, 1), Red);
}

TEST_F(CameraServiceTest, SettingsThatAreNotUsableGiveNoCameras) {
    // Faults inside an entry do not remove the camera: a frame list of the wrong type or an fps
    // given as text still counts. Only an entry that is not an object is left out. Hardware
    // cameras stay on in every case, as none of the texts turns them off.
    const struct {
        const char* what;
        const char* json;
        size_t virtualCameras;
    } cases[] = {
        {"not JSON", "{virtualCamera", 0},
        {"not an object", "[1, 2]", 0},
        {"no camera entries", R"({"other": 1})", 0},
        {"frames not a list", R"({"virtualCamera": {"frames": "a.png"}})", 1},
        {"virtual camera not an object", R"({"virtualCamera": 3})", 0},
        {"two virtual cameras", R"({"virtualCamera": [{"name": "A"}, {"name": "B", "fps": "fast"}]})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraSettings s = CameraSettings::FromJson(c.json);
        EXPECT_EQ(s.virtualCameras.size(), c.virtualCameras);
        EXPECT_TRUE(s.hardwareCameras);
    }
}

TEST(V4l2CameraTest, OnlyCaptureNodesAreListed) {
    // Files named like devices are not devices: nothing answers the capability query.
    TestSupport::TempDir dev("tivolanti-dev");
    // Two names have the form of a video device and two do not, but all four are ordinary files,
    // so a listing by name alone would fail here.
    for (const char* name : {"video0", "video10", "null", "videoX"}) std::ofstream(dev.Path() / name) << "x";
    EXPECT_TRUE(ListV4l2Devices(dev.Str()).empty());
    EXPECT_TRUE(ListV4l2Devices((dev.Path() / "missing").string()).empty());
    // Opening a device that is not there fails with a log line, no crash.
    TestSupport::LogCapture log;
    auto stream = OpenV4l2Camera({(dev.Path() / "video0").string(), "Fake", true, true});
    // Opening returns a stream object even for a file that is no camera. The failure shows in
    // Start, and Poll afterwards must report no frame.
    EXPECT_FALSE(stream->Start());
    CameraFrame frame;
    EXPECT_FALSE(stream->Poll(frame, 0.1f));
    EXPECT_FALSE(log.Lines().empty());
}

}  // namespace
