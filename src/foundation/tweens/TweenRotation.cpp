/*
 * Turns the tween's object by writing its local rotation for each eased factor, either by slerp
 * between two quaternions or by blending the Euler angles one at a time.
 */
#include "foundation/tweens/TweenRotation.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::Quaternion TweenRotation::value() const { return transform().localRotation(); }
void TweenRotation::SetValue(Platform::Quaternion q) { transform().SetLocalRotation(q); }
void TweenRotation::SetStartToCurrentValue() { from = transform().localEulerAngles(); }
void TweenRotation::SetEndToCurrentValue() { to = transform().localEulerAngles(); }

void TweenRotation::OnUpdate(float f, bool) {
    if (quaternionLerp) {
        Platform::Quaternion a = Platform::EulerDegrees(from.x, from.y, from.z);
        Platform::Quaternion b = Platform::EulerDegrees(to.x, to.y, to.z);
        SetValue(glm::slerp(a, b, f));
        return;
    }
    // The factor is not clamped here: from 0 to 90 degrees, a factor of 1.1 turns on to 99.
    Platform::Vector3 e = from * (1.0f - f) + to * f;
    SetValue(Platform::EulerDegrees(e.x, e.y, e.z));
}

}  // namespace Mervanta::Utilities::Deprecated::Tweens
