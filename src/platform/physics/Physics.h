#pragma once
#include <limits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Ray.h"
#include "platform/physics/RaycastHit.h"

namespace Platform {

// Ray casts against the enabled colliders on active objects.
class Physics {
public:
    static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Every layer except 2 ("Ignore Raycast").
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = -1;
    // Whether casts hit trigger colliders.
    static inline bool queriesHitTriggers = true;

    // The nearest hit within maxDistance on the layers of layerMask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers) {
        RaycastHit ignored;
        return Raycast(ray, ignored, maxDistance, layerMask);
    }
    // Every collider's nearest hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers);
};

}  // namespace Platform
