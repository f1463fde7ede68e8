/*
 * Tracks whether a control is pressed, hovered and selected, and shows the resulting state by
 * tinting its graphic or swapping its sprite. Event handlers change three flags,
 * currentSelectionState reduces them and interactability to one state, and DoStateTransition
 * displays it and remembers what was shown. Update compares that memory with the present state to
 * catch changes that arrive without an event.
 */
#include "platform/ui/Selectable.h"

#include "platform/graphics/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace Platform::UI {

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::EffectiveInteractable(sceneObject()); }

// The order of the tests is the priority. A selected control pressed and then left by the pointer
// has pressed_ set but inside_ clear, so it shows Selected until the pointer returns.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_ && inside_) return SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (inside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    // Remembered before any swap, as the sprite for Normal and for states that have none of their
    // own.
    if (auto* image = dynamic_cast<Image*>(targetGraphic.Get())) normalSprite_ = image->sprite;
}

void Selectable::OnEnable() { DoStateTransition(currentSelectionState(), true); }

void Selectable::OnDisable() {
    // Cleared so that a control enabled again does not come back hovered, pressed or selected.
    pressed_ = inside_ = selected_ = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::Update() {
    SelectionState s = currentSelectionState();
    // Interactability can change through the flag or a CanvasGroup with no pointer event, so it is
    // polled here.
    if (!shownValid_ || s != shownState_) DoStateTransition(s, false);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    // Recorded before the early returns, so a control without a usable graphic does not repeat the
    // transition every frame.
    shownState_ = state;
    shownValid_ = true;
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (transition == Transition::ColorTint) {
        Color c = colors.normalColor;
        switch (state) {
            case SelectionState::Normal:
                c = colors.normalColor;
                break;
            case SelectionState::Highlighted:
                c = colors.highlightedColor;
                break;
            case SelectionState::Pressed:
                c = colors.pressedColor;
                break;
            case SelectionState::Selected:
                c = colors.selectedColor;
                break;
            case SelectionState::Disabled:
                c = colors.disabledColor;
                break;
        }
        // A zero duration applies the tint without a fade.
        g->CrossFadeColor(c * colors.colorMultiplier, instant ? 0.0f : colors.fadeDuration, true, true);
    } else if (transition == Transition::SpriteSwap) {
        auto* image = dynamic_cast<Image*>(g);
        if (!image) return;
        Sprite* s = nullptr;
        switch (state) {
            case SelectionState::Normal:
                break;
            case SelectionState::Highlighted:
                s = spriteState.highlightedSprite.Get();
                break;
            case SelectionState::Pressed:
                s = spriteState.pressedSprite.Get();
                break;
            case SelectionState::Selected:
                s = spriteState.selectedSprite.Get();
                break;
            case SelectionState::Disabled:
                s = spriteState.disabledSprite.Get();
                break;
        }
        // An unassigned state sprite falls back to the normal one, so the previous state's sprite
        // does not linger.
        image->sprite = s ? Ref<Sprite>(s) : normalSprite_;
    }
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable())
        if (EventSystem* es = EventSystem::current()) es->SetSelectedSceneObject(&sceneObject());
    // Set even when not interactable. The state then still resolves to Disabled, but becomes
    // Pressed if the control is enabled while held.
    pressed_ = true;
    inside_ = true;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pressed_ = false;
    // A finger that lifts is gone: no hover state is left behind.
    if (e.pointerId >= 0) inside_ = false;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    inside_ = true;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    // pressed_ stays set, so moving back in with the button held shows Pressed again.
    inside_ = false;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::OnSelect(BaseEventData&) {
    selected_ = true;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::OnDeselect(BaseEventData&) {
    selected_ = false;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::Select() {
    // selected_ is not touched here; it changes in OnSelect and OnDeselect.
    if (EventSystem* es = EventSystem::current()) es->SetSelectedSceneObject(&sceneObject());
}

}  // namespace Platform::UI
