#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Selectable.h"

namespace Platform {
class RectTransform;
}

namespace Platform::UI {

// A value between minValue and maxValue picked along a rail: the handle
// (placed inside handleRect's parent) and the fill follow the value; pressing
// or dragging on the slider moves the value to the pointer. Each pointer
// works it on its own, so two sliders take two fingers at once.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> handleRect;
    Ref<RectTransform> fillRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    std::vector<std::function<void(float)>> onValueChanged;

    float value() const { return value_; }
    // Clamped (and rounded for whole numbers); runs onValueChanged when it changed.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    // Moves the value to the screen point (the handle's rail is its parent's rectangle).
    void MoveTo(Vector2 screenPoint);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

protected:
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    bool Vertical() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom; }
    bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    float value_ = 0;
};

}  // namespace Platform::UI
