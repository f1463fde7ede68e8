#pragma once
// UI-internal: the per-engine hooks of the user interface and the tree walks
// shared by drawing and hit testing.
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class Canvas;
class Graphic;

namespace Detail {

// Hooks the canvas update (and the overlay pass when a renderer exists)
// into the current engine once.
void EnsureUIInstalled();

struct GraphicHit {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    int depth = 0;  // draw order over all canvases; higher is on top
};

// Graphics under a screen point, topmost first.
std::vector<GraphicHit> RaycastGraphics(Vector2 screenPoint);

}  // namespace Detail
}  // namespace Platform::UI
