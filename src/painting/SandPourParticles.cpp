/*
 * Starts and stops a particle system with the pen's stroke, keeps its start colour equal to the
 * stored grain colour and holds it above the drawing.
 */
#include "painting/SandPourParticles.h"

#include "platform/graphics/ParticleSystem.h"
#include "platform/scene/Transform.h"

using namespace Platform;

void SandPourParticles::SetPouring(bool pour) {
    ParticleSystem* p = particles.Get();
    // Recorded before the null check, so IsPouring reports the last request even without a
    // particle system.
    pouring = pour;
    if (!p) return;
    if (pour) {
        p->main.startColor = grainColor;
        p->emission.enabled = true;
        p->Play();
    } else {
        p->Stop();
    }
}

void SandPourParticles::SetGrainColor(Color color) {
    grainColor = color;
    if (ParticleSystem* p = particles.Get()) p->main.startColor = color;
}

void SandPourParticles::MoveTo(Vector3 point) {
    ParticleSystem* p = particles.Get();
    if (!p) return;
    p->transform().SetPosition({point.x, point.y + dropHeight, point.z});
}
