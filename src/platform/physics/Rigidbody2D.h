#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

// Moves its object in the XY plane once per frame, after Update: a dynamic
// body gains gravityScale x Physics2D::gravity and moves by its velocity, a
// kinematic body only moves by its velocity, a static body stays. There is
// no collision response: bodies pass through each other (triggers still fire).
class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    Vector2 velocity{0, 0};
    float gravityScale = 1.0f;
    bool simulated = true;

    Vector2 position() const;
    void MovePosition(Vector2 position);
    bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }

    // One step of motion (the physics step calls it).
    void Integrate(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Platform
