#pragma once
#include "platform/scene/Component.h"

namespace Platform::UI {

// Clips everything below to this object's rectangle (its screen-aligned
// bounds when the object is rotated), and stops hits outside it.
class RectMask2D : public Component {};

}  // namespace Platform::UI
