// The real program, headless, resized by its input script while the painting
// screen runs: the pictures come out at each size and show the buttons where
// the layout put them, all on screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/backend/Application.h"
#include "platform/graphics/ImageCodec.h"
#include "scenes/DemoScene.h"
#include "scenes/PaintDemoScene.h"
#include "support/EngineFixture.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;

namespace {

std::string RealContent() {
    const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR");
    return dir ? dir : TIVOLANTI_DEFAULT_CONTENT_DIR;
}

std::optional<Image> ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? std::nullopt : DecodeImage(bytes);
}

TEST(SceneResizeRunTest, AScriptedResizeLaysThePaintingScreenOutAgain) {
    TestSupport::TempDir dir;
    const std::string portrait = (dir.Path() / "portrait.png").string();
    const std::string landscape = (dir.Path() / "landscape.png").string();
    const std::string script = (dir.Path() / "resize.txt").string();
    const std::string lines = "at 3 resize 600 800\nat 6 screenshot " + portrait +
                              "\nat 8 resize 800 600\nat 11 screenshot " + landscape + "\n";
    std::ofstream(script) << lines;
    std::string error;
    auto options = Application::ParseCommandLine(
        {"--headless", "--scene", Tivolanti::Scenes::PaintDemoSceneName, "--frames", "14", "--input-script", script,
         "--screenshot", (dir.Path() / "last.png").string(), "--data-dir", (dir.Path() / "data").string(),
         "--cache-dir", (dir.Path() / "cache").string(), "--content-dir", RealContent()},
        &error);
    ASSERT_TRUE(options) << error;
    Application app(*options);
    ASSERT_TRUE(app.Boot(Tivolanti::Scenes::RegisterPaintDemoScene, Tivolanti::Scenes::PaintDemoSceneName));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.summary().screenSize, Vector2Int(800, 600));

    auto first = ReadPng(portrait), second = ReadPng(landscape);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width, 600);
    EXPECT_EQ(first->height, 800);
    ASSERT_EQ(second->width, 800);
    ASSERT_EQ(second->height, 600);

    // The scene is still there at 800 x 600: its buttons are on screen, and the
    // picture shows each where the layout says (not the plain background).
    const auto outside = TestSupport::ButtonsOutsideScreen();
    EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);
    const Color32 background = second->pixels[size_t(300) * 800 + 2];  // the left edge, half-way down
    for (const char* name : {"Home", "None", "Red", "Pink"}) {
        SCOPED_TRACE(name);
        SceneObject* o = TestSupport::FindUI(name);
        ASSERT_NE(o, nullptr);
        const Vector2 c = TestSupport::ScreenCentreOf(*o);
        const Rect r = TestSupport::ScreenRectOf(*o);
        // A point on the button's face left of its middle, in picture rows (top first).
        const int x = int(r.x + r.width * 0.3f), y = 599 - int(c.y);
        ASSERT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600);
        const Color32 p = second->pixels[size_t(y) * 800 + size_t(x)];
        const int difference =
            std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b);
        EXPECT_GT(difference, 60) << "at " << x << "," << y;
    }
}

}  // namespace
