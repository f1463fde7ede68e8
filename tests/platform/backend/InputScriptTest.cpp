/*
 * Checks that an input script, one action per line, turns into a list of timed actions, and that
 * playing the list drives the engine's input. The parsing tests compare whole action lists or
 * error texts, including the bounds on frames, positions and list size. The playing tests hand a
 * frame number to Play, step the engine and read the Input state. Play injects pointer, key and
 * text actions itself and returns waits and quits to its caller.
 */
#include <gtest/gtest.h>

#include "platform/backend/InputScript.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "support/EngineFixture.h"

using namespace Platform;
using Kind = InputScript::Action::Kind;

namespace {

// A script that does not parse is recorded as a failure and replaced by an empty one, so the
// calling test goes on without reading an empty result.
InputScript ParseOrFail(const std::string& text) {
    std::string error;
    auto script = InputScript::Parse(text, "test.txt", &error);
    EXPECT_TRUE(script) << error;
    return script ? *script : InputScript{};
}

TEST(InputScriptTest, GesturesBecomeTimedActions) {
    // The lines are out of order on purpose: frame 60 comes before frame 30, yet the actions must
    // come out sorted by frame. Within a frame the order of the lines holds, so on frame 91 the
    // release of Escape comes before the text.
    auto script = ParseOrFail(
        "# a comment\n"
        "\n"
        "at 60 drag 100 100 400 100 3   # trailing comment\n"
        "at 30 tap 640 400\n"
        "at 90 key escape\n"
        "at 91 text hello  world\n"
        "pointer touch\n"
        "at 95 press 1 2\n"
        "at 96 screenshot shots/a b.png\n"
        "at 99 quit\n");
    const auto& a = script.Actions();
    struct Expected {
        int frame;
        Kind kind;
        Vector2 position;
        bool touch;
    };
    // A tap is a press and a release one frame later. The drag from x 100 to 400 over 3 frames
    // presses on 60, moves by 100 a frame to 200, 300 and 400, and releases on 64. The touch flag
    // follows the pointer line, so it is set on every action from frame 95 on, even those without
    // a pointer.
    const Expected expected[] = {
        {30, Kind::PointerDown, {640, 400}, false},
        {31, Kind::PointerUp, {640, 400}, false},
        {60, Kind::PointerDown, {100, 100}, false},
        {61, Kind::PointerMove, {200, 100}, false},
        {62, Kind::PointerMove, {300, 100}, false},
        {63, Kind::PointerMove, {400, 100}, false},
        {64, Kind::PointerUp, {400, 100}, false},
        {90, Kind::KeyDown, {0, 0}, false},
        {91, Kind::KeyUp, {0, 0}, false},
        {91, Kind::Text, {0, 0}, false},
        {95, Kind::PointerDown, {1, 2}, true},
        {96, Kind::Screenshot, {0, 0}, true},
        {99, Kind::Quit, {0, 0}, true},
    };
    // Must be an ASSERT: the loop and the fixed indices below read both lists by position.
    ASSERT_EQ(a.size(), std::size(expected));
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].frame, expected[i].frame) << i;
        EXPECT_EQ(a[i].kind, expected[i].kind) << i;
        EXPECT_EQ(a[i].position, expected[i].position) << i;
        EXPECT_EQ(a[i].touch, expected[i].touch) << i;
    }
    EXPECT_EQ(a[7].key, KeyCode::Escape);
    EXPECT_EQ(a[9].text, "hello  world");
    EXPECT_EQ(a[11].text, "shots/a b.png") << "the rest of the line, inner spaces kept";
    EXPECT_EQ(script.LastFrame(), 99);
}

TEST(InputScriptTest, KeyNames) {
    // Case does not matter, back is a second name for Escape, and a single letter or digit names
    // its own key. Function keys run from f1 to f12, so f0 and f13 are refused below.
    const std::pair<const char*, KeyCode> cases[] = {
        {"escape", KeyCode::Escape},  {"back", KeyCode::Escape}, {"Return", KeyCode::Return},
        {"space", KeyCode::Space},    {"a", KeyCode::A},         {"Z", KeyCode::Z},
        {"7", KeyCode::Alpha7},       {"f1", KeyCode::F1},       {"F12", KeyCode::F12},
        {"left", KeyCode::LeftArrow},
    };
    for (auto& [name, key] : cases) EXPECT_EQ(InputScript::KeyFromName(name), key) << name;
    for (const char* bad : {"", "f0", "f13", "escapee", "ab", "+"}) EXPECT_FALSE(InputScript::KeyFromName(bad)) << bad;
}

TEST(InputScriptTest, AMalformedLineRejectsTheScriptAndNamesTheLine) {
    // The bound on frames applies to the end of a gesture, not its start. A tap at 10000000 would
    // release on 10000001, and a 20-frame drag from 9999990 would release on 10000011, both past
    // the last frame.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"tap 1 2", "expected 'at FRAME"},
        {"at x tap 1 2", "not a frame number"},
        {"at -1 tap 1 2", "not a frame number"},
        {"at 5 tap 1", "expected 'tap X Y'"},
        {"at 5 tap 1 2 3", "expected 'tap X Y'"},
        {"at 5 tap one 2", "expected 'tap X Y'"},
        {"at 5 drag 1 2 3 4 0", "FRAMES at least 1"},
        {"at 5 drag 1 2 3 4 2.5", "FRAMES at least 1"},
        {"at 5 jump 1 2", "unknown action 'jump'"},
        {"at 5 key nosuchkey", "unknown key 'nosuchkey'"},
        {"at 5 key", "expected 'key NAME'"},
        {"at 5 quit now", "expected 'quit'"},
        {"at 5 screenshot", "expected 'screenshot"},
        {"pointer pen", "pointer touch"},
        // Numbers out of bounds: each would overflow an int, convert out of range or allocate without end.
        {"at 2147483647 tap 1 2", "beyond the last frame"},
        {"at 2147483647 key escape", "beyond the last frame"},
        {"at 10000000 tap 1 2", "the tap ends after frame"},
        {"at 10000000 key escape", "the key press ends after frame"},
        {"at 9999990 drag 1 2 3 4 20", "the drag ends after frame"},
        {"at 99999999999 tap 1 2", "not a frame number"},
        {"at 0 drag 1 2 3 4 3e9", "longer than 36000"},
        {"at 0 drag 1 2 3 4 2e9", "longer than 36000"},
        {"at 0 drag 1 2 3 4 36001", "longer than 36000"},
        {"at 0 tap 1e30 2", "position 1e30 is beyond"},
        {"at 0 move 1 -2000000", "position -2000000 is beyond"},
        {"at 0 drag 0 0 5e6 0 10", "position 5e6 is beyond"},
        {"at 0 scroll 0 1e9", "scroll step 1e9 is beyond"},
        {"at 0 wait", "expected 'wait MILLISECONDS'"},
        {"at 0 wait -1", "expected 'wait MILLISECONDS'"},
        {"at 0 wait 60001", "expected 'wait MILLISECONDS'"},
        {"at 0 wait 1.5", "expected 'wait MILLISECONDS'"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto script = InputScript::Parse(std::string("at 1 tap 5 5\n") + c.line + "\n", "s.txt", &error);
        EXPECT_FALSE(script) << c.line;
        EXPECT_NE(error.find("s.txt:2: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(InputScriptTest, AWaitIsHandedToTheCallerWithItsMilliseconds) {
    auto script = ParseOrFail("at 4 wait 250\nat 4 tap 1 1\n");
    auto played = script.Play(4, 100);
    ASSERT_EQ(played.size(), 1u) << "the tap is injected; only the wait comes back";
    EXPECT_EQ(played[0].kind, InputScript::Action::Kind::Wait);
    // A wait has no field of its own for its length; the milliseconds travel in the x part of
    // size.
    EXPECT_EQ(played[0].size.x, 250);
}

TEST(InputScriptTest, TheLargestGesturesWithinTheBoundsStillParse) {
    // The tap releases on 10000000, the last frame allowed, from the furthest positions allowed.
    // The longest drag has a press, 36000 moves and a release, which makes 36002 actions beside
    // the tap's 2.
    auto script = ParseOrFail("at 9999999 tap 1000000 -1000000\nat 0 drag 0 0 10 10 36000\n");
    EXPECT_EQ(script.LastFrame(), 10'000'000);
    EXPECT_EQ(script.Actions().size(), 2u + 36'002u);
}

TEST(InputScriptTest, TooManyActionsRejectTheScript) {
    std::string text;
    for (int i = 0; i < 28; ++i) text += "at " + std::to_string(i) + " drag 0 0 9 9 36000\n";
    std::string error;
    EXPECT_FALSE(InputScript::Parse(text, "many.txt", &error));
    EXPECT_NE(error.find("many.txt:28: more than 1000000 actions"), std::string::npos) << error;
}

TEST(InputScriptTest, LoadReportsAMissingFile) {
    TestSupport::LogCapture log;
    EXPECT_FALSE(InputScript::Load("/nonexistent/input.txt"));
    EXPECT_TRUE(log.Contains("/nonexistent/input.txt"));
}

class InputScriptPlayTest : public TestSupport::EngineTest {
protected:
    // Play needs the screen height to turn script positions, counted from the top, into input
    // positions, counted from the bottom.
    static constexpr int Height = 800;
    // Plays the script's frame and steps the engine through it.
    void Frame(InputScript& script, int frame) {
        // Play comes before Step, because the injected events show up in the Input state with the
        // step that follows.
        script.Play(frame, Height);
        Step();
    }
};

TEST_F(InputScriptPlayTest, MouseGesturesArriveOnTheirFramesWithTheOriginAtTheBottom) {
    auto script = ParseOrFail("at 1 tap 100 50\nat 3 drag 10 790 30 790 2\n");
    Frame(script, 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
    Frame(script, 1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Row 50 from the top becomes 800 - 1 - 50 = 749 from the bottom.
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(100, Height - 1 - 50));
    Frame(script, 2);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame(script, 3);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(10, 9));
    Frame(script, 4);
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Halfway through the two-frame drag from x 10 to 30; script row 790 is 9 from the bottom.
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(20, 9));
    Frame(script, 5);
    Frame(script, 6);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(30, 9));
}

TEST_F(InputScriptPlayTest, TouchKeysAndText) {
    auto script = ParseOrFail("pointer touch\nat 0 tap 200 300\nat 0 key back\nat 0 text hi\nat 2 quit\n");
    auto forCaller = script.Play(0, Height);
    // Touch, key and text were all injected, so nothing is left for the caller on this frame.
    EXPECT_TRUE(forCaller.empty());
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(200, Height - 1 - 300));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "hi");
    Frame(script, 1);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // The lifted touch is still listed for one frame, with its phase set to Ended.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    forCaller = script.Play(2, Height);
    ASSERT_EQ(forCaller.size(), 1u);
    EXPECT_EQ(forCaller[0].kind, Kind::Quit);
}

TEST_F(InputScriptPlayTest, ActionsOfPassedFramesArePlayedInOrder) {
    auto script = ParseOrFail("at 2 press 5 5\nat 3 move 6 6\nat 9 release 7 7\n");
    // Nothing was played before, so a jump to frame 10 has to deliver the actions of frames 2, 3
    // and 9 at once, ending at the release position 7,7.
    script.Play(10, Height);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "down and up in one frame both show";
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(7, Height - 1 - 7));
    // Played actions are used up: a later call does not deliver them again.
    EXPECT_TRUE(script.Play(11, Height).empty());
}

}  // namespace
