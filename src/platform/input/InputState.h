#pragma once
// Input-internal: the state that Input reads and InputSystem writes.
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

namespace Platform::Detail {

struct InputEvent {
    enum class Kind { MouseMove, MouseButton, MouseScroll, Touch, Key, Text, Acceleration, ReleaseAll };
    Kind kind = Kind::MouseMove;
    Vector2 position{0, 0};
    bool hasPosition = false;
    int button = 0;  // mouse button or finger id
    bool down = false;
    TouchPhase phase = TouchPhase::Began;
    KeyCode key = KeyCode::None;
    std::string text;
    Vector3 vector{0, 0, 0};
};

struct InputState {
    static constexpr int ButtonCount = 3;
    bool held[ButtonCount] = {};
    bool down[ButtonCount] = {};
    bool up[ButtonCount] = {};
    Vector2 mousePosition{0, 0};
    // Where each button went down, and the farthest the pointer went from there
    // while it was held (every event counts, not only where frames saw it).
    Vector2 pressPosition[ButtonCount] = {};
    Vector2 releasePosition[ButtonCount] = {};
    float travel[ButtonCount] = {};
    Vector2 scrollDelta{0, 0};
    bool mousePresent = true;
    bool mouseFromTouch = false;
    bool touchSupported = true;
    bool simulateMouseWithTouches = true;
    int primaryFinger = -1;

    std::vector<Touch> touches;
    std::set<KeyCode> keysHeld, keysDown, keysUp;
    std::string inputString;
    Vector3 acceleration{0, 0, -1};

    std::deque<InputEvent> queue;
    // Unscaled time of the last frame that had a press, a move, a scroll or a key.
    double lastInputTime = 0;
};

InputState& TheInput();
void EnsureInputInstalled();

}  // namespace Platform::Detail
