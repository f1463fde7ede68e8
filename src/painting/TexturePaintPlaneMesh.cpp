/*
 * Builds a two-triangle rectangle centred on the local origin.
 */
#include "painting/TexturePaintPlaneMesh.h"

#include "platform/core/Assets.h"
#include "platform/graphics/Mesh.h"

Platform::Mesh* TexturePaintPlaneMesh::Create(float width, float depth) {
    auto* mesh = Platform::AssetRegistry::Create<Platform::Mesh>("TexturePaintPlane");
    const float hx = width / 2, hz = depth / 2;
    mesh->SetVertices({{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}});
    mesh->SetUVs({{1, 1}, {0, 1}, {0, 0}, {1, 0}});
    // With this winding the cross product of each triangle's first two edges points along +Y.
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    return mesh;
}
