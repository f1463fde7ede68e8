/*
 * Simulates particles on the CPU: each step moves and ages the live ones, removes the dead, then
 * emits new ones and advances the clock. playing_ and finished_ together give the phase: emitting,
 * waiting for the last particles after a non-looping run, or idle. Live particles keep moving in
 * all three.
 */
#include "platform/graphics/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/graphics/RenderRegistry.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      main(other.main),
      emission(other.emission),
      shape(other.shape),
      material(other.material),
      sortingOrder(other.sortingOrder),
      randomSeed(other.randomSeed) {}

ParticleSystem::~ParticleSystem() { Detail::EnabledParticleSystems().Remove(this); }

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play();
}

void ParticleSystem::OnEnable() { Detail::EnabledParticleSystems().Add(this); }
void ParticleSystem::OnDisable() { Detail::EnabledParticleSystems().Remove(this); }

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Play() {
    // A call while emitting changes nothing; in the waiting phase it restarts the clock and keeps
    // the live particles.
    if (playing_ && !finished_) return;
    playing_ = true;
    finished_ = false;
    time_ = 0.0f;
    emitCarry_ = 0.0f;
}

void ParticleSystem::Stop() {
    playing_ = false;
    finished_ = false;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    // Seeding waits for the first particle so that a randomSeed assigned after construction still
    // counts; later changes to it have no effect.
    if (!seeded_) {
        random_.seed(randomSeed);
        seeded_ = true;
    }
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float phi = unit(random_) * 2.0f * Mathf::PI;
    const float theta = unit(random_) * Mathf::Clamp(shape.angle, 0.0f, 90.0f) * Mathf::Deg2Rad;
    // The square root spreads points evenly over the disc: a draw of 0.25 gives half the radius,
    // which encloses a quarter of the area.
    const float r = shape.radius * std::sqrt(unit(random_));
    Vector3 pos(r * std::cos(phi), r * std::sin(phi), 0.0f);
    Vector3 dir(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    if (main.simulationSpace == ParticleSystemSimulationSpace::World && HasOwner()) {
        pos = transform().TransformPoint(pos);
        dir = transform().TransformDirection(dir);
    }
    Particle p;
    p.position = pos;
    p.velocity = dir * main.startSpeed;
    p.color = main.startColor;
    p.size = main.startSize;
    p.remainingLifetime = p.startLifetime = main.startLifetime;
    if (p.remainingLifetime > 0) particles_.push_back(p);
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds <= 0) return;
    Vector3 g = Physics::gravity * main.gravityModifier;
    // Local particles turn with the object, so gravity is rotated the opposite way to keep its
    // world direction.
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local && HasOwner())
        g = glm::inverse(transform().rotation()) * g;
    for (auto& p : particles_) {
        p.remainingLifetime -= seconds;
        p.velocity += g * seconds;
        p.position += p.velocity * seconds;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });

    if (!playing_) return;
    if (finished_) {
        if (particles_.empty()) playing_ = false, finished_ = false;
        return;
    }
    float emitting = seconds;
    // A non-looping system emits only up to its duration: at 4.5 of 5 seconds, a 2 second step
    // emits for 0.5.
    if (!main.loop) emitting = std::min(seconds, std::max(0.0f, main.duration - time_));
    if (emission.enabled && emission.rateOverTime > 0) {
        // The fraction is carried between steps: at rate 10 and 0.04 second steps the sum goes
        // 0.4, 0.8, 1.2, so the third step emits one and keeps 0.2. Particles refused by
        // maxParticles are not made up later.
        emitCarry_ += emission.rateOverTime * emitting;
        const int n = static_cast<int>(std::floor(emitCarry_));
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
    }
    time_ += seconds;
    if (main.duration > 0 && time_ >= main.duration) {
        if (main.loop) {
            time_ = std::fmod(time_, main.duration);
        } else {
            time_ = main.duration;
            finished_ = true;
            if (particles_.empty()) playing_ = false, finished_ = false;
        }
    }
}

}  // namespace Platform
