/*
 * Resizes a rectangle along one axis by converting the wanted size into a size delta relative to
 * the anchors.
 */
#include "foundation/tweens/TweenAnchoredSize.h"

#include "platform/scene/Transform.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::RectTransform* TweenAnchoredSize::Rect() const { return sceneObject().rectTransform(); }

float TweenAnchoredSize::value() const {
    auto* rt = Rect();
    if (!rt) return 0;
    Platform::Rect r = rt->rect();
    return axis == Axis::Horizontal ? r.width : r.height;
}

void TweenAnchoredSize::SetValue(float size) {
    auto* rt = Rect();
    if (!rt) return;
    const int i = axis == Axis::Horizontal ? 0 : 1;
    Platform::Rect parent = rt->ParentRect();
    const float parentSize = i == 0 ? parent.width : parent.height;
    Platform::Vector2 delta = rt->sizeDelta();
    // The anchors already span part of the parent, so the delta holds just the difference: parent
    // 400, anchors 0.25 to 0.75 and size 300 give 300 - 200 = 100.
    delta[i] = size - parentSize * (rt->anchorMax()[i] - rt->anchorMin()[i]);
    rt->SetSizeDelta(delta);
}

void TweenAnchoredSize::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
