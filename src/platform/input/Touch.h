#pragma once
#include "platform/core/Math.h"

namespace Platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class TouchType { Direct, Indirect, Stylus };

// One finger on the screen during one frame. Positions are screen pixels,
// origin bottom-left; deltaPosition is the movement since the last frame.
struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    Vector2 rawPosition{0, 0};
    Vector2 deltaPosition{0, 0};
    // Where the finger went down and the farthest it has been from there.
    Vector2 pressPosition{0, 0};
    float travel = 0;
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
};

}  // namespace Platform
