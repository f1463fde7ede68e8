/*
 * Checks that injected input events turn into the per-frame state that game code reads. The input
 * tests share one rhythm: Inject calls queue events, Step() runs one frame that applies them, and
 * the Input getters then describe that frame. Down and up flags last for that frame, while held
 * state, positions and travel carry over. The scripted tests differ in that ScriptedInput runs the
 * frames itself, so they sample through an end-of-frame hook. The key map and cursor tests need no
 * stepping.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/input/SdlKeyMap.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

class InputTest : public TestSupport::EngineTest {
protected:
    InputTest() { InputSystem::Install(engine()); }
};

TEST_F(InputTest, MouseFlagsHoldForExactlyOneFrame) {
    InputSystem::InjectMouseButton(0, true, {30, 40});
    EXPECT_FALSE(Input::GetMouseButtonDown(0));  // queued until the next frame
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(30, 40));
    Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    InputSystem::InjectMouseMove({50, 60});
    InputSystem::InjectMouseButton(0, false);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(50, 60));
    Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(5));  // no such button
}

// Both edges are recorded from the queued events, while the held state reflects only the last of
// them. A click shorter than a frame therefore reports down and up together with GetMouseButton
// false, and code that polls only the held state would miss it.
TEST_F(InputTest, APressAndReleaseBetweenTwoFramesShowsBoth) {
    InputSystem::InjectMouseButton(0, true, {1, 1});
    InputSystem::InjectMouseButton(0, false, {1, 1});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// Where a press went down and how far it went are kept from the events, not
// from where the frames happened to see the pointer: a flick between two
// frames is still known to have moved.
TEST_F(InputTest, APressKnowsWhereItWentDownAndHowFarItTravelled) {
    InputSystem::InjectMouseMove({5, 5});
    InputSystem::InjectMouseButton(0, true, {100, 100});
    InputSystem::InjectMouseMove({100, 160});
    InputSystem::InjectMouseMove({103, 104});
    InputSystem::InjectMouseButton(0, false, {103, 104});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0) && Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetMousePressPosition(0), Vector2(100, 100));
    // Travel is the greatest distance from the press point, not the path length or the final
    // offset. From (100, 100) the pointer gets to (100, 160), which is 60 away, then returns to
    // (103, 104), only 5 away, and the 60 stays.
    EXPECT_NEAR(Input::GetMouseTravel(0), 60.0f, 1e-4f);
    EXPECT_EQ(Input::GetMouseReleasePosition(0), Vector2(103, 104));
    Step();
    EXPECT_NEAR(Input::GetMouseTravel(0), 60.0f, 1e-4f) << "kept after the release";
    InputSystem::InjectMouseButton(0, true, {10, 20});
    Step();
    EXPECT_EQ(Input::GetMousePressPosition(0), Vector2(10, 20));
    EXPECT_EQ(Input::GetMouseTravel(0), 0.0f) << "a new press starts again";
    InputSystem::InjectMouseMove({300, 20});  // moves of the button's own frames count too
    InputSystem::InjectMouseButton(0, false);
    Step();
    // The button is still held from (10, 20), so the move to (300, 20) gives 300 - 10 = 290.
    EXPECT_NEAR(Input::GetMouseTravel(0), 290.0f, 1e-4f);

    // A finger: the same, and the mouse it drives.
    InputSystem::InjectTouch(0, TouchPhase::Began, {50, 50});
    InputSystem::InjectTouch(0, TouchPhase::Moved, {50, 10});
    InputSystem::InjectTouch(0, TouchPhase::Ended, {52, 50});
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).pressPosition, Vector2(50, 50));
    // The farthest point is (50, 10), 40 from the start; the end at (52, 50) is only 2 away and
    // does not lower the figure.
    EXPECT_NEAR(Input::GetTouch(0).travel, 40.0f, 1e-4f);
    EXPECT_EQ(Input::GetMousePressPosition(0), Vector2(50, 50));
    EXPECT_NEAR(Input::GetMouseTravel(0), 40.0f, 1e-4f);
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesWithDeltas) {
    InputSystem::InjectTouch(7, TouchPhase::Began, {100, 100});
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Step();
    // With no new event the finger stays listed, but its phase falls to Stationary and its delta
    // to zero.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    InputSystem::InjectTouch(7, TouchPhase::Moved, {110, 100});
    InputSystem::InjectTouch(7, TouchPhase::Moved, {120, 95});
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // Two moves in one frame merge. The delta is measured from the last frame's position, (120,
    // 95) - (100, 100) = (20, -5), not from the intermediate (110, 100).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, -5));
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(120, 95));
    InputSystem::InjectTouch(7, TouchPhase::Ended, {120, 95});
    Step();
    // A lifted finger stays in the list for the one frame that reports Ended and is dropped in the
    // next.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(3).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, ThePrimaryFingerDrivesTheMouseAndASecondOneDoesNot) {
    InputSystem::InjectTouch(0, TouchPhase::Began, {10, 10});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    InputSystem::InjectTouch(1, TouchPhase::Began, {300, 300});
    InputSystem::InjectTouch(1, TouchPhase::Moved, {310, 300});
    Step();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(10, 10));
    InputSystem::InjectTouch(1, TouchPhase::Ended, {310, 300});
    Step();
    EXPECT_TRUE(Input::GetMouseButton(0));  // finger 0 still down
    InputSystem::InjectTouch(0, TouchPhase::Ended, {12, 10});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // Lifting the finger does not hand the pointer back. The flag stays set until a mouse event
    // arrives, here the move to (5, 5).
    EXPECT_TRUE(InputSystem::MouseDrivenByTouch());
    InputSystem::InjectMouseMove({5, 5});
    Step();
    EXPECT_FALSE(InputSystem::MouseDrivenByTouch());
}

TEST_F(InputTest, ScriptedPinchMovesTwoFingersApart) {
    ScriptedInput script(engine(), ScriptedInput::Pointer::Touch);
    float startDistance = -1, endDistance = -1;
    int framesWithTwo = 0;
    // Pinch runs its frames before it returns, so the touches can only be watched from a hook
    // inside each frame.
    uint64_t hook = engine().AddHook(Engine::Phase::EndOfFrame, [&] {
        if (Input::touchCount() != 2) return;
        ++framesWithTwo;
        const Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
        const float d = glm::length(a.position - b.position);
        if (a.phase == TouchPhase::Began) startDistance = d;
        if (a.phase == TouchPhase::Ended) endDistance = d;
    });
    script.Pinch({400, 300}, 100, 300, 5);
    // The hook holds references to locals of this test, so it must go before they do.
    engine().RemoveHook(hook);
    EXPECT_EQ(framesWithTwo, 7);  // began, five moves, ended
    EXPECT_FLOAT_EQ(startDistance, 100);
    EXPECT_FLOAT_EQ(endDistance, 300);
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeysAndTypedText) {
    InputSystem::InjectKey(KeyCode::Escape, true);
    InputSystem::InjectText("ș");
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_EQ(Input::inputString(), "ș");
    InputSystem::InjectKey(KeyCode::Escape, true);  // a repeat is not a new press
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "");
    InputSystem::InjectKey(KeyCode::Escape, false);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::anyKey());
}

TEST(SdlKeyMap, TheBackKeyIsEscape) {
    EXPECT_EQ(KeyCodeFromSdl(SDLK_AC_BACK), KeyCode::Escape);
    EXPECT_EQ(KeyCodeFromSdl(SDLK_ESCAPE), KeyCode::Escape);
    EXPECT_EQ(KeyCodeFromSdl(SDLK_q), KeyCode::Q);
    EXPECT_EQ(KeyCodeFromSdl(SDLK_7), KeyCode::Alpha7);
    EXPECT_EQ(KeyCodeFromSdl(SDLK_BACKSPACE), KeyCode::Backspace);
    EXPECT_EQ(KeyCodeFromSdl(SDLK_F24), KeyCode::None);
}

TEST_F(InputTest, AccelerometerDefaultsToADeviceLyingFaceUp) {
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, -1));
    InputSystem::InjectAcceleration({0, -1, 0});
    Step();
    EXPECT_EQ(Input::acceleration(), Vector3(0, -1, 0));
}

TEST_F(InputTest, ReleaseAllLetsGoOfEverything) {
    InputSystem::InjectMouseButton(0, true, {1, 1});
    InputSystem::InjectKey(KeyCode::A, true);
    InputSystem::InjectTouch(3, TouchPhase::Began, {5, 5});
    Step();
    InputSystem::ReleaseAll();
    // ReleaseAll shows up as injected events do: the up edges appear in the next frame. The finger
    // is reported as Canceled, not Ended, which lets code tell a forced release from a real lift.
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, ScriptedDragMovesEvenlyAlongThePath) {
    ScriptedInput script(engine());
    std::vector<Vector2> seen;
    uint64_t hook = engine().AddHook(Engine::Phase::EndOfFrame, [&] {
        if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)) seen.push_back(Vector2(Input::mousePosition()));
    });
    script.Drag({{0, 0}, {100, 0}, {100, 100}}, 4);
    engine().RemoveHook(hook);
    // The path is 100 + 100 = 200 long, so four steps cover 50 each and one lands exactly on the
    // corner. The press at (0, 0) comes first, and the last point appears twice, for the final
    // move and for the release frame.
    std::vector<Vector2> expected = {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {100, 100}};
    EXPECT_EQ(seen, expected);
}

TEST_F(InputTest, CursorKeepsTheTextureAndHotSpotForTheWindow) {
    Texture2D* t = AssetRegistry::Create<Texture2D>(32, 32);
    const uint64_t v = Cursor::Version();
    Cursor::SetCursor(t, {4, 6});
    EXPECT_EQ(Cursor::texture(), t);
    EXPECT_EQ(Cursor::hotspot(), Vector2(4, 6));
    EXPECT_GT(Cursor::Version(), v);
    // Clearing the texture also drops the hot spot: the (4, 6) passed here is ignored.
    Cursor::SetCursor(nullptr, {4, 6});
    EXPECT_EQ(Cursor::texture(), nullptr);
    EXPECT_EQ(Cursor::hotspot(), Vector2(0, 0));
    // A destroyed texture reads as none.
    Cursor::SetCursor(t, {1, 1});
    // No SetCursor call follows the destruction, so the getter itself must notice that the object
    // is gone.
    Object::DestroyImmediate(t);
    EXPECT_EQ(Cursor::texture(), nullptr);
}

}  // namespace
