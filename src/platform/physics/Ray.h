#pragma once
#include "platform/core/Math.h"

namespace Platform {

// A half line: origin plus a unit direction.
struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};

    Ray() = default;
    // The direction is normalised (a zero direction stays zero).
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(Normalized(direction_)) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }

private:
    static Vector3 Normalized(Vector3 v) {
        const float len = glm::length(v);
        return len > 0 ? v / len : v;
    }
};

}  // namespace Platform
