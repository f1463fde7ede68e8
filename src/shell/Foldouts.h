/*
 * Declares screen helpers that are set up through public scene fields and run from component and
 * pointer callbacks. Layout classes compute their tween targets at start or awake, so changing
 * their fields later takes effect only when the setup method is called again. Links to other
 * objects are held as refs and tested before they are used, so an empty one is skipped.
 */
#pragma once
#include <functional>
#include <vector>

#include "foundation/tweens/TweenAnchoredPosition.h"
#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/UITweener.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"

namespace Tivolanti::UI {

// Fans its buttons out on an arc from startAngle over angle degrees.
class FoldoutController : public Platform::Component {
public:
    Platform::Event<FoldoutController*> Toggled;
    bool IsUnfolded() const { return isUnfolded; }
    // Changes only the flag and moves nothing: after SetIsUnfolded(true) on a folded menu, the
    // next Toggle plays the tweens backward.
    void SetIsUnfolded(bool unfolded) { isUnfolded = unfolded; }
    void SetupUI();
    void Toggle();

    // Scene values.
    float startAngle = 0;
    float angle = 90;
    // When set, each button is also turned about z to its own angle on the arc, keeping its x and
    // y rotation.
    bool controlRotationsEnabled = false;
    float unfoldedLength = 100;
    // List order decides the place on the arc, the first entry standing at startAngle.
    std::vector<Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::TweenAnchoredPosition>> controlledTweeners;
    std::vector<Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener>> otherTweeners;
    bool isUnfolded = false;

protected:
    void Start() override { SetupUI(); }
};

// Lays the buttons below a container out on a circle.
class SettingsUIController : public Platform::Component {
public:
    void SetupButtons();
    Platform::Ref<Platform::SceneObject> buttonsContainer;
    float buttonsRotationRadius = 100;

protected:
    void Awake() override { SetupButtons(); }
};

// Holds links to a foldout and a tween, with no behaviour of its own.
class SettingsFoldoutHelper : public Platform::Component {
public:
    Platform::Ref<FoldoutController> foldout;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> shareTweener;
};

// Snaps a scroll view so that the child nearest to the middle is centred.
class UICenterOnClosestChild : public Platform::Component,
                               public Platform::UI::IBeginDragHandler,
                               public Platform::UI::IEndDragHandler {
public:
    Platform::Event<> OnCenter;

    Platform::UI::ScrollRect* ScrollRect();
    Platform::Transform* Selected() const { return selected.Get(); }
    // Stores the choice without scrolling to it; CenterOn with a child does both.
    void SetSelected(Platform::Transform* t) { selected = t; }
    int SelectedIndex() const;
    Platform::Transform* GetClosestChild();
    void CenterOnClosestChild(bool instantly);
    void CenterOn(int index, bool instantly);
    void CenterOn(Platform::Transform* child, bool instantly);
    // Scrolls to a world position and leaves the selected child as it was.
    void CenterOn(Platform::Vector3 target, bool instantly);

    void OnBeginDrag(Platform::UI::PointerEventData& eventData) override;
    void OnEndDrag(Platform::UI::PointerEventData& eventData) override;

    // Scene values.
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::TweenPosition> scrollTween;
    // When false, the view glides or jumps to the nearest child on awake, depending on whether
    // scrollTween is set.
    bool dontRecenterOnAwake = false;

protected:
    void Awake() override;

private:
    Platform::Ref<Platform::UI::ScrollRect> scrollRect_;
    Platform::Ref<Platform::Transform> selected;
};

// Tracks a pointer drag on its object in screen pixels.
class PointerDragCoordinator : public Platform::Component,
                               public Platform::UI::IBeginDragHandler,
                               public Platform::UI::IDragHandler,
                               public Platform::UI::IEndDragHandler {
public:
    Platform::Event<PointerDragCoordinator*> DragBegun, DragContinued, DragEnded;
    // Drag moves are ignored while this is false, so a listener can clear it to mute DragContinued
    // until the next begin; DragEnded still fires.
    bool Dragging = false;
    Platform::Vector2 DragBeginPosition{0, 0}, DragPreviousPosition{0, 0}, DragCurrentDelta{0, 0};
    Platform::Vector2 DragCurrentPosition() const { return dragCurrentPosition; }
    void SetDragCurrentPosition(Platform::Vector2 position);

    void OnBeginDrag(Platform::UI::PointerEventData& eventData) override;
    void OnDrag(Platform::UI::PointerEventData& eventData) override;
    void OnEndDrag(Platform::UI::PointerEventData& eventData) override;

    Platform::Ref<Platform::Component> enablingCollider;

private:
    Platform::Vector2 dragCurrentPosition{0, 0};
};

// Forwards its object's drags as named messages ("OnBeginDrag", "OnDrag",
// "OnEndDrag", with the PointerEventData*) to other objects; optionally
// keeps the controls below it from being pressed while a drag runs.
class PointerDragDispatcher : public Platform::Component,
                              public Platform::UI::IBeginDragHandler,
                              public Platform::UI::IDragHandler,
                              public Platform::UI::IEndDragHandler {
public:
    const std::vector<Platform::UI::Selectable*>& Selectables();
    void OnBeginDrag(Platform::UI::PointerEventData& eventData) override;
    void OnDrag(Platform::UI::PointerEventData& eventData) override;
    void OnEndDrag(Platform::UI::PointerEventData& eventData) override;

    // Controls are switched off when the drag moves rather than at its begin, and on again after
    // the delegates got the end message.
    bool makeSelectablesNonInteractive = false;
    std::vector<Platform::Ref<Platform::SceneObject>> delegates;

private:
    void SetSelectablesInteractable(bool interactable);
    bool collected_ = false;
    std::vector<Platform::UI::Selectable*> selectables_;
    std::vector<Platform::Ref<Platform::UI::Selectable>> selectableRefs_;
};

// Passes pointer enter and exit to the delegates in list order, as messages named after the
// handler with a pointer to the event data.
class PointerEnterDispatcher : public Platform::Component,
                               public Platform::UI::IPointerEnterHandler,
                               public Platform::UI::IPointerExitHandler {
public:
    void OnPointerEnter(Platform::UI::PointerEventData& eventData) override;
    void OnPointerExit(Platform::UI::PointerEventData& eventData) override;
    std::vector<Platform::Ref<Platform::SceneObject>> delegates;
};

// Fires when a device is lifted from lying face up to upright.
class VerticalMotionHelper : public Platform::Component {
public:
    // CurrentOrientation produces only LandscapeRight, for upright, and FaceUp; IsDeviceVertical
    // is thus true just for the former.
    enum class Orientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };
    static Orientation CurrentOrientation();
    static bool IsDeviceVertical();
    bool WasDeviceHorizontal() const { return previousOrientation == Orientation::FaceUp; }

    float FiringTimeout() const { return firingTimeout; }
    // Seconds that must pass since start or the last firing before a lift can fire.
    float firingTimeout = 1.0f;
    // Run in order while the list is being iterated, so an entry must not add to or remove from
    // it.
    std::vector<std::function<void()>> onVerticalAction;

protected:
    void Start() override;
    void Update() override;

private:
    Orientation previousOrientation = Orientation::Unknown;
    float firingElapsed = 0;
};

}  // namespace Tivolanti::UI
