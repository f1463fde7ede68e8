#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace Platform {

// Scripted input for runs without a person at the keyboard: one action per
// line, at a frame number (0 is the first frame the program runs).
//
//   # comments and blank lines are ignored
//   pointer touch                  later gestures use a finger (default: mouse)
//   at 30 tap 640 400              press on frame 30, release on frame 31
//   at 60 drag 100 100 400 100 20  press, move over 20 frames, release one frame later
//   at 70 press 10 10 | move 20 20 | release 20 20
//   at 80 scroll 0 -1
//   at 90 key escape               down on frame 90, up on frame 91 ("back" is the same key)
//   at 95 text hello world
//   at 99 screenshot shots/menu.png
//   at 100 resize 600 800          the window or off-screen picture becomes 600 x 800 pixels
//   at 110 wait 500                the program sleeps 500 ms of real time before this frame
//                                  (lets an outside server answer a headless run that runs
//                                  faster than real time)
//   at 120 quit
//
// Positions are pixels from the top-left corner, as in a screenshot.
//
// Every number is bounded so that a script cannot overflow a frame count or
// make the parser allocate without end: frames up to MaxFrame (an action's
// last frame included), drags of 1..MaxDragFrames frames, positions within
// +-MaxCoordinate, scroll steps within +-MaxScroll, at most MaxActions
// actions and MaxScriptBytes of text.
class InputScript {
public:
    static constexpr int MaxFrame = 10'000'000;  // about 46 hours at 60 frames a second
    static constexpr int MaxDragFrames = 36'000;  // ten minutes
    static constexpr float MaxCoordinate = 1'000'000.0f;
    static constexpr float MaxScroll = 10'000.0f;
    static constexpr size_t MaxActions = 1'000'000;
    static constexpr size_t MaxScriptBytes = 16u << 20;

    struct Action {
        enum class Kind { PointerDown, PointerMove, PointerUp, Scroll, KeyDown, KeyUp, Text, Screenshot, Quit, Resize, Wait };
        int frame = 0;
        Kind kind = Kind::PointerMove;
        Vector2 position{0, 0};  // top-left origin; scroll delta for Scroll
        Vector2Int size{0, 0};   // pixels for Resize; milliseconds in x for Wait
        bool touch = false;
        KeyCode key = KeyCode::None;
        std::string text;  // typed text or screenshot path
    };

    // The sides a scripted resize may ask for, in pixels.
    static constexpr int MinResizeSide = 64;
    static constexpr int MaxResizeSide = 8192;
    // The longest real-time wait one line may ask for, in milliseconds.
    static constexpr int MaxWaitMilliseconds = 60'000;

    // None, with "<name>:<line>: <reason>" in `error`, when a line does not parse.
    static std::optional<InputScript> Parse(std::string_view text, const std::string& name, std::string* error);
    // Reads and parses a file; none with one log line on failure.
    static std::optional<InputScript> Load(const std::string& path);
    static std::optional<KeyCode> KeyFromName(std::string_view name);

    // Injects this frame's input through InputSystem for a screen of that
    // height. Screenshots, resizes, waits and quits are returned for the caller to carry out.
    std::vector<Action> Play(int frame, int screenHeight);

    const std::vector<Action>& Actions() const { return actions_; }
    // The last frame with an action (-1 for an empty script).
    int LastFrame() const { return actions_.empty() ? -1 : actions_.back().frame; }

private:
    std::vector<Action> actions_;  // sorted by frame, stable
    size_t next_ = 0;
};

}  // namespace Platform
