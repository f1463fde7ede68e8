#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Platform {
class Texture2D;
}

// A pointer picture for one mode of the drawing screen (pouring, peeling):
// the picture's white parts take the tint, so one picture serves every pen.
// Applied only where a mouse is present; a touch screen shows no pointer.
struct CursorConfig {
    Platform::Ref<Platform::Texture2D> texture;
    Platform::Vector2 hotspot{0, 0};  // pixels from the picture's top-left corner
    Platform::Color tint{1, 1, 1, 1};

    // The picture tinted: white becomes the tint, dark outlines stay.
    Platform::Texture2D* Tinted() const;
    // Shows it as the pointer; false when there is no mouse or no picture.
    bool Apply() const;
    // The default pointers: a sand funnel for pouring, a peeling corner for the peeler.
    static CursorConfig Pouring();
    static CursorConfig Peeling();

private:
    mutable Platform::Ref<Platform::Texture2D> tinted_;
    mutable Platform::Color tintedWith_{-1, -1, -1, -1};
};
