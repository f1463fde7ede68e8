/*
 * Animates a foldout wheel from two values, angle and unfoldAmount, which SetupButtons turns into
 * button positions. Toggle flips the wanted state, and Update then moves unfoldAmount towards it
 * and advances the idle turn. Drag changes the angle directly and lays the buttons out at once.
 * Code that calls SetAngle has to call SetupButtons itself if the change should show immediately.
 */
#include "scenes/DrawingWheel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

namespace Tivolanti::Scenes {

// Listeners hear of the new state before the buttons have moved.
void DrawingWheel::Toggle() {
    unfolded = !unfolded;
    RestartIdleTimer();
    Events::Notify(Toggled, this);
}

void DrawingWheel::RestartIdleTimer() {
    turning = false;
    turned = 0;
    idleLeft = unfolded ? autoRotationDelay : -1;
}

bool DrawingWheel::IsArea(const Collider* collider) const { return collider && collider == area.Get(); }

void DrawingWheel::Drag(Vector2 previous, Vector2 current) {
    RestartIdleTimer();
    Camera* cam = camera.Get();
    if (!unfolded || !cam) return;
    const Vector3 c = cam->WorldToScreenPoint(transform().position());
    const float a = std::atan2(previous.y - c.y, previous.x - c.x);
    const float b = std::atan2(current.y - c.y, current.x - c.x);
    float d = b - a;
    // Takes the short way across the ±180 degree seam: from 170 to -170 the raw difference is
    // -340, which becomes 20.
    if (d > 3.14159265f) d -= 6.28318531f;
    if (d < -3.14159265f) d += 6.28318531f;
    // Screen angles grow anticlockwise, the wheel's angle clockwise.
    angle = std::fmod(angle - d * 57.29578f + 360.0f, 360.0f);
    SetupButtons();
}

void DrawingWheel::SetupButtons() {
    const size_t n = buttons.size();
    const float r = radius * unfoldAmount;
    // Keeps the scale off zero while folded.
    const float scale = std::max(0.001f, unfoldAmount);
    for (size_t i = 0; i < n; ++i) {
        Transform* t = buttons[i].Get();
        if (!t) continue;
        const bool shown = unfoldAmount > 0.01f;
        if (t->sceneObject().ActiveSelf() != shown) t->sceneObject().SetActive(shown);
        // Clockwise from the top as the camera looks down: +z is up on screen, +x right.
        const float a = (angle + 360.0f * float(i) / float(n)) / 57.29578f;
        t->SetLocalPosition({r * std::sin(a), t->localPosition().y, r * std::cos(a)});
        t->SetLocalScale({scale, 1, scale});
    }
    if (Collider* c = area.Get(); c && c->sceneObject().ActiveSelf() != unfolded) c->sceneObject().SetActive(unfolded);
}

void DrawingWheel::Update() {
    const float dt = Time::deltaTime();
    const float target = unfolded ? 1.0f : 0.0f;
    bool changed = false;
    if (unfoldAmount != target) {
        // A duration of 0 folds or unfolds in one frame.
        const float step = unfoldSeconds > 0 ? dt / unfoldSeconds : 1.0f;
        unfoldAmount = unfolded ? std::min(1.0f, unfoldAmount + step) : std::max(0.0f, unfoldAmount - step);
        changed = true;
    }
    if (unfolded && idleLeft >= 0) {
        idleLeft -= dt;
        if (idleLeft < 0) {
            if (postponeIdleRotation && postponeIdleRotation())
                idleLeft = autoRotationDelay;
            else
                turning = true;
        }
    }
    if (!unfolded) turning = false;
    if (turning) {
        // The last step is cut so the turn ends at exactly 360 degrees, back where it began.
        const float step = std::min(idleDegreesPerSecond * dt, 360.0f - turned);
        angle = std::fmod(angle + step, 360.0f);
        turned += step;
        changed = true;
        if (turned >= 360.0f) {
            turning = false;
            idleLeft = -1;
        }
    }
    if (changed) SetupButtons();
}

}  // namespace Tivolanti::Scenes
