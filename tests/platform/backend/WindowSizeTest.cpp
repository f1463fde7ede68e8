// The window's first size on the display it opens on, its interface scale,
// and resizes asked for by the program or a script (window and headless).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/InputScript.h"
#include "platform/backend/SdlBackend.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/ui/CanvasScaler.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// Each case pits the wanted size against the display's usable area. 1280x800 fits 1366x768 in
// width, but 800 is over 768, so it shrinks; on 800x1280 the width is what forces it. A usable
// area of 0x0 leaves the wanted size alone.
TEST(WindowSizeTest, TheFirstWindowShrinksToTheDisplayKeepingItsProportions) {
    const struct {
        Vector2Int wanted, usable;
        bool shrinks;
    } cases[] = {
        {{1280, 800}, {1920, 1080}, false}, {{1280, 800}, {1366, 768}, true}, {{1280, 800}, {1024, 600}, true},
        {{1280, 800}, {800, 1280}, true},   {{1280, 800}, {0, 0}, false},     {{600, 800}, {1366, 768}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable.x) + "x" + std::to_string(c.usable.y));
        const Vector2Int got = SdlBackend::FitWindow(c.wanted, c.usable);
        if (!c.shrinks) {
            EXPECT_EQ(got, c.wanted);
            continue;
        }
        EXPECT_LT(got.x, c.wanted.x);
        EXPECT_LE(got.x, c.usable.x);
        EXPECT_LT(got.y, c.usable.y) << "room for the title bar";
        // Whole pixels can't hold the ratio exactly: at 1024 wide, 640 rows give 1.6 and 641 give
        // about 1.5975, well within the tolerance.
        EXPECT_NEAR(float(got.x) / float(got.y), float(c.wanted.x) / float(c.wanted.y), 0.01f);
        // Most of the display in one direction: the full width or the height under the title bar.
        EXPECT_TRUE(float(got.x) > 0.9f * float(c.usable.x) || float(got.y) > 0.85f * float(c.usable.y))
            << got.x << "x" << got.y;
    }
}

// More drawable pixels than window units decide the scale first: 2560 over 1280 gives 2 even when
// the dpi is 96 or 0. With equal sizes the dpi counts against 96, so 144 gives 1.5. The result
// stays between 1 and 4, as 40 and 5000 dpi show, and a dpi of 0 gives 1.
TEST(WindowSizeTest, TheInterfaceScaleComesFromHiDpiOrTheDisplaysDensity) {
    const struct {
        Vector2Int window, drawable;
        float dpi, scale;
    } cases[] = {
        {{1280, 800}, {1280, 800}, 96, 1},  {{1280, 800}, {2560, 1600}, 96, 2},    {{1280, 800}, {2560, 1600}, 0, 2},
        {{1280, 800}, {1280, 800}, 192, 2}, {{1280, 800}, {1280, 800}, 144, 1.5f}, {{1280, 800}, {1280, 800}, 0, 1},
        {{1280, 800}, {1280, 800}, 40, 1},  {{1280, 800}, {1280, 800}, 5000, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawable.x) + " px in " + std::to_string(c.window.x) + " at " +
                     std::to_string(c.dpi) + " dpi");
        EXPECT_FLOAT_EQ(SdlBackend::DisplayScaleFor(c.window, c.drawable, c.dpi), c.scale);
    }
}

class ResizeTest : public TestSupport::EngineTest {
protected:
    ResizeTest() { Renderer::Install(engine()); }
    // The display scale is static, so a value set during one test would carry over into the next
    // ones in the same process.
    ~ResizeTest() override { UI::CanvasScaler::SetDisplayScale(1); }
};

TEST_F(ResizeTest, TheHeadlessPictureTakesTheNewSizeAtOnce) {
    HeadlessBackend backend({1280, 800}, 1.0f / 60.0f);
    backend.Resize({600, 800});
    EXPECT_EQ(backend.ScreenSize(), Vector2Int(600, 800));
    EXPECT_EQ(Renderer::ScreenSize(), Vector2Int(600, 800));
    // Both ScreenSize values must be right before any step; the render target is only looked at
    // after one.
    Step();
    EXPECT_EQ(Renderer::ScreenTarget().width(), 600);
    EXPECT_EQ(Renderer::ScreenTarget().height(), 800);
    // Each side is raised to at least 1, so a zero or negative request still leaves a picture of
    // 1x1.
    backend.Resize({0, -5});
    EXPECT_EQ(backend.ScreenSize(), Vector2Int(1, 1));
}

TEST_F(ResizeTest, AWindowAskedForAnotherSizeFollows) {
    // Kept as a copy, because the pointer from getenv may no longer hold the old value once setenv
    // has run.
    std::optional<std::string> saved;
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) saved = v;
    // SDL picks its video driver when video starts, so this must come before Create. The dummy
    // driver needs no real display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        std::string reason;
        auto window = SdlBackend::Create({640, 480, false, "test"}, &reason);
        ASSERT_TRUE(window) << reason;
        EXPECT_EQ(window->ScreenSize(), Vector2Int(640, 480));
        window->Resize({480, 640});
        // SDL reports window changes through its event queue, so the new size is checked only
        // after a poll.
        window->PollEvents();
        EXPECT_EQ(window->ScreenSize(), Vector2Int(480, 640));
        EXPECT_EQ(Renderer::ScreenSize(), Vector2Int(480, 640));
        EXPECT_FLOAT_EQ(UI::CanvasScaler::DisplayScale(), 1.0f);
    }
    if (saved)
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST(InputScriptResizeTest, AResizeLineNeedsTwoSidesInRange) {
    std::string error;
    auto script = InputScript::Parse("at 5 resize 600 800\nat 9 resize 2560 1440\n", "s", &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->Actions().size(), 2u);
    EXPECT_EQ(script->Actions()[0].kind, InputScript::Action::Kind::Resize);
    EXPECT_EQ(script->Actions()[0].size, Vector2Int(600, 800));
    EXPECT_EQ(script->Actions()[1].frame, 9);
    // Playing up to frame 9 hands back the action of frame 5 together with that of frame 9.
    EXPECT_EQ(script->Play(9, 800).size(), 2u) << "resizes are the caller's to carry out";
    // Both sides must be plain whole numbers in range, with nothing after them: 10 is too small,
    // 99999 too large, 6e2 is refused although it equals 600, and 2147483648 is one more than a
    // 32-bit int holds.
    for (const char* bad : {"at 1 resize 600", "at 1 resize 600 800 2", "at 1 resize 10 800", "at 1 resize 600 99999",
                            "at 1 resize -600 800", "at 1 resize 6e2 800", "at 1 resize 2147483648 800"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(InputScript::Parse(bad, "s", &error));
        EXPECT_NE(error.find("resize WIDTH HEIGHT"), std::string::npos) << error;
    }
}

}  // namespace
