#pragma once

namespace Platform::UI {

// Padding inside a rectangle, in units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

}  // namespace Platform::UI
