/*
 * Runs the onClick callbacks on a left click or Press.
 */
#include "platform/ui/Button.h"

namespace Platform::UI {

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    // A callback may destroy the button, which ends the loop through self.
    Ref<Button> self(this);
    auto callbacks = onClick;  // a callback may change the list
    for (auto& cb : callbacks) {
        if (!self) return;
        if (cb) cb();
    }
}

}  // namespace Platform::UI
