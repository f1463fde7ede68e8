/*
 * Runs the SDL window backend on SDL's dummy video driver, so window, events and presenting are
 * exercised without a display. Tests build SDL events by hand, push them into SDL's queue, let the
 * backend poll them and step the engine, then read the Input state. Others resize the window or
 * compare the pixels it shows with the renderer's screen target. The driver is chosen through an
 * environment variable, which the fixture sets before creating the backend and puts back
 * afterwards.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/backend/SdlBackend.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// SDL's dummy video driver: a real SDL window backend without a display.
class SdlBackendTest : public TestSupport::EngineTest {
protected:
    SdlBackendTest() {
        // Copied before setenv replaces it; the optional stays empty when the variable was not
        // set, so the destructor knows to remove it.
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) savedDriver_ = v;
        // SDL picks its driver when video starts up, so this has to come before Create.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Renderer::Install(engine());
        std::string reason;
        backend_ = SdlBackend::Create({320, 200, false, "test"}, &reason);
        EXPECT_TRUE(backend_) << reason;
    }
    ~SdlBackendTest() override {
        // The backend goes first, while the dummy driver is still set and the engine in the base
        // class still exists.
        backend_.reset();
        if (savedDriver_) {
            setenv("SDL_VIDEODRIVER", savedDriver_->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }
    // Pushes the events, lets the backend read them and runs a frame.
    void Deliver(std::initializer_list<SDL_Event> events) {
        // Takes a copy because the list's elements are const and SDL_PushEvent wants a non-const
        // pointer; SDL copies the event into its queue, so the local may end here.
        for (SDL_Event e : events) SDL_PushEvent(&e);
        backend_->PollEvents();
        Step();
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the fields written must be those of the member that the type
        // selects.
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A repeat other than 0 marks a press that the keyboard's auto-repeat made.
    static SDL_Event Key(Uint32 type, SDL_Keycode sym, int repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = Uint8(repeat);
        return e;
    }
    static SDL_Event Window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }

    std::unique_ptr<SdlBackend> backend_;
    std::optional<std::string> savedDriver_;
};

TEST_F(SdlBackendTest, MouseEventsArriveInScreenPixelsFromTheBottom) {
    ASSERT_TRUE(backend_);
    EXPECT_EQ(backend_->ScreenSize(), Vector2Int(320, 200));
    EXPECT_EQ(Renderer::ScreenSize(), Vector2Int(320, 200));
    Deliver({Mouse(SDL_MOUSEMOTION, 100, 50), Mouse(SDL_MOUSEBUTTONDOWN, 100, 50)});
    // SDL counts rows from the top and the engine from the bottom: 200 - 1 - 50 = 149.
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(100, 149));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Deliver({Mouse(SDL_MOUSEBUTTONUP, 0, 0)});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // No motion event was sent, so the position must be taken from the button event itself; row 0
    // becomes 199.
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(0, 199));
    // Mouse events SDL makes up from touches are not a second pointer.
    Deliver({Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(SdlBackendTest, FingersGetSmallIdsInTheOrderTheyCame) {
    ASSERT_TRUE(backend_);
    // SDL's finger ids can be large numbers, so 77 and 99 are mapped to 0 and 1. The first finger
    // lands at 0.5 * 320 = 160 and 0.25 * 200 = 50 from the top, which is 149 from the bottom.
    Deliver({Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 99, 0.1f, 0.1f)});
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(160, 149));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    Deliver({Finger(SDL_FINGERUP, 77, 0.5f, 0.25f)});
    // Finger 55 comes after 77 was lifted and takes over id 0, while 99 moves and keeps id 1.
    Deliver({Finger(SDL_FINGERDOWN, 55, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 99, 0.2f, 0.1f)});
    bool sawNewFirst = false;
    // Looks the touches up by id, so the test does not depend on their order in the list.
    for (const Touch& t : Input::touches()) {
        if (t.fingerId == 0) sawNewFirst = t.phase == TouchPhase::Began;
        if (t.fingerId == 1) {
            EXPECT_EQ(t.phase, TouchPhase::Moved);
        }
    }
    EXPECT_TRUE(sawNewFirst) << "a lifted finger's id is given to the next one";
}

TEST_F(SdlBackendTest, KeysTextFocusAndQuit) {
    ASSERT_TRUE(backend_);
    Deliver({Key(SDL_KEYDOWN, SDLK_AC_BACK)});
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the back key is Escape";
    // The A key arrives marked as a repeat with no press before it, so it must not count as held.
    Deliver({Key(SDL_KEYUP, SDLK_AC_BACK), Key(SDL_KEYDOWN, SDLK_a, 1)});
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::A)) << "key repeats are not presses";
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "é!", sizeof text.text.text);
    Deliver({text});
    EXPECT_EQ(Input::inputString(), "é!");

    Deliver({Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Key(SDL_KEYDOWN, SDLK_SPACE)});
    ASSERT_TRUE(Input::GetMouseButton(0));
    Deliver({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_FALSE(Input::GetMouseButton(0)) << "nothing stays held in a window that lost focus";
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));

    // The backend only notes the quit request; acting on it is left to the caller.
    EXPECT_FALSE(backend_->QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Deliver({quit});
    EXPECT_TRUE(backend_->QuitRequested());
}

TEST_F(SdlBackendTest, ResizingTheWindowResizesTheFrame) {
    ASSERT_TRUE(backend_);
    Renderer::ScreenTarget().Clear(Color32(10, 20, 30, 255));
    // Presents once at the old size, so that the later Present has a size change to cope with.
    backend_->Present();
    SDL_SetWindowSize(backend_->Window(), 640, 400);
    // The new size reaches the backend and the renderer when the window's events are polled, not
    // inside SDL_SetWindowSize.
    backend_->PollEvents();
    EXPECT_EQ(backend_->ScreenSize(), Vector2Int(640, 400));
    EXPECT_EQ(Renderer::ScreenSize(), Vector2Int(640, 400));
    Step();
    backend_->Present();  // a new streaming texture of the new size
    Deliver({Mouse(SDL_MOUSEMOTION, 600, 0)});
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(600, 399));
}

// Only what a frame drew goes up to the window's texture: whatever the frames
// did (a box moving, a frame not shown, the window resized), the window shows
// exactly the screen target.
TEST_F(SdlBackendTest, TheWindowShowsEveryFrameThoughOnlyItsChangesGoUp) {
    ASSERT_TRUE(backend_);
    // Turns on redrawing of changed areas alone; with full redraws, a mistake in tracking changes
    // would not show.
    Renderer::SetFullRedraw(false);
    SceneObject& canvas = SceneObject::CreateUI("Canvas");
    canvas.AddComponent<UI::Canvas>();
    auto box = [&](const char* name, Rect r, Color c) -> SceneObject& {
        SceneObject& o = SceneObject::CreateUI(name, &canvas);
        auto* rt = o.rectTransform();
        // With anchors and pivot at the bottom-left corner, the rectangle's x and y are pixel
        // offsets from the canvas's bottom-left.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        o.AddComponent<UI::Image>().color = c;
        return o;
    };
    box("Back", {0, 0, 320, 200}, {0.9f, 0.8f, 0.6f, 1});
    SceneObject& mover = box("Mover", {10, 10, 40, 30}, {0.2f, 0.4f, 0.9f, 1});
    auto expectShown = [&](const char* when) {
        backend_->Present();
        const std::vector<Color32> shown = backend_->ReadWindowPixels();
        // Like the ASSERT below, this returns from the lambda alone; the test body goes on to its
        // next step.
        if (shown.empty()) GTEST_SKIP() << "this renderer cannot read back: " << SDL_GetError();
        const RenderTexture& screen = Renderer::ScreenTarget();
        const int w = screen.width(), h = screen.height();
        ASSERT_EQ(shown.size(), size_t(w) * h) << when;
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The window's pixels start at the top row and the screen target's at the bottom,
                // hence h - 1 - y. Alpha is left out of the comparison.
                const Color32 a = shown[size_t(h - 1 - y) * w + x], b = screen.Pixels()[size_t(y) * w + x];
                differ += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(differ, 0) << when;
    };
    Step();
    expectShown("the first frame");
    for (int i = 1; i <= 3; ++i) {
        // The box jumps 60 pixels across and 40 up, more than its 40 x 30 size, so old and new
        // places never overlap and the old one has to be repainted from the background.
        mover.rectTransform()->SetAnchoredPosition({10.0f + 60.0f * float(i), 10.0f + 40.0f * float(i)});
        Step();
        expectShown("the box moved");
    }
    Step();
    expectShown("a frame that changed nothing");
    // The window last showed the box at 190,130. If just the newest frame's changes went up,
    // moving from 250,20 to 30,150, the box would also remain at its old place in the window, so
    // the changes of unshown frames have to add up until the next Present.
    mover.rectTransform()->SetAnchoredPosition({250, 20});
    Step();  // drawn, never shown
    mover.rectTransform()->SetAnchoredPosition({30, 150});
    Step();
    expectShown("after a changed frame that was not shown");
    // After a resize the earlier content no longer fits, so the whole frame has to go up at 400 x
    // 240.
    SDL_SetWindowSize(backend_->Window(), 400, 240);
    backend_->PollEvents();
    Step();
    expectShown("after a resize");
}

TEST_F(SdlBackendTest, FramesArePacedToTheDisplay) {
    ASSERT_TRUE(backend_);
    // The first call gives the second a starting point, so the time checked is that of one full
    // wait.
    backend_->WaitForNextFrame();
    const float dt = backend_->WaitForNextFrame();
    // The lower bound is a little under 1/60 s to leave room for timer rounding.
    EXPECT_GE(dt, 1.0f / 61.0f) << "no display rate known: 60 frames a second";
    EXPECT_LE(dt, 0.25f);
}

}  // namespace
