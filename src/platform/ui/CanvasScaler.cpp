/*
 * Turns the screen size into a canvas scale, from a fixed factor or from the reference resolution.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Platform::UI {

namespace {
// Shared by all scalers, but applied only in ConstantPixelSize mode.
float displayScale = 1.0f;
}

float CanvasScaler::DisplayScale() { return displayScale; }

void CanvasScaler::SetDisplayScale(float scale) {
    displayScale = std::isfinite(scale) && scale > 0 ? std::clamp(scale, 0.25f, 8.0f) : 1.0f;
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return (scaleFactor > 0 ? scaleFactor : 1.0f) * displayScale;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float kx = screen.x / referenceResolution.x, ky = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // Blending logarithms lets opposite ratios cancel: kx 2 and ky 0.5 with m 0.5 give 1,
            // where a plain average would give 1.25.
            return std::pow(2.0f, std::log2(kx) * (1 - m) + std::log2(ky) * m);
        }
        case ScreenMatchMode::Expand:
            return std::min(kx, ky);
        case ScreenMatchMode::Shrink:
            return std::max(kx, ky);
    }
    return 1.0f;
}

}  // namespace Platform::UI
