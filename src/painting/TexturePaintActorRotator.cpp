#include "painting/TexturePaintActorRotator.h"

#include "platform/core/Time.h"
#include "platform/scene/Transform.h"

void TexturePaintActorRotator::Update() {
    if (!alwaysUpdateRotation) return;
    const float step = Platform::Time::deltaTime() * rotationSpeed;
    Platform::Transform& t = transform();
    // About the object's own axes, z first, then x, then y.
    t.SetLocalRotation(t.localRotation() * Platform::EulerDegrees(step, step, step));
}
