/*
 * Turns the motion of the device into a clock and hands that clock to the sand materials. Start
 * takes a first acceleration reading and gives the renderers the zero clock. Update then smooths
 * the new reading, turns the angle it moved through into a speed, advances the clock and lets
 * ApplyToRenderers pass it on unless the animator rests.
 */
#include "painting/DrawingGlitterAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/input/Input.h"

using namespace Platform;

namespace {

// Angle between two vectors in degrees; 0 when either has no length.
float AngleDegrees(Vector3 a, Vector3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (!(la > 1e-15f) || !(lb > 1e-15f)) return 0;
    const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

}  // namespace

void DrawingGlitterAnimator::Start() {
    previousFrameAcceleration = Input::acceleration();
    timeScaleFactor = 0;
    stillSeconds = 0;
    ApplyToRenderers(true);
}

void DrawingGlitterAnimator::Update() {
    const float dt = Time::deltaTime();
    const Vector3 current = Input::acceleration();
    const float k = Mathf::Clamp01(accelerationDamping);
    const Vector3 smoothed = previousFrameAcceleration + (current - previousFrameAcceleration) * k;
    const float angle = std::fabs(AngleDegrees(previousFrameAcceleration, smoothed));
    // Clamped to 1 first, then to the largest speed-up; a frame without time adds nothing.
    float speed = dt > 0 ? angle / dt / timeScaleAngularFactor : 1.0f;
    // Written as a negated test so that a NaN speed also falls back to 1. With the default values,
    // 1.2 degrees in 0.02 s is 60 degrees per second, which gives a speed of 2.
    if (!(speed >= 1.0f))
        speed = 1.0f;
    else if (speed > maxTimeScaleFactor)
        speed = maxTimeScaleFactor;
    timeScaleFactor += speed * dt;
    previousFrameAcceleration = smoothed;

    const bool active = speed > 1.0f || Input::touchCount() > 0 || Input::GetMouseButton(0);
    if (active)
        stillSeconds = 0;
    else
        stillSeconds += dt;
    if (!Resting()) ApplyToRenderers(false);
}

void DrawingGlitterAnimator::ApplyToRenderers(bool all) {
    const size_t count = renderers.size();
    if (count == 0) return;
    const size_t n = all || renderersPerFrame <= 0 ? count : std::min(count, size_t(renderersPerFrame));
    for (size_t i = 0; i < n; ++i) {
        const size_t index = n == count ? i : (nextRenderer + i) % count;
        if (MeshRenderer* renderer = renderers[index].Get())
            if (Material* m = renderer->sharedMaterial()) m->SetFloat(TimeScaleProperty, timeScaleFactor);
    }
    // The next call goes on where this one stopped: five renderers at two a frame are served as 0
    // 1, 2 3, 4 0.
    if (n < count) nextRenderer = (nextRenderer + n) % count;
}
