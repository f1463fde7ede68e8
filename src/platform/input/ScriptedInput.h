#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace Platform {

class Engine;

// Drives the engine with scripted gestures for tests: each call injects
// events through InputSystem and steps frames of `frameSeconds`.
class ScriptedInput {
public:
    enum class Pointer { Mouse, Touch };

    explicit ScriptedInput(Engine& engine, Pointer pointer = Pointer::Mouse, float frameSeconds = 1.0f / 60.0f);

    void SetPointer(Pointer pointer) { pointer_ = pointer; }

    // Pointer down on one frame, up on the next.
    void Tap(Vector2 position);
    void Press(Vector2 position);
    void MoveTo(Vector2 position);
    void Release(Vector2 position);
    void Release();
    // Presses at the first point, moves along the path (even speed) over
    // `frames` frames, then releases at the last point on one more frame.
    void Drag(const std::vector<Vector2>& path, int frames, bool release = true);
    // Two fingers (ids 0 and 1) on either side of `center` along x, from
    // startDistance apart to endDistance apart over `frames` frames.
    void Pinch(Vector2 center, float startDistance, float endDistance, int frames);
    // Moves the mouse without pressing (hover).
    void Hover(Vector2 position);

    void PressKey(KeyCode key);
    void Type(const std::string& utf8);

    void Step(int frames = 1);
    Vector2 position() const { return position_; }

private:
    void Down(Vector2 p);
    void Move(Vector2 p);
    void Up(Vector2 p);
    Engine& engine_;
    Pointer pointer_;
    float frame_;
    Vector2 position_{0, 0};
    bool down_ = false;
};

}  // namespace Platform
