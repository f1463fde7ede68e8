#pragma once
#include "platform/physics/Collider.h"

namespace Platform {

// A box in the object's local space.
class BoxCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Bounds bounds() const override;
};

}  // namespace Platform
