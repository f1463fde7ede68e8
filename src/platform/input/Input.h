#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"
#include "platform/input/Touch.h"

namespace Platform {

// The input state of the current frame: the primary pointer, touches,
// keys, typed text and the accelerometer. It changes once per frame, in the
// loop's input phase, from the events queued through InputSystem, so "down"
// and "up" hold for exactly one frame. Positions are screen pixels with the
// origin at the bottom-left corner.
class Input {
public:
    // Buttons 0 (primary), 1 (secondary) and 2 (middle). The primary finger
    // of a touch screen also drives button 0 and the mouse position.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    // Where the button last went down, and the farthest the pointer has been
    // from there since (counting movement between frames); both are kept
    // after the release until the next press.
    static Vector2 GetMousePressPosition(int button);
    // Where the button last came up (a release and a new press can share a frame).
    static Vector2 GetMouseReleasePosition(int button);
    static float GetMouseTravel(int button);
    static Vector2 mouseScrollDelta();
    static bool mousePresent();

    static int touchCount();
    // A copy of touch `index` (0 … touchCount()-1); a default touch outside that range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported();
    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool simulate);

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();
    // Text typed during this frame, UTF-8.
    static const std::string& inputString();

    // Gravity in device axes, in g. A device lying face up reads (0, 0, -1),
    // which is also what a machine without a sensor reports.
    static Vector3 acceleration();
};

}  // namespace Platform
