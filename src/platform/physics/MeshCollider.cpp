/*
 * Casts rays against a triangle mesh: the ray is moved into the mesh's local space, checked
 * against the mesh's box, then tested triangle by triangle for the nearest hit. The hit is written
 * only once a triangle has been found, so a miss leaves the caller's RaycastHit untouched. The
 * mesh is looked up again on each call, so a changed sharedMesh takes effect with the next cast.
 */
#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/MeshFilter.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

Mesh* MeshCollider::ActiveMesh() const {
    if (Mesh* m = sharedMesh.Get()) return m;
    auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->mesh.Get() : nullptr;
}

Bounds MeshCollider::bounds() const {
    Mesh* m = ActiveMesh();
    if (!m) return Bounds(transform().position(), {0, 0, 0});
    return m->bounds().Transformed(transform().LocalToWorldMatrix());
}

bool MeshCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Mesh* mesh = ActiveMesh();
    if (!mesh || mesh->triangles().empty()) return false;
    // In local space the ray is o + t d with the world distance t, because
    // the map is affine and the world direction has unit length.
    const Matrix4x4 toLocal = transform().WorldToLocalMatrix();
    // w = 1 applies the translation to the origin, w = 0 keeps it out of the direction. d must not
    // be normalised: on an object scaled by 2 it has length 0.5, which is what keeps t in world
    // units.
    const glm::dvec3 o = glm::dvec3(Vector3(toLocal * Vector4(ray.origin, 1.0f)));
    const glm::dvec3 d = glm::dvec3(Vector3(toLocal * Vector4(ray.direction, 0.0f)));
    // Nothing to do when the ray misses the mesh's box.
    {
        const Bounds b = mesh->bounds();
        double t0 = 0, t1 = maxDistance;
        for (int i = 0; i < 3; ++i) {
            // The margin gives a flat mesh, whose box has no depth on one axis, some thickness
            // against rounding.
            const double lo = b.min()[i] - 1e-6, hi = b.max()[i] + 1e-6;
            // A ray parallel to this pair of planes never crosses them, so it must already lie
            // between them; dividing would blow up.
            if (std::fabs(d[i]) < 1e-30) {
                if (o[i] < lo || o[i] > hi) return false;
                continue;
            }
            double a = (lo - o[i]) / d[i], c = (hi - o[i]) / d[i];
            if (a > c) std::swap(a, c);
            // Narrows the stretch of ray inside the box. With z from -1 to 1, o.z = -5 and d.z = 1
            // the stretch is about 4 to 6, so a maxDistance of 3 is a miss.
            t0 = std::max(t0, a), t1 = std::min(t1, c);
            if (t0 > t1) return false;
        }
    }
    const auto& v = mesh->vertices();
    const auto& tris = mesh->triangles();
    double best = maxDistance;
    int bestTri = -1;
    double bu = 0, bv = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const glm::dvec3 p0 = v[size_t(tris[i])], p1 = v[size_t(tris[i + 1])], p2 = v[size_t(tris[i + 2])];
        const glm::dvec3 e1 = p1 - p0, e2 = p2 - p0;
        // Solves o + t d = p0 + u e1 + w e2 by Cramer's rule. For e1 = (1,0,0), e2 = (0,1,0), p0
        // at zero, o = (0.25,0.25,-2) and d = (0,0,1): det = -1, u = w = 0.25, t = 2. Only the
        // size of det is tested, not its sign, so both faces count.
        const glm::dvec3 p = glm::cross(d, e2);
        const double det = glm::dot(e1, p);
        if (std::fabs(det) < 1e-18) continue;  // parallel to the triangle
        const double inv = 1.0 / det;
        const glm::dvec3 s = o - p0;
        const double u = glm::dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        const glm::dvec3 q = glm::cross(s, e1);
        const double w = glm::dot(d, q) * inv;
        if (w < 0 || u + w > 1) continue;
        const double t = glm::dot(e2, q) * inv;
        if (t < 0 || t > best) continue;
        if (bestTri >= 0 && t == best) continue;  // an edge shared by two triangles: keep the first
        best = t, bestTri = static_cast<int>(i / 3), bu = u, bv = w;
    }
    if (bestTri < 0) return false;
    const size_t base = size_t(bestTri) * 3;
    const int i0 = tris[base], i1 = tris[base + 1], i2 = tris[base + 2];
    hit = {};
    hit.distance = static_cast<float>(best);
    hit.point = ray.GetPoint(hit.distance);
    hit.collider = const_cast<MeshCollider*>(this);
    hit.triangleIndex = bestTri;
    hit.barycentricCoordinate = {static_cast<float>(1 - bu - bv), static_cast<float>(bu), static_cast<float>(bv)};
    const Vector3 b = hit.barycentricCoordinate;
    hit.textureCoord = mesh->UVAt(i0) * b.x + mesh->UVAt(i1) * b.y + mesh->UVAt(i2) * b.z;
    Vector3 n = glm::cross(v[size_t(i1)] - v[size_t(i0)], v[size_t(i2)] - v[size_t(i0)]);
    // Normals need the inverse transpose to stay perpendicular under uneven scale; toLocal is
    // already the inverse, so transposing it is enough.
    n = Vector3(glm::transpose(toLocal) * Vector4(n, 0.0f));
    const float len = glm::length(n);
    n = len > 0 ? n / len : n;
    hit.normal = glm::dot(n, ray.direction) > 0 ? -n : n;
    return true;
}

}  // namespace Platform
