/*
 * Implements interface helpers driven by component callbacks: two button layouts, a snapping
 * scroll view, drag and hover handling, and a lift detector. The layouts set tween targets, and
 * the buttons travel there when the tweens play. The scroll view goes from choosing a child to
 * shifting the content so that the child meets the viewport. The drag classes either record
 * pointer positions and raise events or pass the event on by message name, and the lift detector
 * compares each frame's orientation with the one before.
 */
#include "shell/Foldouts.h"

#include <cmath>
#include <limits>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::UI {

void FoldoutController::SetupUI() {
    const size_t n = controlledTweeners.size();
    // The arc includes both ends, so n buttons have n - 1 gaps: 4 buttons over 90 degrees stand at
    // 0, 30, 60 and 90 from startAngle. The n >= 2 test avoids dividing by zero for a single
    // button, which stays at startAngle.
    const float step = n >= 2 ? angle * Mathf::PI / 180.0f / float(n - 1) : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        auto* tween = controlledTweeners[i].Get();
        if (!tween) continue;
        const float a = startAngle * Mathf::PI / 180.0f + float(i) * step;
        tween->to = {unfoldedLength * std::cos(a), unfoldedLength * std::sin(a)};
        if (controlRotationsEnabled) {
            Transform& t = tween->transform();
            const Vector3 e = t.localEulerAngles();
            t.SetLocalEulerAngles({e.x, e.y, a * 180.0f / Mathf::PI});
        }
    }
}

void FoldoutController::Toggle() {
    isUnfolded = !isUnfolded;
    for (auto& t : controlledTweeners)
        if (auto* tween = t.Get()) tween->Play(isUnfolded, false);
    for (auto& t : otherTweeners)
        if (auto* tween = t.Get()) tween->Play(isUnfolded, false);
    // Raised after the flag has changed and the tweens were told to play, so listeners read the
    // new state.
    Events::Notify(Toggled, this);
}

void SettingsUIController::SetupButtons() {
    SceneObject* container = buttonsContainer.Get();
    if (!container) return;
    auto tweens = container->GetComponentsInChildren<Tweens::TweenPosition>(false);
    const size_t n = tweens.size();
    for (size_t i = 0; i < n; ++i) {
        // Divides by n, not n - 1, because on a full circle the last button would otherwise land
        // on the first: 4 buttons stand at 0, 90, 180 and 270 degrees.
        const float a = 2.0f * Mathf::PI / float(n) * float(i);
        tweens[i]->to = {buttonsRotationRadius * std::cos(a), buttonsRotationRadius * std::sin(a), 0};
    }
}

Platform::UI::ScrollRect* UICenterOnClosestChild::ScrollRect() {
    if (!scrollRect_) scrollRect_ = GetComponent<Platform::UI::ScrollRect>();
    return scrollRect_.Get();
}

int UICenterOnClosestChild::SelectedIndex() const { return selected ? selected->sceneObject().SiblingIndex() : -1; }

void UICenterOnClosestChild::Awake() {
    if (!dontRecenterOnAwake) CenterOnClosestChild(false);
}

Transform* UICenterOnClosestChild::GetClosestChild() {
    auto* scroll = ScrollRect();
    if (!scroll || !scroll->content) return nullptr;
    Transform* viewport = scroll->viewport ? static_cast<Transform*>(scroll->viewport.Get()) : &transform();
    const Vector3 v = viewport->position();
    Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto& child : scroll->content->sceneObject().Children()) {
        const Vector3 p = child->transform().position();
        const float d = glm::length(Vector2(p.x - v.x, p.y - v.y));
        // The strict comparison keeps the earlier child on a tie; with no children the result
        // stays null.
        if (d < bestDistance) bestDistance = d, best = &child->transform();
    }
    return best;
}

void UICenterOnClosestChild::CenterOnClosestChild(bool instantly) { CenterOn(GetClosestChild(), instantly); }

void UICenterOnClosestChild::CenterOn(int index, bool instantly) {
    auto* scroll = ScrollRect();
    if (!scroll || !scroll->content) return;
    SceneObject& content = scroll->content->sceneObject();
    if (index < 0 || size_t(index) >= content.ChildCount()) return;
    CenterOn(&content.Child(size_t(index))->transform(), instantly);
}

void UICenterOnClosestChild::CenterOn(Transform* child, bool instantly) {
    if (!child) return;
    selected = child;
    CenterOn(child->position(), instantly);
}

void UICenterOnClosestChild::CenterOn(Vector3 target, bool instantly) {
    auto* scroll = ScrollRect();
    if (!scroll || !scroll->content) return;
    Transform& content = *scroll->content;
    Transform* viewport = scroll->viewport ? static_cast<Transform*>(scroll->viewport.Get()) : &transform();
    // Moves the content by the gap between target and viewport: with the viewport at x 0, the
    // target at 30 and the content at 10, the content goes to -20 and the target lands on 0.
    const Vector3 world = content.position() + (viewport->position() - target);
    // The result is used as the content's local position, so the content is expected to be a
    // direct child of the viewport.
    const Vector3 local = viewport->InverseTransformPoint(world);
    if (instantly || !scrollTween) {
        content.SetLocalPosition(local);
    } else {
        scrollTween->from = content.localPosition();
        scrollTween->to = local;
        scrollTween->ResetToBeginning();
        scrollTween->PlayForward();
    }
    // Raised as soon as the move is set, so with a tween the content is still on its way.
    Events::Notify(OnCenter);
}

void UICenterOnClosestChild::OnBeginDrag(Platform::UI::PointerEventData&) {
    // A running tween would pull the content against the pointer.
    if (auto* t = scrollTween.Get()) t->SetEnabled(false);
}

void UICenterOnClosestChild::OnEndDrag(Platform::UI::PointerEventData&) { CenterOnClosestChild(false); }

void PointerDragCoordinator::SetDragCurrentPosition(Vector2 position) {
    // Must run before the overwrite below: going from x 10 to x 25 gives previous 10 and delta 15.
    DragPreviousPosition = dragCurrentPosition;
    DragCurrentDelta = position - dragCurrentPosition;
    dragCurrentPosition = position;
}

void PointerDragCoordinator::OnBeginDrag(Platform::UI::PointerEventData& e) {
    Dragging = true;
    SetDragCurrentPosition(e.position);
    DragBeginPosition = e.position;
    Events::Notify(DragBegun, this);
}

void PointerDragCoordinator::OnDrag(Platform::UI::PointerEventData& e) {
    if (!Dragging) return;
    SetDragCurrentPosition(e.position);
    Events::Notify(DragContinued, this);
}

void PointerDragCoordinator::OnEndDrag(Platform::UI::PointerEventData&) {
    Dragging = false;
    Events::Notify(DragEnded, this);
}

const std::vector<Platform::UI::Selectable*>& PointerDragDispatcher::Selectables() {
    if (!collected_) {
        // Marked even if nothing is found, so the search runs once; controls added later are not
        // picked up.
        collected_ = true;
        selectables_ = GetComponentsInChildren<Platform::UI::Selectable>(true);
        for (auto* s : selectables_) selectableRefs_.emplace_back(s);
    }
    return selectables_;
}

void PointerDragDispatcher::SetSelectablesInteractable(bool interactable) {
    Selectables();
    for (auto& s : selectableRefs_)
        if (auto* selectable = s.Get()) selectable->SetInteractable(interactable);
}

void PointerDragDispatcher::OnBeginDrag(Platform::UI::PointerEventData& e) {
    for (auto& d : delegates)
        if (auto* o = d.Get()) o->SendMessage("OnBeginDrag", &e);
}

void PointerDragDispatcher::OnDrag(Platform::UI::PointerEventData& e) {
    if (makeSelectablesNonInteractive) SetSelectablesInteractable(false);
    for (auto& d : delegates)
        if (auto* o = d.Get()) o->SendMessage("OnDrag", &e);
}

void PointerDragDispatcher::OnEndDrag(Platform::UI::PointerEventData& e) {
    for (auto& d : delegates)
        if (auto* o = d.Get()) o->SendMessage("OnEndDrag", &e);
    if (makeSelectablesNonInteractive) SetSelectablesInteractable(true);
}

void PointerEnterDispatcher::OnPointerEnter(Platform::UI::PointerEventData& e) {
    for (auto& d : delegates)
        if (auto* o = d.Get()) o->SendMessage("OnPointerEnter", &e);
}

void PointerEnterDispatcher::OnPointerExit(Platform::UI::PointerEventData& e) {
    for (auto& d : delegates)
        if (auto* o = d.Get()) o->SendMessage("OnPointerExit", &e);
}

VerticalMotionHelper::Orientation VerticalMotionHelper::CurrentOrientation() {
    const Vector3 a = Input::acceleration();
    // Compares the pull in the screen plane with the pull through it: (0.9, 0, -0.4) gives 0.9 >=
    // 0.8 and counts as upright, (0.6, 0, -0.8) gives 0.6 < 1.6 and counts as face up.
    return glm::length(Vector2(a.x, a.y)) >= 2 * std::fabs(a.z) ? Orientation::LandscapeRight : Orientation::FaceUp;
}

bool VerticalMotionHelper::IsDeviceVertical() {
    const Orientation o = CurrentOrientation();
    return o == Orientation::Portrait || o == Orientation::PortraitUpsideDown || o == Orientation::LandscapeLeft ||
           o == Orientation::LandscapeRight;
}

void VerticalMotionHelper::Start() {
    previousOrientation = CurrentOrientation();
    firingElapsed = 0;
}

void VerticalMotionHelper::Update() {
    firingElapsed += Time::deltaTime();
    const Orientation current = CurrentOrientation();
    if (previousOrientation == Orientation::FaceUp && current == Orientation::LandscapeRight &&
        firingElapsed > firingTimeout) {
        for (auto& f : onVerticalAction)
            if (f) f();
        firingElapsed = 0;
    }
    // Updated even when the timeout blocked the action, so with a timeout of 1 a lift 0.6 s after
    // the last firing is dropped, and the device must lie flat again before the next can fire.
    previousOrientation = current;
}

}  // namespace Tivolanti::UI
