#pragma once
#include "platform/core/Math.h"

namespace Platform {

// What the frame loop needs from the machine it runs on: events in, the
// finished frame out. The window backend talks to SDL2; the headless one
// keeps the frame in the renderer's screen target and runs at a fixed pace.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool IsHeadless() const = 0;

    // Waits until the next frame is due and returns the seconds since the last one.
    virtual float WaitForNextFrame() = 0;
    // Feeds pending events into InputSystem (before the frame's input phase).
    virtual void PollEvents() = 0;
    // Shows Renderer::ScreenTarget() (after the frame was rendered).
    virtual void Present() = 0;
    // Nothing on screen is moving: sleeps until an event arrives or
    // maxSeconds passed, and says whether an event came. The headless
    // backend never sleeps (its frames are not paced by a clock).
    virtual bool WaitForEvents(float maxSeconds) {
        (void)maxSeconds;
        return false;
    }
    // Pixels of the picture the program draws.
    virtual Vector2Int ScreenSize() const = 0;
    // The user closed the window (or the system asked the program to end).
    virtual bool QuitRequested() const = 0;
    // Asks for a picture of that many pixels: at once headless, through the
    // window manager for a window (the size follows with its resize event).
    virtual void Resize(Vector2Int size) = 0;
};

}  // namespace Platform
