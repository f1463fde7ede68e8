/*
 * Keeps a value within a range and shows it through the anchors of a handle and a fill rectangle.
 * Pointer presses and drags become a fraction of the rail in MoveTo, which goes through
 * SetNormalizedValue, while Set limits the value, refreshes the visuals and notifies listeners.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/PointerEventData.h"

namespace Platform::UI {

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, a value of 2.5
    // gives 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Fits the stored value to the current range and places the visuals without notifying.
    Set(value_, false);
}

void Slider::Set(float v, bool notify) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // Needed before the clamp, which would let NaN through.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::nearbyint(v);
    const bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify) {
        auto callbacks = onValueChanged;
        for (auto& f : callbacks)
            if (f) f(value_);
    }
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (Reversed()) t = 1 - t;
    const int axis = Vertical() ? 1 : 0;
    if (RectTransform* h = handleRect.Get()) {
        Vector2 mn = h->anchorMin(), mx = h->anchorMax();
        mn[axis] = t;
        mx[axis] = t;
        h->SetAnchors(mn, mx);
        Vector2 p = h->anchoredPosition();
        p[axis] = 0;
        h->SetAnchoredPosition(p);
    }
    if (RectTransform* f = fillRect.Get()) {
        Vector2 mn = f->anchorMin(), mx = f->anchorMax();
        // The fill grows from the value's starting end: reversed at 0.3, t is 0.7 and the fill
        // spans 0.7 to 1.
        mn[axis] = Reversed() ? t : 0;
        mx[axis] = Reversed() ? 1 : t;
        f->SetAnchors(mn, mx);
    }
}

void Slider::MoveTo(Vector2 screenPoint) {
    RectTransform* rail = nullptr;
    // The handle's anchors are fractions of its parent, so the pointer is measured against that
    // same rectangle.
    if (RectTransform* h = handleRect.Get(); h && h->sceneObject().Parent())
        rail = h->sceneObject().Parent()->rectTransform();
    if (!rail) rail = sceneObject().rectTransform();
    if (!rail) return;
    Vector3 c[4];
    rail->GetWorldCorners(c);
    const int axis = Vertical() ? 1 : 0;
    const float from = c[0][axis], to = c[2][axis];
    if (to == from) return;
    float t = std::clamp((screenPoint[axis] - from) / (to - from), 0.0f, 1.0f);
    // Mirrors the flip in UpdateVisuals, so the handle lands under the pointer.
    if (Reversed()) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    MoveTo(e.position);
}

// Without a threshold, small movements already adjust the value.
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    MoveTo(e.position);
}

}  // namespace Platform::UI
