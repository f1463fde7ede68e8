#pragma once
#include "platform/scene/Component.h"

namespace Platform::UI {

// Canvases are hit-tested by the event system; a disabled GraphicRaycaster
// on a canvas object turns that off (a canvas that only shows things).
class GraphicRaycaster : public Component {};

}  // namespace Platform::UI
