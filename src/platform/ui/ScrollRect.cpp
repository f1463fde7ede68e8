/*
 * Moves a content rectangle inside a view rectangle in response to drags, wheel steps, inertia and
 * code. Most entry points first call UpdateBounds, which measures both rectangles in the view's
 * local space, and CalculateOffset then tells how far a proposed move would leave a gap at an
 * edge. The drag handlers place the content directly, while LateUpdate runs the spring and the
 * fling once the drag has ended. LateUpdate finishes with NotifyIfChanged, whose stored position
 * also serves the next frame's measurement of drag velocity.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace Platform::UI {

namespace {
// A critically damped spring step toward `target`.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    // The floor keeps omega finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Rational approximation of exp(-x). With smoothTime 0.1 and dt 0.016, omega is 20, x is 0.32
    // and e is about 0.726.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    // An infinite maxSpeed, as LateUpdate passes, makes this limit infinite, so the clamp below
    // changes nothing.
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float result = target + (change + temp) * e;
    // A step that would cross the target lands on it with zero velocity, so the spring does not
    // oscillate. The division needs dt above zero, which LateUpdate checks before calling.
    if ((original - current > 0) == (result > original)) {
        result = original;
        velocity = (result - original) / dt;
    }
    return result;
}
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return sceneObject().rectTransform();
}

void ScrollRect::OnEnable() {
    // Without a previous sample, the first NotifyIfChanged after enabling records the state and
    // calls nobody, and no velocity is derived from an old position.
    havePrev_ = false;
    velocity_ = {0, 0};
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    RectTransform* c = content.Get();
    if (!view) return;
    Rect vr = view->rect();
    viewBounds_ = {{vr.xMin(), vr.yMin()}, {vr.xMax(), vr.yMax()}};
    if (!c) {
        contentBounds_ = {};
        return;
    }
    // The corners go through world space into the view's space, so scaled or rotated content
    // yields an axis-aligned box comparable with viewBounds_.
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Matrix4x4 toView = view->WorldToLocalMatrix();
    Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (auto& w : corners) {
        Vector4 p = toView * Vector4(w, 1);
        lo = glm::min(lo, Vector2(p.x, p.y));
        hi = glm::max(hi, Vector2(p.x, p.y));
    }
    contentBounds_ = {lo, hi};
    // Content smaller than the view counts as view-sized, placed by its pivot.
    Vector2 size = contentBounds_.size(), center = contentBounds_.center();
    Vector2 pivot = c->pivot();
    Vector2 excess = viewBounds_.size() - size;
    for (int i = 0; i < 2; ++i)
        if (excess[i] > 0) {
            // Example: a view spanning 0 to 100 with content at 40 to 100 and pivot 1 has an
            // excess of 40. The center moves from 70 to 50 and the box becomes 0 to 100, so
            // content resting at the pivot's end needs no correction.
            center[i] -= excess[i] * (pivot[i] - 0.5f);
            size[i] = viewBounds_.size()[i];
        }
    contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that, added to a move by delta, makes the content cover the view again,
// or zero where it already does. With the view at 0 to 100 and content at -50 to 150, a delta of
// 70 puts the content's min at 20 and gives -20. UpdateBounds makes the content at least
// view-sized, so one edge per axis is enough to correct.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset(0, 0);
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 min = contentBounds_.min + delta, max = contentBounds_.max + delta;
    if (horizontal) {
        if (min.x > viewBounds_.min.x)
            offset.x = viewBounds_.min.x - min.x;
        else if (max.x < viewBounds_.max.x)
            offset.x = viewBounds_.max.x - max.x;
    }
    if (vertical) {
        if (max.y < viewBounds_.max.y)
            offset.y = viewBounds_.max.y - max.y;
        else if (min.y > viewBounds_.min.y)
            offset.y = viewBounds_.min.y - min.y;
    }
    return offset;
}

// Turns an overshoot into a smaller one of the same sign that approaches viewSize but does not
// reach it. An overshoot of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 current = c->anchoredPosition();
    // A locked axis keeps its present coordinate, so callers may compute both axes freely.
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current) {
        c->SetAnchoredPosition(position);
        // The bounds must follow the move, since later offset and normalized calculations read
        // them.
        UpdateBounds();
    }
}

bool ScrollRect::ScreenToView(Vector2 screen, Vector2& local) const {
    RectTransform* view = ViewRect();
    if (!view) return false;
    // The screen point is used as a world point at z 0.
    Vector4 p = view->WorldToLocalMatrix() * Vector4(screen, 0, 1);
    local = {p.x, p.y};
    return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Stops a running fling before a drag has begun. Content past an edge is still pulled back by
    // LateUpdate.
    velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    // OnDrag works from this start point and the content's start position rather than from
    // per-event steps, so clamping during the drag accumulates no error.
    if (!ScreenToView(e.position, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!ScreenToView(e.position, local)) return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // This puts the content exactly at the edge, which is the final result for Clamped. Elastic
    // then gives back part of the overshoot: an offset of -100 in a view of 200 leaves the content
    // about 43 units past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // velocity_ is kept, so LateUpdate can continue the motion as a fling.
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    Vector2 delta = e.scrollDelta;
    // Wheel down moves the view down the content.
    delta.y *= -1;
    if (vertical && !horizontal) {
        // With a single scrolling axis, the larger wheel component drives it, so a sideways wheel
        // also scrolls a vertical list.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // The wheel stops at the ends (a rubber band is for the finger) and ends a fling.
    if (movementType != MovementType::Unrestricted) position += CalculateOffset(position - content->anchoredPosition());
    velocity_ = {0, 0};
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({0, 0});
    // A held drag owns the position, so spring and inertia wait until it ends.
    if (!dragging_ && (offset != Vector2(0, 0) || velocity_ != Vector2(0, 0)) && dt > 0) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                // The target is the nearest position without a gap. Speeds under 1 unit per second
                // are then cut to zero so the motion comes to rest.
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity,
                                            std::numeric_limits<float>::infinity(), dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity_[axis] = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of the frame rate: at 0.135,
                // a speed of 1000 falls to about 367 after half a second and to 135 after a whole
                // one.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The offset is recomputed because the one above describes the position before this
            // frame's motion.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    // Must run before NotifyIfChanged overwrites prevPosition_. The velocity moves toward the
    // latest drag speed by dt * 10, or 20% at 0.02 seconds, which smooths uneven pointer events;
    // the cap at 1 prevents overshooting in long frames.
    if (dragging_ && inertia && dt > 0 && havePrev_) {
        Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = velocity_ + (newVelocity - velocity_) * std::min(1.0f, dt * 10);
    }
    NotifyIfChanged();
}

void ScrollRect::NotifyIfChanged() {
    RectTransform* c = content.Get();
    if (!c) return;
    const bool changed = !havePrev_ || viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ ||
                         c->anchoredPosition() != prevPosition_;
    if (changed && havePrev_) {
        Vector2 value = normalizedPosition();
        // Iterating over a copy lets a callback add or remove listeners without invalidating the
        // loop.
        auto callbacks = onValueChanged;
        for (auto& cb : callbacks)
            if (cb) cb(value);
    }
    // Stored after the callbacks, so a scroll position set by a callback becomes the new baseline
    // and is not reported again next frame.
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = c->anchoredPosition();
    havePrev_ = true;
}

Vector2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}

float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    const float hidden = contentBounds_.size().x - viewBounds_.size().x;
    // Nothing is hidden, so there is no range to divide by and the result is one of the two ends.
    if (hidden <= 0) return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
    // Content 300 wide in a view of 100 hides 200; with its left edge 50 before the view's, the
    // result is 0.25.
    return (viewBounds_.min.x - contentBounds_.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    const float hidden = contentBounds_.size().y - viewBounds_.size().y;
    if (hidden <= 0) return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
    return (viewBounds_.min.y - contentBounds_.min.y) / hidden;
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }

// Inverse of the normalized getters. It bypasses SetContentAnchoredPosition, so it also moves an
// axis whose horizontal or vertical flag is off. The value is not clamped.
void ScrollRect::SetNormalized(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    // With the view's min at 0 and 200 units hidden, a value of 0.25 asks for a content min of
    // -50.
    const float minPosition = viewBounds_.min[axis] - value * hidden;
    const float delta = minPosition - contentBounds_.min[axis];
    if (std::fabs(delta) <= 0.01f) return;
    // The content may be scaled or rotated inside the view: move it by the view-space delta.
    RectTransform* view = ViewRect();
    Vector3 dView(0, 0, 0);
    dView[axis] = delta;
    // The zero w makes this a direction, so the matrices apply rotation and scale but no
    // translation.
    Vector4 world = view->LocalToWorldMatrix() * Vector4(dView, 0);
    Transform* parent = c->parent();
    Vector4 local = parent ? parent->WorldToLocalMatrix() * world : world;
    Vector2 p = c->anchoredPosition() + Vector2(local.x, local.y);
    c->SetAnchoredPosition(p);
    UpdateBounds();
    // Otherwise a running fling would carry the content away from the requested position.
    velocity_[axis] = 0;
}

}  // namespace Platform::UI
