#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

namespace Platform {

class Engine;

// Where input enters the engine. The window backend and tests call the same
// Inject functions; events are queued and applied in order at the start of
// the next frame (the loop's input phase), which is what makes the per-frame
// down and up flags of Input exact. The system hooks itself into the current
// engine on first use; Install does it explicitly.
class InputSystem {
public:
    static void Install(Engine& engine);

    static void InjectMouseMove(Vector2 position);
    static void InjectMouseButton(int button, bool down, Vector2 position);
    static void InjectMouseButton(int button, bool down);
    static void InjectMouseScroll(Vector2 delta);
    // Began, Moved, Ended or Canceled of one finger (Stationary is implied).
    static void InjectTouch(int fingerId, TouchPhase phase, Vector2 position);
    static void InjectKey(KeyCode key, bool down);
    static void InjectText(const std::string& utf8);
    static void InjectAcceleration(Vector3 acceleration);

    static void SetMousePresent(bool present);
    static void SetTouchSupported(bool supported);
    // Releases every held button, key and finger (the window lost focus).
    static void ReleaseAll();
    // Back to the start-up state, dropping queued events.
    static void Reset();

    // Applies the queued events; the input phase calls this.
    static void Apply();
    // True while the mouse state follows a finger rather than a mouse.
    static bool MouseDrivenByTouch();
    static int PrimaryFingerId();
    // Unscaled seconds since a frame last had a press, a move, a scroll or a
    // key (the device turning does not count), or since start-up.
    static double SecondsSinceInput();
    // After this long without input a screen counts as left alone: its
    // ambient animations come to rest so the window can sleep.
    static constexpr double LeftAloneSeconds = 30;
    static bool LeftAlone() { return SecondsSinceInput() >= LeftAloneSeconds; }
};

}  // namespace Platform
