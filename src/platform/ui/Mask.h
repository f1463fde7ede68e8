#pragma once
#include "platform/scene/Component.h"

namespace Platform::UI {

// Clips the children to the rectangle of this object's graphic; the graphic
// itself is drawn only with showMaskGraphic. Clipping is rectangular: a
// sprite's transparent corners do not clip.
class Mask : public Component {
public:
    bool showMaskGraphic = true;
};

}  // namespace Platform::UI
