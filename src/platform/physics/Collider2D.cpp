/*
 * Turns 2D colliders into world-space circles or boxes and tests these against points and against
 * each other. Shape works from the object's transform at each call, so nothing needs refreshing
 * after a move. Enabled colliders sit in one shared list of bare pointers, which they leave when
 * disabled or destroyed.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsRegistry.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

std::vector<Collider2D*>& Detail::EnabledColliders2D() {
    static std::vector<Collider2D*> list;
    return list;
}

namespace {

// Centre and the two scaled axes of the object's transform, in the XY plane.
void Frame(const Component& c, Vector2 offset, Vector2& center, Vector2& ax, Vector2& ay) {
    const Matrix4x4 m = c.transform().LocalToWorldMatrix();
    center = Vector2(m * Vector4(offset, 0.0f, 1.0f));
    // w is 0, so the axes carry rotation and scale but no position; their lengths are the scales.
    ax = Vector2(m * Vector4(1, 0, 0, 0));
    ay = Vector2(m * Vector4(0, 1, 0, 0));
}

Vector2 Unit(Vector2 v, Vector2 fallback) {
    const float len = glm::length(v);
    // An axis scaled to zero has no direction, and dividing by its length would give NaN.
    return len > 0 ? v / len : fallback;
}

bool CircleBox(const Collider2D::WorldShape& c, const Collider2D::WorldShape& b) {
    const Vector2 d = c.center - b.center;
    // The circle's centre in the box's own axes, where the nearest point of the box is a plain
    // clamp.
    const Vector2 local(glm::dot(d, b.axisX), glm::dot(d, b.axisY));
    const Vector2 nearest = glm::clamp(local, -b.halfSize, b.halfSize);
    const Vector2 gap = local - nearest;
    // Touching does not count: radius 1 at x = 3 against a half width of 2 leaves a gap of 1, and
    // 1 < 1 is false.
    return glm::dot(gap, gap) < c.radius * c.radius;
}

bool BoxBox(const Collider2D::WorldShape& a, const Collider2D::WorldShape& b) {
    // Two rectangles are apart exactly when their projections onto one of these four edge
    // directions do not meet.
    const Vector2 axes[4] = {a.axisX, a.axisY, b.axisX, b.axisY};
    const Vector2 d = b.center - a.center;
    for (const Vector2& n : axes) {
        const float ra =
            a.halfSize.x * std::fabs(glm::dot(a.axisX, n)) + a.halfSize.y * std::fabs(glm::dot(a.axisY, n));
        const float rb =
            b.halfSize.x * std::fabs(glm::dot(b.axisX, n)) + b.halfSize.y * std::fabs(glm::dot(b.axisY, n));
        // Aligned unit boxes with centres 1 apart give 1 >= 0.5 + 0.5, so they only touch and do
        // not overlap.
        if (std::fabs(glm::dot(d, n)) >= ra + rb) return false;
    }
    return true;
}

}  // namespace

Collider2D::~Collider2D() { std::erase(Detail::EnabledColliders2D(), this); }

void Collider2D::OnEnable() {
    auto& list = Detail::EnabledColliders2D();
    // Guards against a second entry for the same collider.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    Physics2D::EnsureInstalled();
}

void Collider2D::OnDisable() { std::erase(Detail::EnabledColliders2D(), this); }

Rigidbody2D* Collider2D::attachedRigidbody() const { return GetComponentInParent<Rigidbody2D>(); }

// HasOwner comes first, so a collider without an owner matches no tag.
bool Collider2D::CompareTag(std::string_view tag) const { return HasOwner() && sceneObject().CompareTag(tag); }

bool Collider2D::OverlapPoint(Vector2 point) const {
    const WorldShape s = Shape();
    const Vector2 d = point - s.center;
    // Points on the edge count as inside, unlike touching shapes in Overlaps.
    if (s.circle) return glm::dot(d, d) <= s.radius * s.radius;
    return std::fabs(glm::dot(d, s.axisX)) <= s.halfSize.x && std::fabs(glm::dot(d, s.axisY)) <= s.halfSize.y;
}

bool Collider2D::Overlaps(const Collider2D& other) const {
    const WorldShape a = Shape(), b = other.Shape();
    if (a.circle && b.circle) {
        const Vector2 d = a.center - b.center;
        const float r = a.radius + b.radius;
        return glm::dot(d, d) < r * r;
    }
    if (a.circle) return CircleBox(a, b);
    if (b.circle) return CircleBox(b, a);
    return BoxBox(a, b);
}

Collider2D::WorldShape BoxCollider2D::Shape() const {
    WorldShape s;
    Vector2 ax, ay;
    Frame(*this, offset, s.center, ax, ay);
    // Size (2, 1) under scale (3, 1) gives half sizes (3, 0.5); a negative size acts like a
    // positive one.
    s.halfSize = glm::abs(size) * 0.5f * Vector2(glm::length(ax), glm::length(ay));
    s.axisX = Unit(ax, {1, 0});
    // The fallback is axisX turned by 90 degrees, so a box with zero Y scale still has
    // perpendicular axes.
    s.axisY = Unit(ay, {-s.axisX.y, s.axisX.x});
    return s;
}

Collider2D::WorldShape CircleCollider2D::Shape() const {
    WorldShape s;
    s.circle = true;
    Vector2 ax, ay;
    Frame(*this, offset, s.center, ax, ay);
    // Radius 0.5 under scales 2 and 3 gives 1.5; the shape stays a circle under uneven scale.
    s.radius = std::fabs(radius) * std::max(glm::length(ax), glm::length(ay));
    return s;
}

}  // namespace Platform
