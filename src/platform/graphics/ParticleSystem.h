#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Material.h"
#include "platform/scene/Component.h"

namespace Platform {

enum class ParticleSystemSimulationSpace { Local, World };

// A simple emitter of camera-facing, textured particles. Particles leave the
// object's position (within shape.radius) in a cone of shape.angle degrees
// around its forward axis at main.startSpeed, fall with main.gravityModifier
// times Physics gravity (0, -9.81, 0) and die after main.startLifetime.
// Drawn by the renderer with `material` ("_MainTex" and "_Color"; a soft
// round spot when the material has no texture), alpha-blended without one.
class ParticleSystem : public Component {
public:
    struct MainModule {
        float duration = 5.0f;  // one cycle of emission, seconds
        bool loop = true;
        float startLifetime = 5.0f;
        float startSpeed = 5.0f;
        float startSize = 1.0f;  // world units
        Color startColor = Color::White();
        float gravityModifier = 0.0f;
        int maxParticles = 1000;
        bool playOnAwake = true;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
    };
    struct ShapeModule {
        float angle = 25.0f;  // half angle of the cone, degrees
        float radius = 0.0f;  // emission disc radius around the position
    };
    struct Particle {
        Vector3 position{0, 0, 0};  // in the simulation space
        Vector3 velocity{0, 0, 0};
        Color color = Color::White();
        float size = 1.0f;
        float remainingLifetime = 0.0f;
        float startLifetime = 0.0f;
    };

    // Scene values.
    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    Ref<Material> material;
    int sortingOrder = 0;
    uint32_t randomSeed = 1;

    void Play();
    // Stops emitting; live particles fly on until they die.
    void Stop();
    // Removes every live particle.
    void Clear();
    // Emits count particles now, playing or not.
    void Emit(int count);
    // Playing lasts while the system emits and, once a non-looping system
    // reached its duration, until its last particle died.
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return playing_ && !finished_ && emission.enabled; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }
    const std::vector<Particle>& Particles() const { return particles_; }

    // Advances the simulation by `seconds` (Update does this with the frame's game time).
    void Simulate(float seconds);

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void EmitOne();
    std::vector<Particle> particles_;
    std::mt19937 random_{1};
    bool seeded_ = false;
    bool playing_ = false;
    bool finished_ = false;  // non-looping and past its duration
    float time_ = 0.0f;
    float emitCarry_ = 0.0f;
};

}  // namespace Platform
