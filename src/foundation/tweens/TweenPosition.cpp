/*
 * Moves an object between two points, in world or parent-relative coordinates.
 */
#include "foundation/tweens/TweenPosition.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::Vector3 TweenPosition::value() const {
    // Reads the same space SetValue writes, so captured end points stay valid while worldSpace is
    // unchanged.
    return worldSpace ? transform().position() : transform().localPosition();
}

void TweenPosition::SetValue(Platform::Vector3 v) {
    if (worldSpace)
        transform().SetPosition(v);
    else
        transform().SetLocalPosition(v);
}

void TweenPosition::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
