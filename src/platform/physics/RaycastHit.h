#pragma once
#include "platform/core/Math.h"

namespace Platform {

class Collider;

// The first thing a ray met.
struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};  // facing the ray
    float distance = 0.0f;
    Collider* collider = nullptr;
    // Mesh colliders: the triangle met, the barycentric weights of its three
    // vertices at the point, and the UV interpolated with them. Other
    // colliders: -1, (1, 0, 0) and (0, 0).
    int triangleIndex = -1;
    Vector3 barycentricCoordinate{1, 0, 0};
    Vector2 textureCoord{0, 0};
};

}  // namespace Platform
