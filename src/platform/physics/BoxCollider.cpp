/*
 * Casts a ray against a box that may be turned and scaled, by moving the ray into local space
 * where the box is axis aligned. Raycast narrows one distance interval axis by axis and fills the
 * hit only if something is left of it.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/scene/Transform.h"

namespace Platform {

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // Slabs in local space; the ray parameter is the same in both spaces.
    const Matrix4x4 toLocal = transform().WorldToLocalMatrix();
    const Vector3 o = Vector3(toLocal * Vector4(ray.origin, 1.0f));
    // w is 0 so that translation leaves the direction alone. It must not be normalised, or
    // distances would no longer fit the world ray.
    const Vector3 d = Vector3(toLocal * Vector4(ray.direction, 0.0f));
    const Vector3 lo = center - glm::abs(size) * 0.5f, hi = center + glm::abs(size) * 0.5f;
    float tNear = 0.0f, tFar = maxDistance;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        // From o = -3 with d = 1, faces at -0.5 and 0.5 give 2.5 and 3.5.
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        float s = -1;
        if (t0 > t1) std::swap(t0, t1), s = 1;
        if (t0 > tNear) tNear = t0, axis = i, sign = s;
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (tNear > maxDistance) return false;
    hit = {};
    hit.distance = tNear;
    hit.point = ray.GetPoint(tNear);
    hit.collider = const_cast<BoxCollider*>(this);
    if (axis >= 0) {
        Vector3 n(0, 0, 0);
        n[axis] = sign;
        // The transposed inverse keeps normals perpendicular under uneven scale.
        n = Vector3(glm::transpose(toLocal) * Vector4(n, 0.0f));
        const float len = glm::length(n);
        hit.normal = len > 0 ? n / len : n;
    } else {
        hit.normal = -ray.direction;  // the ray starts inside
    }
    return true;
}

Bounds BoxCollider::bounds() const { return Bounds(center, size).Transformed(transform().LocalToWorldMatrix()); }

}  // namespace Platform
