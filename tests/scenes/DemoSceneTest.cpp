/*
 * Drives the demo scene with scripted taps, drags and keys, then checks what the controller, the
 * mixer, the scene manager and rendered pixels report. The first test enters through the
 * application's command line and reads a screenshot. The scene tests share a fixture that loads
 * the demo at 800 x 500 and keeps a pointer to its controller. They turn paths under the Canvas
 * into screen points, tap there and step frames before looking at the result. Loading a scene
 * replaces the controller, so it has to be looked up again before its next use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "painting/PaintTestSupport.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/HeadlessAudioOutput.h"
#include "platform/backend/Application.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DemoScene.h"
#include "scenes/PaintDemoScene.h"
#include "support/EngineFixture.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using Tivolanti::Scenes::DemoController;

namespace {

std::string RealContent() {
    // The environment variable wins over the directory fixed at build time. A variable that is set
    // but empty still counts as set, because only a null pointer selects the default.
    const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR");
    return dir ? dir : TIVOLANTI_DEFAULT_CONTENT_DIR;
}

// The real program's way in: the command line, the engine, the first scene, 60 frames.
TEST(DemoSceneRunTest, RunsSixtyFramesHeadlessWithoutWarnings) {
    TestSupport::TempDir dir;
    std::vector<std::string> lines;
    auto previous = SetLogSink([&](LogLevel level, const std::string& line) {
        // Everything but Info is collected, so warnings and errors alike fail the check after the
        // run.
        if (level != LogLevel::Info) lines.push_back(line);
    });
    const std::string shot = (dir.Path() / "demo.png").string();
    {
        std::string error;
        auto options = Application::ParseCommandLine(
            {"--headless", "--frames", "60", "--screenshot", shot, "--data-dir", (dir.Path() / "data").string(),
             "--cache-dir", (dir.Path() / "cache").string(), "--content-dir", RealContent()},
            &error);
        ASSERT_TRUE(options) << error;
        Application app(*options);
        ASSERT_TRUE(app.Boot(Tivolanti::Scenes::RegisterDemoScene, Tivolanti::Scenes::DemoSceneName));
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.summary().frames, 60);
    }
    // The application was destroyed at the end of the block above, so whatever it logged while
    // shutting down has been collected too before the former sink returns.
    SetLogSink(std::move(previous));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(lines.empty()) << lines.front();

    auto bytes = File::ReadAllBytes(shot, Platform::File::MaxPictureBytes);
    ASSERT_TRUE(bytes);
    auto png = DecodeImage(*bytes);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1280);
    EXPECT_EQ(png->height, 800);
    // Rows follow one another at the expected width of 1280: pixel (450, 40) is element 40 * 1280
    // + 450 = 51650.
    auto at = [&](int x, int y) { return png->pixels[size_t(y) * 1280 + x]; };
    // The title card sits on the sky at the top, the desert at the bottom.
    const Color32 title = at(450, 40);
    // The darkest of the three channels has to pass 225, so the colour is near white and not just
    // strong in one channel.
    EXPECT_GT(std::min({title.r, title.g, title.b}), 225);
    // Mostly (sand grains fly by) sky between the cards and desert under the status line.
    auto share = [&](int x0, int y0, auto test) {
        int n = 0;
        for (int y = y0; y < y0 + 10; ++y)
            for (int x = x0; x < x0 + 10; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(share(432, 300, [](Color32 c) { return c.b > c.r + 30; }), 80);
    // The block covers rows 788 to 797, which still lie inside the 800 rows of the picture.
    EXPECT_GT(share(635, 788, [](Color32 c) { return c.r > c.b + 60; }), 80);
}

class DemoSceneTest : public TestSupport::EngineTest {
protected:
    DemoSceneTest() : input(engine()) {
        UseRealContent();
        // The sound settings and the chosen drawing are reset here and again in the destructor, so
        // that nothing carries over from one test to the next.
        AudioSettings::Reset();
        Renderer::Install(engine());
        Renderer::SetScreenSize(800, 500);  // the layout scales; a smaller frame renders faster
        Tivolanti::Scenes::ChoosePaintDemoDrawing("");
        Tivolanti::Scenes::RegisterDemoScene();
        // The painting scene is registered as well because the paint button and a tap on the card
        // lead there from the demo.
        Tivolanti::Scenes::RegisterPaintDemoScene();
        SceneManager::LoadScene(Tivolanti::Scenes::DemoSceneName);
        Step();
        controller = SceneObject::FindObjectOfType<DemoController>();
    }
    ~DemoSceneTest() override {
        AudioSettings::Reset();
        Tivolanti::Scenes::ChoosePaintDemoDrawing("");
    }

    // Centre of a user-interface object in screen pixels.
    static Vector2 Centre(const std::string& path) {
        SceneObject* canvas = SceneObject::Find("Canvas");
        SceneObject* o = canvas ? canvas->FindChild(path) : nullptr;
        EXPECT_NE(o, nullptr) << path;
        // The missing object is already recorded as a failure; the origin just lets the caller
        // carry on without a null pointer.
        if (!o) return {0, 0};
        Vector3 corners[4];
        o->rectTransform()->GetWorldCorners(corners);
        // Corners 0 and 2 are opposite each other, so their average is the centre: (100, 50) and
        // (300, 150) give (200, 100).
        return Vector2(corners[0] + corners[2]) * 0.5f;
    }
    void Tap(const std::string& path) {
        input.Tap(Centre(path));
        // One more frame after the tap gives the scene time to act on it before the caller reads
        // the result.
        input.Step();
    }

    static std::string ActiveScene() { return SceneManager::GetActiveScene()->Name(); }
    // A button that exists but is switched off, itself or through a parent, counts as not shown.
    static bool PaintButtonShown() {
        SceneObject* b = SceneObject::Find("Canvas")->FindChild("Paint");
        return b && b->ActiveInHierarchy();
    }
    // The screen bounds of the card's paper (3.0 x 4.1 before its fit to the drawing), as it sways.
    static Rect PaperOnScreen() {
        const Transform& paper = SceneObject::Find("Paper")->transform();
        // The bounds start inside out, so the first corner sets both of them. As the paper sways
        // it can be tilted, which is why four corners are projected and the upright box around
        // them is taken.
        Vector2 lo(1e9f), hi(-1e9f);
        for (const Vector3 corner :
             {Vector3(-1.5f, -2.05f, 0), Vector3(1.5f, -2.05f, 0), Vector3(-1.5f, 2.05f, 0), Vector3(1.5f, 2.05f, 0)}) {
            const Vector3 s = Camera::main()->WorldToScreenPoint(paper.TransformPoint(corner));
            lo = glm::min(lo, Vector2(s)), hi = glm::max(hi, Vector2(s));
        }
        return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
    // Centre of the card's paper on screen.
    static Vector2 CardCentre() {
        const Vector3 s = Camera::main()->WorldToScreenPoint(SceneObject::Find("Paper")->transform().position());
        return {s.x, s.y};
    }

    ScriptedInput input;
    DemoController* controller = nullptr;
};

TEST_F(DemoSceneTest, ThePinkButtonPlaysASound) {
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->sound);
    Tap("Controls/Play Sound");
    EXPECT_EQ(controller->SoundsPlayed(), 1);
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 1);
    EXPECT_GT(AudioSettings::Silent()->LastPeak(), 0.1f);
    EXPECT_NE(controller->status->text.find("Bloop"), std::string::npos);
    // Seconds become frames at 60 a second, rounded up, with one frame to spare: a sound of 0.31 s
    // waits 19 + 1 = 20 frames.
    StepFrames(int(std::ceil(controller->sound->length() * 60)) + 1);
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0) << "the sound ends";
}

TEST_F(DemoSceneTest, TheToggleStopsAndStartsTheSandRain) {
    // The count is asserted first because the loops below would pass without checking anything if
    // the list were empty.
    ASSERT_EQ(controller->sandRain.size(), 3u);
    for (auto& p : controller->sandRain) EXPECT_TRUE(p->IsEmitting());
    Tap("Controls/Sand Rain");
    for (auto& p : controller->sandRain) EXPECT_FALSE(p->IsEmitting());
    Tap("Controls/Sand Rain");
    for (auto& p : controller->sandRain) EXPECT_TRUE(p->IsEmitting());
}

TEST_F(DemoSceneTest, SandAndBounceButtons) {
    Tap("Controls/Sand");
    int grains = 0;
    for (auto& p : controller->bursts) grains += p->particleCount();
    // The grains are summed over the bursts, 40 for each of three, and counted right after the
    // tap, before they can die out.
    EXPECT_EQ(grains, 3 * 40);
    auto mascotY = [] { return SceneObject::Find("Mascot")->rectTransform()->anchoredPosition().y; };
    StepFrames(75);  // the drop at the start has landed
    // The resting height is taken only once the opening drop is over. Measured earlier, it would
    // be a point on the way down and the last check would compare against that.
    const float rest = mascotY();
    Tap("Controls/Bounce");
    EXPECT_GT(mascotY(), rest + 100) << "the mascot starts its drop from above";
    StepFrames(75);
    EXPECT_FLOAT_EQ(mascotY(), rest);
}

TEST_F(DemoSceneTest, PickingADrawingPutsItOnTheCard) {
    SceneObject* content = SceneObject::Find("Canvas")->FindChild("Drawings/Viewport/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_GE(content->ChildCount(), 9u);
    // The entry's object name doubles as the drawing's prefix, so the expected texture path can be
    // built from it without fixing which drawing comes second.
    const std::string second = content->Child(1)->Name();
    Tap("Drawings/Viewport/Content/" + second);
    Texture2D* expected = Resources::Load<Texture2D>("Textures/Drawings/" + second + "_bol");
    ASSERT_NE(expected, nullptr);
    // Textures are compared by pointer, so this relies on Resources::Load handing out the same
    // object for the same path.
    EXPECT_EQ(controller->cardMaterial->mainTexture(), expected);
}

TEST_F(DemoSceneTest, TheDrawingsScrollAndEscapeQuits) {
    auto* scroll = SceneObject::FindObjectOfType<UI::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    const float top = scroll->content->anchoredPosition().y;
    const Vector2 c = Centre("Drawings/Viewport");
    // The finger moves up 300 screen pixels in 20 steps, and 30 more frames let the list come to
    // rest. The content's position is in layout units that scale with the screen, so the check
    // asks for more than 100 and not for an exact distance.
    input.Drag({c + Vector2(0, -150), c + Vector2(0, 150)}, 20);
    input.Step(30);
    EXPECT_GT(scroll->content->anchoredPosition().y, top + 100);
    // Checked before the key is pressed, so that the request seen afterwards can be put down to
    // Escape and not to the drag.
    EXPECT_FALSE(engine().QuitRequested());
    input.PressKey(KeyCode::Escape);
    EXPECT_TRUE(engine().QuitRequested());
}

// Every button and toggle lies on the screen at every common size, with the
// scene built at that size and with a running scene resized to it; and the
// buttons still answer where they now are.
TEST_F(DemoSceneTest, EveryButtonStaysOnScreenAtEverySize) {
    HeadlessBackend backend({800, 500}, 1.0f / 60.0f);
    Tap("Drawings/Viewport/Content/fruit_apple");  // brings the paint button
    ASSERT_TRUE(PaintButtonShown());
    int grains = 0;
    std::vector<Vector2Int> sizes(std::begin(TestSupport::CommonScreenSizes), std::end(TestSupport::CommonScreenSizes));
    // And from one upright shape to another: a tablet, then a phone.
    for (const Vector2Int upright : {Vector2Int(600, 800), Vector2Int(800, 1280), Vector2Int(450, 900)})
        sizes.push_back(upright);
    // The sizes follow one another on the same running scene, so each layout has to recover from
    // the one before it and not only from a fresh start.
    for (const Vector2Int size : sizes) {
        SCOPED_TRACE("resized to " + std::to_string(size.x) + "x" + std::to_string(size.y));
        backend.Resize(size);
        input.Step(2);
        EXPECT_GE(TestSupport::CountButtons(), 5 + 9) << "the controls, the paint button and the visible entries";
        const auto outside = TestSupport::ButtonsOutsideScreen();
        EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);
        // The card of the world shows between the cards of the interface, clear
        // of them, and a tap on it reaches it.
        const Rect paper = PaperOnScreen();
        for (const char* panel : {"Title", "Languages", "Controls", "Drawings", "Status", "Paint"}) {
            const Rect r = TestSupport::ScreenRectOf(*TestSupport::FindUI(std::string("Canvas/") + panel));
            // Two boxes are apart when they are separated along at least one axis. Two pixels of
            // overlap are forgiven: paper ending at x = 402 is clear of a panel starting at 400,
            // paper ending at 403 is not.
            const bool apart = paper.xMax() <= r.xMin() + 2 || r.xMax() <= paper.xMin() + 2 ||
                               paper.yMax() <= r.yMin() + 2 || r.yMax() <= paper.yMin() + 2;
            EXPECT_TRUE(apart) << "the card lies under " << panel;
        }
        // The limit grows with the screen: at a height of 500 the paper has to be taller than 75
        // pixels.
        EXPECT_GT(paper.height, 0.15f * float(size.y)) << "and is large enough to see";
        const Vector2 card = CardCentre();
        EXPECT_TRUE(card.x > 0 && card.y > 0 && card.x < float(size.x) && card.y < float(size.y));
        std::vector<UI::RaycastResult> hits;
        UI::EventSystem::current()->RaycastAll(card, hits);
        ASSERT_FALSE(hits.empty());
        // The first hit is the one that gets the tap, so a panel or an unseen graphic lying over
        // the paper would show up here by its own name.
        EXPECT_EQ(hits.front().sceneObject->Name(), "Paper");
        Tap("Controls/Sand");
        int now = 0;
        for (auto& p : controller->bursts) now += p->particleCount();
        // Grains of an earlier tap may still be alive, so the total has to rise above the last
        // one; leftovers alone cannot pass for an answer.
        EXPECT_GT(now, grains) << "the sand button answers";
        grains = now;
    }
    for (const Vector2Int size : TestSupport::CommonScreenSizes) {
        SCOPED_TRACE("built at " + std::to_string(size.x) + "x" + std::to_string(size.y));
        backend.Resize(size);
        SceneManager::LoadScene(Tivolanti::Scenes::DemoSceneName);
        Step();
        // The load replaced the scene, and the old pointer went with it.
        controller = SceneObject::FindObjectOfType<DemoController>();
        // Picking a drawing brings up the paint button, so that it is among the buttons whose
        // place is checked.
        Tap("Drawings/Viewport/Content/fruit_apple");
        EXPECT_TRUE(PaintButtonShown());
        const auto outside = TestSupport::ButtonsOutsideScreen();
        EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);
    }
}

TEST(DemoSoundTest, TheMadeUpSoundIsShortSoftAndClickFree) {
    Engine engine;
    AudioClip* clip = Tivolanti::Scenes::MakeBloopClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 0.1f);
    EXPECT_LT(clip->length(), 0.6f);
    std::vector<float> s(size_t(clip->samples()));
    clip->GetData(s, 0);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.9f) << "headroom for a second sound";
    // A wave that starts or ends far from zero jumps from or to silence, and that jump is heard as
    // a click.
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    EXPECT_LT(std::fabs(s.back()), 0.01f);
}

// On the card, each drawing keeps its proportions, turned to its own shape.
TEST_F(DemoSceneTest, PickedDrawingsFitTheCardAndBringThePaintButton) {
    EXPECT_FALSE(PaintButtonShown()) << "nothing picked yet";
    input.Tap(CardCentre());
    input.Step();
    EXPECT_EQ(ActiveScene(), Tivolanti::Scenes::DemoSceneName) << "a tap on the card before a pick stays";
    for (const char* prefix : {"fruit_apple", "sweets_cake"}) {
        SCOPED_TRACE(prefix);
        Tap(std::string("Drawings/Viewport/Content/") + prefix);
        EXPECT_EQ(controller->PickedDrawing(), prefix);
        EXPECT_TRUE(PaintButtonShown());
        const Texture* t = controller->cardMaterial->mainTexture();
        const Vector3 drawing = controller->cardDrawing->localScale(), paper = controller->cardPaper->localScale();
        // The quads are 2.6 x 3.7 and 3.0 x 4.1 unscaled.
        const float w = 2.6f * drawing.x, h = 3.7f * drawing.y;
        EXPECT_NEAR(w / h, float(t->width()) / float(t->height()), 0.01f);
        // The longer side fills 3.7 and the other follows from the proportions. A square drawing
        // would be 3.7 x 3.7, a scale of about 1.42 across and 1 upwards.
        EXPECT_NEAR(std::max(w, h), 3.7f, 0.01f);
        // The paper keeps a border of 0.4 in total, 0.2 on each side, whatever the shape: around a
        // square drawing it would measure 4.1 x 4.1.
        EXPECT_NEAR(3.0f * paper.x - w, 0.4f, 0.01f);
        EXPECT_NEAR(4.1f * paper.y - h, 0.4f, 0.01f);
    }
}

// The whole flow: pick a tall drawing, paint it, peel and pour, go home and
// find it on the card again, open it with a tap on the card, Escape back.
TEST_F(DemoSceneTest, ThePaintButtonOpensThePickedDrawingAndHomeComesBack) {
    Tap("Drawings/Viewport/Content/fruit_apple");
    Tap("Paint");
    input.Step();
    ASSERT_EQ(ActiveScene(), Tivolanti::Scenes::PaintDemoSceneName);
    EXPECT_EQ(Tivolanti::Scenes::PaintDemoDrawing(), "fruit_apple");
    StepSeconds(0.4f);
    auto* processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
    auto* surface = SceneObject::FindObjectOfType<TexturePaintScript>();
    auto* peeled = SceneObject::Find("PeeledRegions")->GetComponent<ImageRegionFiller>();
    ASSERT_TRUE(processor && surface && peeled);
    EXPECT_EQ(processor->Image()->Name(), "fruit_apple");
    EXPECT_EQ(processor->Image()->width(), 720);
    EXPECT_EQ(processor->Image()->height(), 1024);

    Camera* camera = Camera::main();
    // Turns a texture coordinate into a screen point. The bounds are divided by the scale because
    // TransformPoint applies it again; otherwise it would count twice. The local axes run against
    // u and v: (0.5, 0.5) is the local origin, and u = 0 lies half a width along positive x.
    auto screenOf = [&](Vector2 uv) {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 s = camera->WorldToScreenPoint(
            surface->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z}));
        return Vector2(s.x, s.y);
    };
    auto objectOnScreen = [&](const char* name) {
        SceneObject* o = TestSupport::FindUI(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? TestSupport::ScreenCentreOf(*o) : Vector2(0, 0);
    };
    // The middle of the apple is one region and the corner outside it another.
    const Texture2D* mask = peeled->TargetTexture();
    // Reads the mask anew on each call, so it shows the state after the latest tap. The
    // coordinates have to stay below 1: on a mask 1024 wide, 0.5 gives column 512, but 1 would
    // give column 1024, just past the end.
    auto peeledAt = [&](Vector2 uv) {
        return mask->GetPixel32(int(uv.x * mask->width()), int(uv.y * mask->height())).a > 0;
    };
    input.Tap(screenOf({0.5f, 0.5f}));
    EXPECT_TRUE(peeledAt({0.5f, 0.5f}));
    EXPECT_FALSE(peeledAt({0.04f, 0.04f}));

    // Red across the whole width: sand in the apple, none beside it.
    input.Tap(objectOnScreen("Red"));
    // The stroke crosses peeled and unpeeled ground alike, so only the mask can explain sand that
    // stays within the apple.
    input.Drag({screenOf({0.03f, 0.5f}), screenOf({0.97f, 0.5f})}, 60);
    const auto pixels = PaintTest::PixelsOf(surface->PaintTexture());
    // The paint texture is walked as a square; its width serves as the number of rows too.
    const int n = surface->PaintTexture()->width();
    int inside = 0, outside = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (pixels[size_t(y) * size_t(n) + size_t(x)].a > 0) {
                // Half a pixel is added to sample at pixel centres, which also keeps the largest
                // coordinate, (n - 0.5) / n, below 1 as peeledAt needs.
                const Vector2 uv{(x + 0.5f) / n, (y + 0.5f) / n};
                ++(peeledAt(uv) ? inside : outside);
            }
    EXPECT_GT(inside, 5000);
    // The allowance is tied to the sand inside: with 5001 pixels in the apple, fewer than 50 may
    // lie beside it.
    EXPECT_LT(outside, inside / 100) << "sand beside the apple (at most the mask's antialiased edge)";

    input.Tap(objectOnScreen("Home"));
    input.Step();
    ASSERT_EQ(ActiveScene(), Tivolanti::Scenes::DemoSceneName);
    controller = SceneObject::FindObjectOfType<DemoController>();
    EXPECT_EQ(controller->PickedDrawing(), "fruit_apple") << "the card shows the painted drawing again";
    EXPECT_TRUE(PaintButtonShown());

    // A tap on the card is the second way into painting, and it has to open the same drawing as
    // the button did.
    input.Tap(CardCentre());
    input.Step();
    ASSERT_EQ(ActiveScene(), Tivolanti::Scenes::PaintDemoSceneName);
    EXPECT_EQ(SceneObject::FindObjectOfType<ImageRegionProcessor>()->Image()->Name(), "fruit_apple");
    // The same key asks to quit in the demo scene, so both the scene and the quit request are
    // checked after it.
    input.PressKey(KeyCode::Escape);
    input.Step();
    EXPECT_EQ(ActiveScene(), Tivolanti::Scenes::DemoSceneName);
    EXPECT_FALSE(engine().QuitRequested()) << "Escape in painting goes back, it does not quit";
}

}  // namespace
