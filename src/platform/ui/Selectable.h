#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/EventHandlers.h"

namespace Platform {
class Sprite;
}

namespace Platform::UI {

class Graphic;

// Colours of a control's states, multiplied into its target graphic.
struct ColorBlock {
    Color normalColor = Color::White();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

// Sprites of a control's states for the sprite-swap transition.
struct SpriteState {
    Ref<Sprite> highlightedSprite;
    Ref<Sprite> pressedSprite;
    Ref<Sprite> selectedSprite;
    Ref<Sprite> disabledSprite;
};

// Base of the controls: interactable flag, hover and press tracking and the
// visual transition of its target graphic between normal, highlighted,
// pressed, selected and disabled.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    Ref<Graphic> targetGraphic;

    bool IsInteractable() const;
    void SetInteractable(bool value) { interactable = value; }
    SelectionState currentSelectionState() const;
    bool IsPressed() const { return pressed_ && inside_; }
    bool IsHighlighted() const { return inside_; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void Select();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Applies the transition for the present state (instantly or faded).
    void DoStateTransition(SelectionState state, bool instant);

    bool pressed_ = false;
    bool inside_ = false;
    bool selected_ = false;
    SelectionState shownState_ = SelectionState::Normal;
    bool shownValid_ = false;
    Ref<Sprite> normalSprite_;
};

}  // namespace Platform::UI
