#pragma once
#include "platform/physics/Collider2D.h"

namespace Platform {

// A circle; its radius grows with the larger of the object's X and Y scales.
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    WorldShape Shape() const override;
};

}  // namespace Platform
