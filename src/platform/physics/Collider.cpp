/*
 * Keeps the list of enabled colliders: each joins once when enabled and leaves when disabled or
 * destroyed, so no bare pointer in it outlives its collider.
 */
#include "platform/physics/Collider.h"

#include <algorithm>

#include "platform/physics/PhysicsRegistry.h"

namespace Platform {

std::vector<Collider*>& Detail::EnabledColliders() {
    static std::vector<Collider*> list;
    return list;
}

Collider::~Collider() { std::erase(Detail::EnabledColliders(), this); }

void Collider::OnEnable() {
    auto& list = Detail::EnabledColliders();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Collider::OnDisable() { std::erase(Detail::EnabledColliders(), this); }

}  // namespace Platform
