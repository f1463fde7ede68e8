/*
 * Keeps the list of enabled 2D bodies and moves a body by its velocity when the physics step asks.
 * Enabling a body also makes sure that step is installed.
 */
#include "platform/physics/Rigidbody2D.h"

#include <algorithm>

#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsRegistry.h"
#include "platform/scene/Transform.h"

namespace Platform {

std::vector<Rigidbody2D*>& Detail::EnabledRigidbodies2D() {
    static std::vector<Rigidbody2D*> list;
    return list;
}

// Erases again in case the body dies without OnDisable; a stale pointer would be used by the next
// step.
Rigidbody2D::~Rigidbody2D() { std::erase(Detail::EnabledRigidbodies2D(), this); }

void Rigidbody2D::OnEnable() {
    auto& list = Detail::EnabledRigidbodies2D();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    Physics2D::EnsureInstalled();
}

void Rigidbody2D::OnDisable() { std::erase(Detail::EnabledRigidbodies2D(), this); }

Vector2 Rigidbody2D::position() const { return Vector2(transform().position()); }

void Rigidbody2D::MovePosition(Vector2 p) {
    const Vector3 now = transform().position();
    transform().SetPosition({p.x, p.y, now.z});
}

void Rigidbody2D::Integrate(float seconds) {
    if (!simulated || bodyType == RigidbodyType2D::Static || seconds <= 0) return;
    // Velocity changes before position: from rest, 0.1 s of default gravity gives -0.981 and a
    // move of -0.0981 in that same step.
    if (bodyType == RigidbodyType2D::Dynamic) velocity += Physics2D::gravity * gravityScale * seconds;
    if (velocity != Vector2{0, 0}) MovePosition(position() + velocity * seconds);
}

}  // namespace Platform
