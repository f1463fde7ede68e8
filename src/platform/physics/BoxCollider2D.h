#pragma once
#include "platform/physics/Collider2D.h"

namespace Platform {

// A rectangle of `size` (scaled and rotated with the object).
class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
    WorldShape Shape() const override;
};

}  // namespace Platform
