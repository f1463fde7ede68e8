// Every frame drawn by damage tracking is compared, byte for byte, with a
// whole redraw of the same state, on every scene, while scripted input taps,
// drags, scrolls, pours and changes scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "painting/PeeledRegionAnimator.h"
#include "painting/SandPourParticles.h"
#include "platform/audio/AudioSettings.h"
#include "platform/backend/Application.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/File.h"
#include "platform/ui/Toggle.h"
#include "scenes/DemoScene.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/DrawingWheel.h"
#include "scenes/PaintDemoScene.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// Drives the real scenes through scripted input and judges each frame twice. The Render hook keeps
// a copy of the picture made by damage tracking, has the renderer draw the same state whole, and
// compares the two. The tests therefore hold no picture checks of their own: they set step_, which
// names the moment in a failure message, and step the engine. The counters filled along the way
// let ExpectWorkWasSaved show that tracking did less work, since a tracker that repainted
// everything would pass the comparison too.
class IncrementalRedrawTest : public TestSupport::EngineTest {
protected:
    // The full-redraw flag, screen size, audio settings and chosen drawing are static state that
    // outlives a test, so they are put to known values before a scene loads. Renderer::Install has
    // to precede AddHook: hooks of one phase are relied on to run in the order they were added,
    // and Check needs a finished frame.
    IncrementalRedrawTest() : input(engine()) {
        UseRealContent();
        AudioSettings::Reset();
        Renderer::Install(engine());
        Renderer::SetFullRedraw(false);
        Renderer::SetScreenSize(640, 400);
        Tivolanti::Scenes::ChoosePaintDemoDrawing("");
        Tivolanti::Scenes::RegisterDemoScene();
        Tivolanti::Scenes::RegisterPaintDemoScene();
        // After the renderer's own hook: the frame it just drew is checked.
        engine().AddHook(Engine::Phase::Render, [this] { Check(); });
    }
    // Puts back the static settings, so a test that ended early cannot leave whole redraws
    // switched on for the next one.
    ~IncrementalRedrawTest() override {
        Renderer::SetFullRedraw(false);
        AudioSettings::Reset();
    }

    // Runs inside the Render phase, once per stepped frame. A fatal assertion here leaves just
    // this function, so the test goes on and later frames are still compared.
    void Check() {
        RenderTexture& screen = Renderer::ScreenTarget();
        const auto pixels = screen.Pixels();
        // The pixels are copied because the whole redraw below draws into the same screen target
        // and would overwrite them.
        incremental_.assign(pixels.begin(), pixels.end());
        ++frames_;
        // The statistics and the changed flag belong to the tracked frame, so they are read before
        // RenderFrame draws again.
        drawn_ += Renderer::Stats().damagePixels;
        if (!Renderer::ScreenChanged()) ++idle_;
        // The flag is on for this one call and off again before the next step; left on, later
        // frames would be whole redraws compared with themselves.
        Renderer::SetFullRedraw(true);
        Renderer::RenderFrame();
        Renderer::SetFullRedraw(false);
        const auto full = Renderer::ScreenTarget().Pixels();
        // memcmp below reads full.size() pixels from both buffers, so equal sizes are a
        // precondition, not just a check.
        ASSERT_EQ(full.size(), incremental_.size());
        if (std::memcmp(full.data(), incremental_.data(), full.size() * sizeof(Color32)) == 0) return;
        int differing = 0, firstX = -1, firstY = -1;
        for (size_t i = 0; i < full.size(); ++i) {
            if (std::memcmp(&full[i], &incremental_[i], sizeof(Color32)) == 0) continue;
            // The post-increment is zero for the first difference alone, so later ones do not move
            // the reported point. Pixels lie row by row: at width 640, index 1290 gives x = 1290 %
            // 640 = 10 and y = 1290 / 640 = 2.
            if (differing++ == 0) firstX = int(i % size_t(screen.width())), firstY = int(i / size_t(screen.width()));
        }
        ADD_FAILURE() << step_ << ", frame " << frames_ << ": " << differing << " pixels differ from a whole redraw, "
                      << "the first at (" << firstX << ", " << firstY << ")";
    }

    // Centre of a user-interface object.
    static Vector2 ScreenOfUI(const std::string& path) {
        SceneObject* canvas = SceneObject::Find("Canvas");
        // The path is relative to the canvas, as in "Pens/Red". A missing object records a failure
        // and yields (0, 0), so the script carries on instead of following a null pointer.
        SceneObject* o = canvas ? canvas->FindChild(path) : nullptr;
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {0, 0};
        Vector3 corners[4];
        o->rectTransform()->GetWorldCorners(corners);
        // Corners 0 and 2 are diagonally opposite, so their mean is the centre: (100, 20) and
        // (180, 60) give (140, 40).
        return Vector2(corners[0] + corners[2]) * 0.5f;
    }
    // A point of the drawing (0..1 across its screen rectangle).
    static Vector2 ScreenOfDrawing(Vector2 uv) {
        SceneObject* sand = SceneObject::Find("Sand");
        EXPECT_NE(sand, nullptr);
        if (!sand || !Camera::main()) return {0, 0};
        // Goes through the renderer's world bounds and the main camera, so the point stays right
        // wherever the scene places the drawing.
        const Bounds b = sand->GetComponent<MeshRenderer>()->bounds();
        // The two projected corners may come out in either order on an axis; taking the smaller as
        // origin and the absolute distance as size keeps uv (0, 0) at the low corner. With x from
        // 120 to 520, uv.x = 0.25 gives 120 + 0.25 * 400 = 220.
        const Vector3 lo = Camera::main()->WorldToScreenPoint(b.min());
        const Vector3 hi = Camera::main()->WorldToScreenPoint(b.max());
        return {std::min(lo.x, hi.x) + uv.x * std::fabs(hi.x - lo.x),
                std::min(lo.y, hi.y) + uv.y * std::fabs(hi.y - lo.y)};
    }

    // Judges the totals since the fixture was built, loading included. At 640 x 400 a frame has
    // 256,000 pixels, so after 100 frames fewer than 12,800,000 may have been drawn. The frame
    // count is widened to 64 bits first, because the product would pass the int range after 8,388
    // frames. Pass false for a scene that never comes to rest.
    void ExpectWorkWasSaved(bool someFramesIdle) {
        const Vector2Int size = Renderer::ScreenSize();
        ASSERT_GT(frames_, 0);
        // Damage tracking drew much less than every frame whole, and some frames not at all.
        EXPECT_LT(drawn_, int64_t(frames_) * size.x * size.y / 2);
        if (someFramesIdle) {
            EXPECT_GT(idle_, 0);
        }
    }

    ScriptedInput input;
    // The tracked frame's pixels; a member, so its storage is reused from frame to frame.
    std::vector<Color32> incremental_;
    std::string step_ = "start";
    // Frames checked so far, and those in which the renderer reported no change to the screen.
    int frames_ = 0, idle_ = 0;
    // Sum of the damaged pixels of the tracked frames; the comparison redraws are not counted.
    int64_t drawn_ = 0;
};

TEST_F(IncrementalRedrawTest, PaintDemoPeelPickPourAndGoHome) {
    step_ = "loading";
    SceneManager::LoadScene(Tivolanti::Scenes::PaintDemoSceneName);
    StepSeconds(0.4f);
    step_ = "idle";
    input.Step(5);
    step_ = "peel";
    // Each tap is followed by a few frames, so the change it starts is compared while under way
    // and not just at its end.
    input.Tap(ScreenOfDrawing({0.5f, 0.5f}));
    input.Step(3);
    input.Tap(ScreenOfDrawing({0.2f, 0.8f}));
    input.Step(3);
    step_ = "pick red";
    input.Tap(ScreenOfUI("Pens/Red"));
    input.Step(2);
    // Proves that the tap reached the pen. Without it a missed tap would leave the pour steps
    // comparing pictures in which little happens.
    EXPECT_TRUE(SceneObject::Find("Red")->GetComponent<UI::Toggle>()->isOn);
    step_ = "pour across";
    input.Drag({ScreenOfDrawing({0.05f, 0.5f}), ScreenOfDrawing({0.95f, 0.55f})}, 40);
    input.Step(3);
    step_ = "pick blue, pour a loop";
    input.Tap(ScreenOfUI("Pens/Blue"));
    // A closed loop crosses rows and columns and returns to its start, so damage appears in
    // changing directions and over sand already poured.
    input.Drag({ScreenOfDrawing({0.3f, 0.3f}), ScreenOfDrawing({0.7f, 0.3f}), ScreenOfDrawing({0.7f, 0.7f}),
                ScreenOfDrawing({0.3f, 0.7f}), ScreenOfDrawing({0.3f, 0.3f})},
               50);
    step_ = "hold still while pouring";
    // The pointer stays down without moving, so whatever changes in these 20 frames comes from the
    // scene and not from pointer motion.
    input.Press(ScreenOfDrawing({0.5f, 0.45f}));
    input.Step(20);
    input.Release();
    input.Step(5);
    // Asked before going home, so the change of scene does not enter the totals. Check still
    // compares the frames that follow.
    ExpectWorkWasSaved(true);
    step_ = "home";
    input.Tap(ScreenOfUI("Home"));
    input.Step(5);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), Tivolanti::Scenes::DemoSceneName);
}

TEST_F(IncrementalRedrawTest, DemoButtonsParticlesScrollingAndPainting) {
    step_ = "loading";
    SceneManager::LoadScene(Tivolanti::Scenes::DemoSceneName);
    input.Step(30);
    // Sets the step name before the tap, because input.Tap itself may run frames whose failures
    // need the right label. The position is looked up at the moment of the tap, so it holds after
    // earlier steps have moved things.
    auto tap = [&](const char* what, const std::string& path, int frames) {
        step_ = what;
        input.Tap(ScreenOfUI(path));
        input.Step(frames);
    };
    tap("sand rain off", "Controls/Sand Rain", 20);
    tap("a sand burst", "Controls/Sand", 40);
    tap("bounce", "Controls/Bounce", 40);
    tap("sound", "Controls/Play Sound", 10);
    tap("pick a drawing", "Drawings/Viewport/Content/fruit_apple", 20);
    step_ = "everything settles";
    // A long wait lets the burst and the bounce run out, so the frames in which moving things
    // vanish are compared as well.
    input.Step(300);
    tap("sand rain on", "Controls/Sand Rain", 20);
    step_ = "scroll the drawings";
    const Vector2 list = ScreenOfUI("Drawings/Viewport");
    // Starts 60 pixels to one side of the list's centre and ends 60 to the other, a drag of 120
    // pixels inside the viewport; the 40 frames after it cover the list's movement once released.
    input.Drag({list + Vector2(0, -60), list + Vector2(0, 60)}, 15);
    input.Step(40);
    // The card sways and two buttons breathe for ever: no frame is idle here.
    ExpectWorkWasSaved(false);
    tap("paint it", "Paint", 2);
    // Stops here if the painting scene did not open; otherwise the drawing points below would fall
    // back to (0, 0) and the pour would test nothing.
    ASSERT_NE(SceneObject::Find("Sand"), nullptr);
    StepSeconds(0.4f);
    step_ = "pour on the picked drawing";
    input.Tap(ScreenOfUI("Pens/Red"));
    input.Drag({ScreenOfDrawing({0.1f, 0.5f}), ScreenOfDrawing({0.9f, 0.5f})}, 30);
    input.Step(5);
}

// The drawing screen's moving pieces: the film lifting off, the grains under
// the pen, the glitter while a finger is down, the sweep of the loose sand.
TEST_F(IncrementalRedrawTest, DrawingScenePeelPourWipeAndRest) {
    Tivolanti::Scenes::RegisterDrawingScene();
    // These names are registered with builders that add nothing, so they exist for the drawing
    // scene without bringing in the real screens.
    for (const char* name : {"MainMenu", "DrawingSelection", "SharingHub"})
        SceneManager::RegisterScene(name, [](Scene&) {});
    step_ = "loading";
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    // One step lets the scene come into being; before it the search for wheels below could find
    // none to hold still.
    Step();
    // The wheels' own idle turn lasts 45 s; the rest checked here is the drawing's.
    for (auto* wheel : SceneObject::FindObjectsOfType<Tivolanti::Scenes::DrawingWheel>())
        wheel->autoRotationDelay = 1e6f;
    // Restored after 0.1 s; the wheels fan out after 1 s.
    StepSeconds(1.5f);
    // The pens and the undo button are found by name and projected through the camera from their
    // world position, unlike the canvas objects that ScreenOfUI handles.
    auto object = [](const char* name) {
        SceneObject* o = SceneObject::Find(name);
        EXPECT_NE(o, nullptr) << name;
        const Vector3 s = o ? Camera::main()->WorldToScreenPoint(o->transform().position()) : Vector3(0);
        return Vector2(s.x, s.y);
    };
    auto* root = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingRootController>();
    auto* peel = SceneObject::FindObjectOfType<PeeledRegionAnimator>();
    // Both pointers are followed below without further checks.
    ASSERT_TRUE(root && peel);
    step_ = "peel two regions";
    input.Tap(ScreenOfDrawing({0.5f, 0.5f}));
    EXPECT_TRUE(peel->IsPlaying());
    // The second tap comes just 8 frames after the first, so its peel starts soon after the other
    // began.
    input.Step(8);
    input.Tap(ScreenOfDrawing({0.25f, 0.7f}));
    input.Step(20);
    step_ = "pick red and pour over paper and film";
    input.Tap(object("Red"));
    // The last argument keeps the finger down after the drag, so the particle count below is taken
    // while sand is still being poured.
    input.Drag({ScreenOfDrawing({0.1f, 0.5f}), ScreenOfDrawing({0.9f, 0.55f})}, 40, false);
    EXPECT_GT(root->sandParticles->Particles()->particleCount(), 0);
    input.Release();
    input.Step(10);
    EXPECT_TRUE(root->ThereIsSand());
    step_ = "undo sweeps the loose sand";
    input.Tap(object("Undo"));
    // Checked straight after the tap: the sweep has to be running for the next 40 frames to show
    // it.
    EXPECT_TRUE(root->WipingDirtySand());
    input.Step(40);
    step_ = "rest";
    // 240 quiet frames give the idle counter something to count, which the last check demands.
    input.Step(240);
    ExpectWorkWasSaved(true);
}

// The program's own way: a headless run that pours and then sits idle
// writes the same pictures as one that draws every frame whole.
TEST(IncrementalRedrawRunTest, ScreenshotsEqualThoseOfWholeRedraws) {
    TestSupport::TempDir dir;
    const std::string script = (dir.Path() / "pour.script").string();
    // The script pours from frame 45 over 40 frames and takes the middle picture at frame 100. The
    // run ends at 140, which leaves about 40 frames without input before the last picture.
    const std::string lines =
        "at 20 tap 550 220\nat 40 tap 1181 168\nat 45 drag 150 160 950 160 40\nat 100 screenshot " +
        (dir.Path() / "mid.png").string() + "\n";
    ASSERT_TRUE(File::WriteAllBytes(script, std::vector<uint8_t>(lines.begin(), lines.end())));
    const char* content = std::getenv("TIVOLANTI_CONTENT_DIR");
    // Makes one complete run and returns the last and the middle picture as file bytes. Both runs
    // get the same script and folders; they differ in --full-redraw and in the name of the last
    // picture.
    auto run = [&](bool whole) {
        const std::string name = whole ? "whole" : "tracked";
        std::vector<std::string> args = {"--headless",
                                         "--scene",
                                         "PaintDemo",
                                         "--frames",
                                         "140",
                                         "--input-script",
                                         script,
                                         "--screenshot",
                                         (dir.Path() / (name + ".png")).string(),
                                         "--data-dir",
                                         (dir.Path() / "data").string(),
                                         "--cache-dir",
                                         (dir.Path() / "cache").string(),
                                         "--content-dir",
                                         content ? content : TIVOLANTI_DEFAULT_CONTENT_DIR};
        if (whole) args.push_back("--full-redraw");
        std::string error;
        auto options = Application::ParseCommandLine(args, &error);
        EXPECT_TRUE(options) << error;
        // A lambda that returns a value cannot use fatal assertions, so a bad command line is
        // recorded above and leaves with two empty pictures.
        if (!options) return std::make_pair(std::vector<uint8_t>{}, std::vector<uint8_t>{});
        EXPECT_EQ(options->fullRedraw, whole);
        {
            // The inner scope destroys the application before its pictures are read and before the
            // second run builds another.
            Application app(*options);
            EXPECT_TRUE(app.Boot(
                [] {
                    Tivolanti::Scenes::RegisterDemoScene();
                    Tivolanti::Scenes::RegisterPaintDemoScene();
                },
                Tivolanti::Scenes::DemoSceneName));
            // Confirms that the option reached the renderer; if it did not, two runs of the same
            // kind would agree and prove nothing.
            EXPECT_EQ(Renderer::FullRedraw(), whole);
            EXPECT_EQ(app.Run(), 0);
        }
        auto last = File::ReadAllBytes((dir.Path() / (name + ".png")).string(), File::MaxPictureBytes);
        // Both runs write mid.png under one name, so it has to be read here, before the next run
        // replaces it.
        auto mid = File::ReadAllBytes((dir.Path() / "mid.png").string(), File::MaxPictureBytes);
        EXPECT_TRUE(last && mid);
        return std::make_pair(last ? *last : std::vector<uint8_t>{}, mid ? *mid : std::vector<uint8_t>{});
    };
    const auto tracked = run(false);
    const auto whole = run(true);
    // The second run leaves the static flag on, which would turn later tests into whole redraws.
    Renderer::SetFullRedraw(false);
    // Two missing pictures would compare as equal, so an empty one ends the test first.
    ASSERT_FALSE(tracked.first.empty());
    EXPECT_TRUE(tracked.first == whole.first) << "the last frame, after 40 idle frames";
    EXPECT_TRUE(tracked.second == whole.second) << "a picture taken right after the pour";
}

}  // namespace
