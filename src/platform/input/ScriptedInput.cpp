/*
 * Plays pointer, touch and keyboard gestures into an engine frame by frame. Down, Move and Up only
 * queue an event, as the mouse or as finger 0 depending on the pointer kind; the public gestures
 * then call Step, which runs frames so that the input phase applies it. The last position is
 * remembered so that Release can be called without a point.
 */
#include "platform/input/ScriptedInput.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/input/InputSystem.h"

namespace Platform {

ScriptedInput::ScriptedInput(Engine& engine, Pointer pointer, float frameSeconds)
    : engine_(engine), pointer_(pointer), frame_(frameSeconds) {
    InputSystem::Install(engine);
}

void ScriptedInput::Step(int frames) { engine_.RunFrames(frames, frame_); }

void ScriptedInput::Down(Vector2 p) {
    position_ = p;
    down_ = true;
    if (pointer_ == Pointer::Mouse)
        InputSystem::InjectMouseButton(0, true, p);
    else
        InputSystem::InjectTouch(0, TouchPhase::Began, p);
}

// A finger that is not down has no touch to move, so in touch mode this then only records the
// position.
void ScriptedInput::Move(Vector2 p) {
    position_ = p;
    if (pointer_ == Pointer::Mouse)
        InputSystem::InjectMouseMove(p);
    else if (down_)
        InputSystem::InjectTouch(0, TouchPhase::Moved, p);
}

void ScriptedInput::Up(Vector2 p) {
    position_ = p;
    down_ = false;
    if (pointer_ == Pointer::Mouse)
        InputSystem::InjectMouseButton(0, false, p);
    else
        InputSystem::InjectTouch(0, TouchPhase::Ended, p);
}

void ScriptedInput::Tap(Vector2 p) {
    Press(p);
    Release(p);
}

void ScriptedInput::Press(Vector2 p) {
    Down(p);
    Step();
}

void ScriptedInput::MoveTo(Vector2 p) {
    Move(p);
    Step();
}

void ScriptedInput::Release(Vector2 p) {
    Up(p);
    Step();
}

void ScriptedInput::Release() { Release(position_); }

void ScriptedInput::Hover(Vector2 p) {
    position_ = p;
    InputSystem::InjectMouseMove(p);
    Step();
}

// Finds each frame's point by walking the distance covered so far along the segments. For (0,0),
// (10,0), (10,30) over 4 frames the total is 40, and frame 2 has covered 20: the first segment
// uses up 10, and the other 10 is a third of the second, giving (10,10).
void ScriptedInput::Drag(const std::vector<Vector2>& path, int frames, bool release) {
    if (path.empty()) return;
    Press(path.front());
    float total = 0;
    std::vector<float> lengths;
    for (size_t i = 1; i < path.size(); ++i) {
        lengths.push_back(std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
        total += lengths.back();
    }
    for (int f = 1; f <= frames; ++f) {
        float along = total * float(f) / float(frames);
        Vector2 p = path.back();
        for (size_t i = 0; i < lengths.size(); ++i) {
            // The last segment takes whatever is left, so rounding cannot run past the end of the
            // path. A zero length counts as finished, which avoids dividing by zero.
            if (along <= lengths[i] || i + 1 == lengths.size()) {
                float t = lengths[i] > 0 ? std::min(1.0f, along / lengths[i]) : 1.0f;
                p = path[i] + (path[i + 1] - path[i]) * t;
                break;
            }
            along -= lengths[i];
        }
        MoveTo(p);
    }
    if (release) Release(path.back());
}

// Going from 40 to 100 apart over 3 frames gives distances 60, 80 and 100, with one more frame for
// landing and one for lifting. Touch events are used whatever the pointer kind.
void ScriptedInput::Pinch(Vector2 center, float startDistance, float endDistance, int frames) {
    auto place = [&](float d, int finger) { return center + Vector2(finger == 0 ? -d / 2 : d / 2, 0); };
    InputSystem::InjectTouch(0, TouchPhase::Began, place(startDistance, 0));
    InputSystem::InjectTouch(1, TouchPhase::Began, place(startDistance, 1));
    Step();
    for (int f = 1; f <= frames; ++f) {
        float d = startDistance + (endDistance - startDistance) * float(f) / float(std::max(1, frames));
        InputSystem::InjectTouch(0, TouchPhase::Moved, place(d, 0));
        InputSystem::InjectTouch(1, TouchPhase::Moved, place(d, 1));
        Step();
    }
    InputSystem::InjectTouch(0, TouchPhase::Ended, place(endDistance, 0));
    InputSystem::InjectTouch(1, TouchPhase::Ended, place(endDistance, 1));
    Step();
}

void ScriptedInput::PressKey(KeyCode key) {
    InputSystem::InjectKey(key, true);
    Step();
    // Released only after a frame has run, so GetKey is true during that frame.
    InputSystem::InjectKey(key, false);
    Step();
}

void ScriptedInput::Type(const std::string& utf8) {
    InputSystem::InjectText(utf8);
    Step();
}

}  // namespace Platform
