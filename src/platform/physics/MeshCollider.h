#pragma once
#include "platform/core/Object.h"
#include "platform/graphics/Mesh.h"
#include "platform/physics/Collider.h"

namespace Platform {

// Hits the triangles of a mesh (both faces): its own mesh when set, else the
// mesh of the object's MeshFilter. Hits carry the triangle, the barycentric
// weights and the interpolated texture coordinate.
class MeshCollider : public Collider {
public:
    Ref<Mesh> sharedMesh;

    Mesh* ActiveMesh() const;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Bounds bounds() const override;
};

}  // namespace Platform
