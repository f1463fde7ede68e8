/*
 * Blends between two anchored positions and writes the result to the rectangle transform. Without
 * one, reads give (0, 0) and writes do nothing.
 */
#include "foundation/tweens/TweenAnchoredPosition.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::RectTransform* TweenAnchoredPosition::Rect() const { return sceneObject().rectTransform(); }

Platform::Vector2 TweenAnchoredPosition::value() const {
    auto* rt = Rect();
    return rt ? rt->anchoredPosition() : Platform::Vector2(0, 0);
}

void TweenAnchoredPosition::SetValue(Platform::Vector2 v) {
    if (auto* rt = Rect()) rt->SetAnchoredPosition(v);
}

// From (0, 0) to (100, 40), f = 0.25 gives (25, 10).
void TweenAnchoredPosition::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
