/*
 * Blends the size delta of the object's rectangle transform, looked up anew for each read or
 * write; objects without one are left alone.
 */
#include "foundation/tweens/TweenSizeDelta.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::RectTransform* TweenSizeDelta::Rect() const { return sceneObject().rectTransform(); }

Platform::Vector2 TweenSizeDelta::value() const {
    auto* rt = Rect();
    // Without a rectangle transform, copying the current value stores (0, 0).
    return rt ? rt->sizeDelta() : Platform::Vector2(0, 0);
}

void TweenSizeDelta::SetValue(Platform::Vector2 v) {
    if (auto* rt = Rect()) rt->SetSizeDelta(v);
}

void TweenSizeDelta::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
