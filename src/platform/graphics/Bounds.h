/*
 * Stores a box as centre and half sizes and derives its corners from them on demand. Growing the
 * box goes through its low and high corners and back, while a transform works on the centre and
 * half sizes directly.
 */
#pragma once
#include <algorithm>

#include "platform/core/Math.h"

namespace Platform {

// An axis-aligned box: centre and half sizes.
struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};

    Bounds() = default;
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    // A default box is the single point at the origin, so growing one keeps the origin inside;
    // start from a box around the first point instead.
    void Encapsulate(Vector3 p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.min());
        Encapsulate(b.max());
    }
    bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    // The box around this box after a transform (for world bounds).
    Bounds Transformed(const Matrix4x4& m) const {
        const Vector3 c = Vector3(m * Vector4(center, 1.0f));
        Vector3 e(0, 0, 0);
        // Absolute values add up the farthest reach along each axis: a quarter turn about z takes
        // half sizes (2, 1, 1) to (1, 2, 1).
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) e[row] += std::fabs(m[col][row]) * extents[col];
        Bounds b;
        b.center = c;
        b.extents = e;
        return b;
    }
    // The eight corners.
    void Corners(Vector3 out[8]) const {
        const Vector3 lo = min(), hi = max();
        // Bits 0, 1 and 2 of i pick the high x, y and z, so corner 5 is (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i) out[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    }
};

}  // namespace Platform
