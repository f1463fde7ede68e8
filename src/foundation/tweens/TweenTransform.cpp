/*
 * Blends the object's pose towards the `to` transform, reading both ends afresh at each step, so a
 * moving target is followed. The start is the live `from` transform or, without one, a pose
 * remembered in the start fields.
 */
#include "foundation/tweens/TweenTransform.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

void TweenTransform::SetStartToCurrentValue() {
    // The start is a transform here: remember the present pose instead.
    from = nullptr;
    // `from` has to be cleared as well, because OnUpdate prefers it over the remembered pose.
    haveStart_ = true;
    startPosition_ = transform().position();
    startRotation_ = transform().rotation();
    startScale_ = transform().localScale();
}

void TweenTransform::SetEndToCurrentValue() { to = &transform(); }

void TweenTransform::OnUpdate(float f, bool) {
    Platform::Transform* target = to.Get();
    if (!target) return;
    Platform::Transform& self = transform();
    Platform::Vector3 p0, s0;
    Platform::Quaternion r0;
    if (Platform::Transform* start = from.Get()) {
        p0 = start->position();
        r0 = start->rotation();
        s0 = start->localScale();
    } else {
        // Captured once and then kept, so later runs start from the same pose again.
        if (!haveStart_) {
            haveStart_ = true;
            startPosition_ = self.position();
            startRotation_ = self.rotation();
            startScale_ = self.localScale();
        }
        p0 = startPosition_;
        r0 = startRotation_;
        s0 = startScale_;
    }
    // Position and rotation are world values, but the scale is local and leaves out the parents'
    // scales.
    self.SetPosition(p0 * (1.0f - f) + target->position() * f);
    self.SetLocalScale(s0 * (1.0f - f) + target->localScale() * f);
    self.SetRotation(glm::slerp(r0, target->rotation(), f));
}

}  // namespace Mervanta::Utilities::Deprecated::Tweens
