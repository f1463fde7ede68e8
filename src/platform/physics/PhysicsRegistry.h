#pragma once
// Engine-internal: the enabled colliders and bodies, in the order they were enabled.
#include <vector>

namespace Platform {
class Collider;
class Collider2D;
class Rigidbody2D;
}  // namespace Platform

namespace Platform::Detail {
std::vector<Collider*>& EnabledColliders();
std::vector<Collider2D*>& EnabledColliders2D();
std::vector<Rigidbody2D*>& EnabledRigidbodies2D();
}  // namespace Platform::Detail
