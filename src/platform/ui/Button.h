#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Selectable.h"

namespace Platform::UI {

// A control that runs its onClick callbacks when it is clicked (pressed
// and released over it without dragging away) while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    std::vector<std::function<void()>> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    // Runs onClick as a click would (nothing when not interactable).
    void Press();
};

}  // namespace Platform::UI
