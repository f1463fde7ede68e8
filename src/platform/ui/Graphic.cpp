/*
 * Holds the behaviour graphics share: a timed colour tint, a rectangle hit test and sizing to the
 * preferred size. The tint is not stepped each frame but computed from its start time when asked
 * for.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace Platform::UI {

RectTransform* Graphic::rectTransform() const { return HasOwner() ? sceneObject().rectTransform() : nullptr; }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

Color Graphic::TintColor() const {
    if (tintDuration_ <= 0) return tintTo_;
    const double now = tintUnscaled_ ? Time::unscaledTime() : Time::time();
    const float t = static_cast<float>((now - tintStart_) / tintDuration_);
    return Color::Lerp(tintFrom_, tintTo_, t);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Starts from the tint shown now, so a fade that interrupts another doesn't jump.
    Color from = TintColor();
    if (!useAlpha) target.a = from.a;
    tintFrom_ = from;
    tintTo_ = target;
    tintUnscaled_ = ignoreTimeScale;
    // Must use the clock that TintColor picks through tintUnscaled_, or the elapsed time would be
    // meaningless.
    tintStart_ = ignoreTimeScale ? Time::unscaledTime() : Time::time();
    tintDuration_ = std::max(0.0f, duration);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    Color target = TintColor();
    target.a = alpha;
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

bool Graphic::Raycast(Vector2 p) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Matrix4x4 inv = rt->WorldToLocalMatrix();
    // Testing in local space makes rotation and scale count. Points on the edges are hits.
    Vector4 local = inv * Vector4(p, 0, 1);
    Rect r = rt->rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

void Graphic::SetNativeSize() {
    RectTransform* rt = rectTransform();
    Vector2 size = PreferredSize();
    if (!rt || size.x <= 0 || size.y <= 0) return;
    // With both anchors equal, sizeDelta is the size itself.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(size);
}

}  // namespace Platform::UI
