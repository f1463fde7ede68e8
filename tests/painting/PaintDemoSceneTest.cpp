// The painting scene end to end: taps peel regions, a pen pours across the
// whole drawing, and sand lands only inside the peeled regions; the chosen
// drawing fits beside the buttons; home and Escape go back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "PaintTestSupport.h"
#include "platform/backend/Application.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Toggle.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DemoScene.h"
#include "scenes/PaintDemoScene.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace PaintTest;

namespace {

class PaintDemoSceneTest : public TestSupport::EngineTest {
protected:
    PaintDemoSceneTest() : input(engine()) {
        UseRealContent();
        Tivolanti::Scenes::RegisterPaintDemoScene();
        Load("", 1280, 800);
    }
    ~PaintDemoSceneTest() override { Tivolanti::Scenes::ChoosePaintDemoDrawing(""); }

    void Load(const std::string& drawing, int screenWidth, int screenHeight) {
        Renderer::SetScreenSize(screenWidth, screenHeight);
        Tivolanti::Scenes::ChoosePaintDemoDrawing(drawing);
        SceneManager::LoadScene(Tivolanti::Scenes::PaintDemoSceneName);
        StepSeconds(0.4f);  // starts, hands the pen over, wires the sticky mask
        surface = SceneObject::FindObjectOfType<TexturePaintScript>();
        processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        if (SceneObject* o = SceneObject::Find("PeeledRegions")) peeled = o->GetComponent<ImageRegionFiller>();
        camera = Camera::main();
    }

    // Screen rectangle (x0, y0, x1, y1) of a flat object of that world size at its position.
    Vector4 ScreenBox(const char* name, float width, float depth) const {
        const Vector3 at = SceneObject::Find(name)->transform().position();
        const Vector3 a = camera->WorldToScreenPoint(at - Vector3(width / 2, 0, depth / 2));
        const Vector3 b = camera->WorldToScreenPoint(at + Vector3(width / 2, 0, depth / 2));
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    // Screen point of a texture coordinate of the drawing.
    Vector2 ScreenOf(Vector2 uv) const {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 local{(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z};
        const Vector3 s = camera->WorldToScreenPoint(surface->transform().TransformPoint(local));
        return {s.x, s.y};
    }
    // Centre of a button of the canvas.
    static Vector2 ScreenOfButton(const char* name) {
        SceneObject* o = TestSupport::FindUI(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? TestSupport::ScreenCentreOf(*o) : Vector2(0, 0);
    }
    // Screen rectangle (x0, y0, x1, y1) of a button of the canvas.
    static Vector4 ButtonBox(const char* name) {
        SceneObject* o = TestSupport::FindUI(name);
        EXPECT_NE(o, nullptr) << name;
        const Rect r = o ? TestSupport::ScreenRectOf(*o) : Rect(0, 0, 0, 0);
        return {r.xMin(), r.yMin(), r.xMax(), r.yMax()};
    }

    // The largest regions that do not touch the picture's edge, each with a
    // pixel deep inside it.
    std::map<int, Vector2Int> InnerRegions(int count) {
        const auto labels = processor->PixelRegions();
        const int w = processor->Image()->width(), h = processor->Image()->height();
        std::set<int> outside;
        for (int x = 0; x < w; ++x) outside.insert({labels[size_t(x)], labels[size_t((h - 1) * w + x)]});
        for (int y = 0; y < h; ++y) outside.insert({labels[size_t(y * w)], labels[size_t(y * w + w - 1)]});
        std::vector<std::pair<int, int>> bySize;
        const auto sizes = processor->RegionSizes();
        for (int r = 1; r < int(sizes.size()); ++r)
            if (!outside.count(r) && sizes[size_t(r)] > 0) bySize.push_back({sizes[size_t(r)], r});
        std::sort(bySize.rbegin(), bySize.rend());
        std::map<int, Vector2Int> chosen;
        constexpr int k = 12;
        for (auto [size, region] : bySize) {
            if (int(chosen.size()) == count) break;
            for (int y = k; y < h - k && !chosen.count(region); y += 3)
                for (int x = k; x < w - k; x += 3) {
                    if (labels[size_t(y * w + x)] != region) continue;
                    bool inside = true;
                    for (int dy = -k; dy <= k && inside; dy += 2)
                        for (int dx = -k; dx <= k && inside; dx += 2)
                            inside = labels[size_t((y + dy) * w + x + dx)] == region;
                    if (inside) {
                        chosen[region] = {x, y};
                        break;
                    }
                }
        }
        return chosen;
    }

    // Back and forth over the whole drawing, `rows` strokes.
    void PourRows(const char* pen, float from, float to, int rows) {
        input.Tap(ScreenOfButton(pen));
        for (int i = 0; i < rows; ++i) {
            const float v = from + (to - from) * (rows == 1 ? 0.5f : float(i) / float(rows - 1));
            const bool ltr = i % 2 == 0;
            input.Drag({ScreenOf({ltr ? 0.03f : 0.97f, v}), ScreenOf({ltr ? 0.97f : 0.03f, v})}, 90);
        }
    }

    bool MaskHoldsSandNear(Vector2 uv) const {
        const Texture2D* mask = peeled->TargetTexture();
        const float px = uv.x * mask->width() - 0.5f, py = uv.y * mask->height() - 0.5f;
        const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
        for (int y = y0; y <= y0 + 1; ++y)
            for (int x = x0; x <= x0 + 1; ++x)
                if (x >= 0 && y >= 0 && x < mask->width() && y < mask->height() && mask->GetPixel32(x, y).a > 0)
                    return true;
        return false;
    }

    // The drawing lies on the screen, clear of the home button and every pen
    // (beside or under the button; left of the pens' column or above their
    // row), and as large as that space allows.
    void ExpectDrawingClearOfTheButtons(float screenWidth, float screenHeight) const {
        const Vector3 size = surface->myBoundsSize;
        const Vector4 drawing = ScreenBox("Sand", size.x, size.z);
        EXPECT_GE(drawing.x, 0);
        EXPECT_GE(drawing.y, 0);
        EXPECT_LE(drawing.z, screenWidth);
        EXPECT_LE(drawing.w, screenHeight);
        for (const char* button : {"Home", "None", "Red", "Orange", "Yellow", "Green", "Turquoise", "Blue", "Pink"}) {
            const Vector4 b = ButtonBox(button);
            const bool apart = drawing.z <= b.x || b.z <= drawing.x || drawing.w <= b.y || b.w <= drawing.y;
            EXPECT_TRUE(apart) << "the drawing covers " << button;
        }
        const float share = std::max((drawing.z - drawing.x) / screenWidth, (drawing.w - drawing.y) / screenHeight);
        EXPECT_GT(share, 0.7f) << "as large as the space allows";
    }

    ScriptedInput input;
    TexturePaintScript* surface = nullptr;
    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* peeled = nullptr;
    Camera* camera = nullptr;
};

TEST_F(PaintDemoSceneTest, SandLandsOnlyInsidePeeledRegions) {
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(peeled, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(surface->impulseLocationTexMat->GetTexture("stickyMask"), peeled->TargetTexture());
    ASSERT_EQ(surface->dynamicInputArrayLength, 1) << "the pen is handed over";

    // Peel three regions with the peeler (selected at start).
    const auto regions = InnerRegions(5);
    ASSERT_EQ(regions.size(), 5u);
    const int imageWidth = processor->Image()->width(), imageHeight = processor->Image()->height();
    for (auto [region, pixel] : regions)
        input.Tap(ScreenOf({(pixel.x + 0.5f) / imageWidth, (pixel.y + 0.5f) / imageHeight}));
    for (auto [region, pixel] : regions) EXPECT_TRUE(peeled->IsRegionFilled(region)) << region;

    int stamps = 0;
    surface->WillUpdateColorActor.Add([&](TexturePaintScript*) { ++stamps; });
    PourRows("Red", 0.62f, 0.86f, 7);
    PourRows("Yellow", 0.34f, 0.56f, 6);
    PourRows("Blue", 0.08f, 0.3f, 6);
    PourRows("Turquoise", 0.7f, 0.75f, 2);
    EXPECT_GT(stamps, 600);

    // Every grain of sand sits on the all-peeled mask; each peeled region got plenty.
    const Texture* target = surface->PaintTexture();
    const auto pixels = PixelsOf(target);
    const auto labels = processor->PixelRegions();
    std::map<int, int> sandByRegion;
    int painted = 0;
    for (int y = 0; y < target->height(); ++y)
        for (int x = 0; x < target->width(); ++x) {
            if (pixels[size_t(y) * size_t(target->width()) + size_t(x)].a == 0) continue;
            ++painted;
            const Vector2 uv{(x + 0.5f) / target->width(), (y + 0.5f) / target->height()};
            ASSERT_TRUE(MaskHoldsSandNear(uv)) << "sand outside the peeled regions at " << x << "," << y;
            const int mx = std::min(imageWidth - 1, int(uv.x * imageWidth));
            const int my = std::min(imageHeight - 1, int(uv.y * imageHeight));
            ++sandByRegion[labels[size_t(my * imageWidth + mx)]];
        }
    EXPECT_GT(painted, 20000);
    for (auto [region, pixel] : regions) EXPECT_GT(sandByRegion[region], 2000) << "region " << region;

    // On screen: red and blue sand inside, clean film outside.
    Renderer::RenderFrame();
    const RenderTexture& screen = Renderer::ScreenTarget();
    auto screenAt = [&](Vector2 p) { return screen.Pixels()[size_t(int(p.y)) * size_t(screen.width()) + size_t(p.x)]; };
    int coloured = 0, film = 0;
    for (int y = 0; y < imageHeight; y += 7)
        for (int x = 0; x < imageWidth; x += 7) {
            const int region = labels[size_t(y * imageWidth + x)];
            if (region == 0) continue;
            const Vector2 uv{(x + 0.5f) / imageWidth, (y + 0.5f) / imageHeight};
            const Color32 c = screenAt(ScreenOf(uv));
            const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
            if (regions.count(region))
                coloured += spread > 90;
            else {
                EXPECT_LT(spread, 30) << "unpeeled pixel " << x << "," << y << " shows sand";
                ++film;
            }
        }
    EXPECT_GT(coloured, 300);
    EXPECT_GT(film, 1000);

    const char* out = std::getenv("TIVOLANTI_PAINT_DEMO_SCREENSHOT");
    EXPECT_TRUE(Application::WriteScreenshot(out ? out : (root_.Path() / "paint-demo.png").string()));
}

// Each drawing keeps its proportions, fills its area one way, and stays
// clear of the home button and the pens, on wide and on tall screens.
TEST_F(PaintDemoSceneTest, TheChosenDrawingFitsBesideTheButtons) {
    const struct {
        const char* chosen;
        const char* shown;
        int width, height, screenWidth, screenHeight;
    } cases[] = {
        {"", "vehicles_car", 1024, 720, 1280, 800},
        {"fruit_apple", "fruit_apple", 720, 1024, 1280, 800},
        {"sweets_cake", "sweets_cake", 1024, 720, 1280, 800},
        {"fruit_apple", "fruit_apple", 720, 1024, 720, 1024},
        {"vehicles_bus", "vehicles_bus", 1024, 720, 720, 1024},
        {"vehicles_bus", "vehicles_bus", 1024, 720, 600, 800},
        {"fruit_apple", "fruit_apple", 720, 1024, 800, 600},
        {"fruit_apple", "fruit_apple", 720, 1024, 2560, 1440},
        {"vehicles_bus", "vehicles_bus", 1024, 720, 800, 1280},
        {"vehicles_bus", "vehicles_bus", 1024, 720, 450, 900},
        {"no_such_drawing", "vehicles_car", 1024, 720, 1280, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " on " + std::to_string(c.screenWidth) + "x" +
                     std::to_string(c.screenHeight));
        Load(c.chosen, c.screenWidth, c.screenHeight);
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(processor->Image()->Name(), c.shown);
        EXPECT_EQ(processor->Image()->width(), c.width);
        EXPECT_EQ(processor->Image()->height(), c.height);

        const Vector3 size = surface->myBoundsSize;
        EXPECT_NEAR(size.x / size.z, float(c.width) / float(c.height), 0.01f) << "the drawing is not stretched";
        ExpectDrawingClearOfTheButtons(float(c.screenWidth), float(c.screenHeight));
    }
    EXPECT_TRUE(log_.Contains("no_such_drawing"));
}

// A running painting screen resized through every common window size (a
// rotated tablet, a window dragged smaller and larger): every button stays on
// screen and works, the drawing moves beside them, and a tap still lands on
// the region under it.
TEST_F(PaintDemoSceneTest, EveryButtonStaysOnScreenAndWorksWhenTheWindowChanges) {
    HeadlessBackend backend({1280, 800}, 1.0f / 60.0f);
    const auto regions = InnerRegions(1);
    ASSERT_EQ(regions.size(), 1u);
    const int imageWidth = processor->Image()->width(), imageHeight = processor->Image()->height();
    const char* pens[] = {"Red", "Blue", "Pink", "Yellow"};
    int turn = 0;
    for (const Vector2Int size : TestSupport::CommonScreenSizes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        backend.Resize(size);
        input.Step(2);
        ASSERT_EQ(Renderer::ScreenSize(), size);
        EXPECT_EQ(TestSupport::CountButtons(), 9) << "home and eight pens";
        const auto outside = TestSupport::ButtonsOutsideScreen();
        EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);
        ExpectDrawingClearOfTheButtons(float(size.x), float(size.y));

        const char* pen = pens[turn++ % 4];
        input.Tap(ScreenOfButton(pen));
        EXPECT_TRUE(TestSupport::FindUI(pen)->GetComponent<UI::Toggle>()->isOn) << pen;
        EXPECT_FALSE(TestSupport::FindUI("None")->GetComponent<UI::Toggle>()->isOn);
    }
    // A phone held upright (the pens in two rows), then the peeler, and a tap
    // on a region peels that region.
    backend.Resize({450, 900});
    input.Step(2);
    const auto outside = TestSupport::ButtonsOutsideScreen();
    EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);
    ExpectDrawingClearOfTheButtons(450, 900);
    input.Tap(ScreenOfButton("None"));
    const auto [region, pixel] = *regions.begin();
    EXPECT_FALSE(peeled->IsRegionFilled(region));
    input.Tap(ScreenOf({(pixel.x + 0.5f) / imageWidth, (pixel.y + 0.5f) / imageHeight}));
    EXPECT_TRUE(peeled->IsRegionFilled(region));
}

// The home button and Escape lead back to the demo scene; a program without
// the demo scene ends instead.
TEST_F(PaintDemoSceneTest, HomeAndEscapeGoBack) {
    Tivolanti::Scenes::RegisterDemoScene();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "home button");
        Load("fruit_apple", 1280, 800);
        ASSERT_EQ(SceneManager::GetActiveScene()->Name(), Tivolanti::Scenes::PaintDemoSceneName);
        if (escape)
            input.PressKey(KeyCode::Escape);
        else
            input.Tap(ScreenOfButton("Home"));
        input.Step(2);
        EXPECT_EQ(SceneManager::GetActiveScene()->Name(), Tivolanti::Scenes::DemoSceneName);
    }
}

TEST_F(PaintDemoSceneTest, WithoutTheDemoSceneEscapeEnds) {
    input.PressKey(KeyCode::Escape);
    EXPECT_TRUE(engine().QuitRequested());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), Tivolanti::Scenes::PaintDemoSceneName);
}

}  // namespace
