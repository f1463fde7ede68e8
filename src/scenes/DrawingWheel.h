#pragma once
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Platform {
class Camera;
class Collider;
class Transform;
}  // namespace Platform

namespace Tivolanti::Scenes {

// A foldout wheel of the drawing screen, lying in the drawing's plane: its
// buttons fan out on a circle when it unfolds and gather in its hub when it
// folds. A finger turns it around its hub; left alone while unfolded it
// starts turning slowly by itself after autoRotationDelay seconds (unless
// postponeIdleRotation says not now, then it waits another delay), one
// whole turn, then rests (a screen left alone does not keep redrawing).
// Every touch (a drag, one of its buttons, the toggle) stops it and
// restarts the wait.
class DrawingWheel : public Platform::Component {
public:
    Platform::Event<DrawingWheel*> Toggled;

    bool IsUnfolded() const { return unfolded; }
    // 0 folded ... 1 unfolded, as shown.
    float UnfoldAmount() const { return unfoldAmount; }
    bool Turning() const { return turning; }
    float Angle() const { return angle; }
    void SetAngle(float degrees) { angle = degrees; }
    void Toggle();
    void Open() {
        if (!unfolded) Toggle();
    }
    // Stops the idle turn and schedules it again (when unfolded).
    void RestartIdleTimer();
    // Follows a finger from `previous` to `current` (screen pixels) around the hub.
    void Drag(Platform::Vector2 previous, Platform::Vector2 current);
    // Whether a world collider is this wheel's blocking disc.
    bool IsArea(const Platform::Collider* collider) const;
    // Lays the buttons out for the current angle and unfold amount.
    void SetupButtons();

    // Scene values.
    Platform::Ref<Platform::Camera> camera;
    // The buttons in order around the wheel, from the top, clockwise.
    std::vector<Platform::Ref<Platform::Transform>> buttons;
    // Under the wheel while unfolded: takes the touches that miss its buttons.
    Platform::Ref<Platform::Collider> area;
    float radius = 2;
    float autoRotationDelay = 4;
    float idleDegreesPerSecond = 8;
    float unfoldSeconds = 0.3f;
    std::function<bool()> postponeIdleRotation;

protected:
    void Update() override;

private:
    bool unfolded = false;
    bool turning = false;
    float unfoldAmount = 0;
    float angle = 0;
    float idleLeft = -1;  // < 0: no turn scheduled
    float turned = 0;     // degrees of the current idle turn
};

}  // namespace Tivolanti::Scenes
