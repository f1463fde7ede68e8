#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Bounds.h"

namespace Platform {

// Triangles with per-vertex positions, UVs and colours, in local space.
// Missing UVs read (0, 0) and missing colours white. Made through
// AssetRegistry::Create<Mesh>() or the helpers below.
class Mesh : public Object {
public:
    explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

    const std::vector<Vector3>& vertices() const { return vertices_; }
    // Also recalculates the bounds.
    void SetVertices(std::vector<Vector3> vertices);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vector2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> colors);
    // Vertex indices, three per triangle; indices outside the vertices are
    // reported once and the triangles dropped.
    const std::vector<int>& triangles() const { return triangles_; }
    void SetTriangles(std::vector<int> triangles);

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    void Clear();

    Vector2 UVAt(int vertex) const {
        return vertex < static_cast<int>(uv_.size()) ? uv_[size_t(vertex)] : Vector2{0, 0};
    }
    Color ColorAt(int vertex) const {
        return vertex < static_cast<int>(colors_.size()) ? colors_[size_t(vertex)] : Color::White();
    }

    // Changes with every edit (caches key on it).
    uint64_t Version() const { return version_; }

    // A width x height rectangle in the XY plane, centred on the origin and
    // facing -Z (towards a default camera), UV (0, 0) at the lower left.
    static Mesh* Quad(float width = 1.0f, float height = 1.0f);

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<int> triangles_;
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace Platform
