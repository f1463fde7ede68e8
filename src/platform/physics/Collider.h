#pragma once
#include "platform/graphics/Bounds.h"
#include "platform/physics/Ray.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Component.h"

namespace Platform {

// A shape that ray casts can hit (Physics::Raycast).
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    // The nearest hit of this collider alone, at most maxDistance along the ray.
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const = 0;
    // World-space box around the shape.
    virtual Bounds bounds() const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Platform
