#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform::UI {

// Sets its canvas' scale from the screen size: a constant factor, or the
// factor that fits a reference resolution, matching the width, the height
// or a blend of both (in log space, so 0.5 is the geometric mean).
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 width, 1 height
    float referencePixelsPerUnit = 100.0f;

    // The canvas scale for a screen of that many pixels. A constant pixel
    // size is multiplied by the display scale, so it keeps its physical size
    // on a dense display; a scale from the screen size has that built in.
    float ScaleFor(Vector2 screenSize) const;

    // Pixels per interface unit of the display the window is on (1 headless,
    // 2 on a typical HiDPI screen); the window backend sets it.
    static float DisplayScale();
    static void SetDisplayScale(float scale);
};

}  // namespace Platform::UI
