#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/scene/Component.h"

// The grains falling from the pen while it pours: a particle system that
// hangs `dropHeight` above the drawing, follows the pen and emits in the
// pen's colour exactly while a stroke lasts. Grains already falling land
// after the stroke ends (they live in world space, so they do not follow a
// pen that moves on).
class SandPourParticles : public Platform::Component {
public:
    bool IsPouring() const { return pouring; }
    Platform::Color GrainColor() const { return grainColor; }
    Platform::ParticleSystem* Particles() const { return particles.Get(); }

    // Starts or stops the emission; a start clears nothing already in flight.
    void SetPouring(bool pour);
    void SetGrainColor(Platform::Color color);
    // Over this point of the drawing (its height is kept at dropHeight above it).
    void MoveTo(Platform::Vector3 point);

    // Scene values.
    Platform::Ref<Platform::ParticleSystem> particles;
    float dropHeight = 0.9f;

private:
    bool pouring = false;
    Platform::Color grainColor = Platform::Color::White();
};
