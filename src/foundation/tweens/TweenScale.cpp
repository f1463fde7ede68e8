/*
 * Reads and writes the object's local scale, blending `from` and `to` linearly: a factor of 0.5
 * between 1 and 3 gives 2.
 */
#include "foundation/tweens/TweenScale.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::Vector3 TweenScale::value() const { return transform().localScale(); }
void TweenScale::SetValue(Platform::Vector3 v) { transform().SetLocalScale(v); }
void TweenScale::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
