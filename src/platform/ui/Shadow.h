#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform::UI {

// Draws its object's text (or image) once more behind it, offset by
// effectDistance units, in effectColor: a drop shadow that keeps light text
// readable on busy pictures.
class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;

    // The offsets to draw at, in units.
    virtual int OffsetCount() const { return 1; }
    virtual Vector2 Offset(int) const { return effectDistance; }
};

}  // namespace Platform::UI
