/*
 * Stores mesh data and raises version_ on each edit, with bounds derived from the vertices.
 * SetTriangles checks indices against the vertices present at that moment, so SetVertices must
 * come first; on an empty mesh every triangle would be dropped.
 */
#include "platform/graphics/Mesh.h"

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace Platform {

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    RecalculateBounds();
    ++version_;
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    ++version_;
}

void Mesh::SetColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    ++version_;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    // Cuts an incomplete last triangle, 7 indices becoming 6, so that the reads at i + 1 and i + 2
    // stay inside the vector.
    triangles.resize(triangles.size() / 3 * 3);
    const int n = vertexCount();
    bool bad = false;
    std::vector<int> kept;
    kept.reserve(triangles.size());
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            bad = true;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (bad) LogError("Mesh " + Name() + ": triangles refer to vertices that do not exist; they were dropped");
    triangles_ = std::move(kept);
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a vertex instead of zero keeps the origin out of the box: x values 5 to 8 give
    // 5..8, not 0..8.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (auto& v : vertices_) lo = glm::min(lo, v), hi = glm::max(hi, v);
    bounds_.SetMinMax(lo, hi);
}

void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.clear();
    bounds_ = {};
    ++version_;
}

Mesh* Mesh::Quad(float width, float height) {
    Mesh* m = AssetRegistry::Create<Mesh>("Quad");
    const float x = width * 0.5f, y = height * 0.5f;
    m->SetVertices({{-x, -y, 0}, {x, -y, 0}, {-x, y, 0}, {x, y, 0}});
    m->SetUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Both triangles run clockwise with +X right and +Y up, sharing the diagonal from corner 1 to
    // corner 2.
    m->SetTriangles({0, 2, 1, 2, 3, 1});
    return m;
}

}  // namespace Platform
