/*
 * Switches a toggle on and off, keeps its group in step and fades its graphic to match. Clicks and
 * the setters all end in Set, which asks the group whether switching off is allowed, stores isOn,
 * has the group turn the others off and then runs the callbacks. Enabling registers with the group
 * and disabling unregisters.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/ToggleGroup.h"

namespace Platform::UI {

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (auto* g = group.Get()) g->RegisterToggle(this);
    ShowGraphic(true);
}

void Toggle::Start() {
    // The group may have been set after the toggle was enabled.
    if (auto* g = group.Get()) g->RegisterToggle(this);
    ShowGraphic(true);
}

void Toggle::OnDisable() {
    if (auto* g = group.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (auto* g = group.Get()) g->UnregisterToggle(this);
    group = newGroup;
    // A disabled toggle only stores the group; OnEnable registers it later.
    if (newGroup && IsActiveAndEnabled()) {
        newGroup->RegisterToggle(this);
        if (isOn) newGroup->NotifyToggleOn(this);
    }
}

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
    if (isOn == value) return;
    ToggleGroup* g = group.Get();
    if (g && IsActiveAndEnabled()) g->RegisterToggle(this);
    // The last toggle of a group that must keep one on stays on.
    if (!value && g && !g->allowSwitchOff && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // isOn is still true here, so this toggle may be in the list itself and must not count as
        // the other one.
        bool other = false;
        for (Toggle* t : g->ActiveToggles()) other |= t != this;
        if (!other) return;
    }
    isOn = value;
    if (value && g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) g->NotifyToggleOn(this, notify);
    ShowGraphic(toggleTransition == ToggleTransition::None);
    if (!notify) return;
    // A callback may destroy this toggle or edit the list, so the loop checks a reference and
    // walks a copy.
    Ref<Toggle> self(this);
    auto callbacks = onValueChanged;
    for (auto& cb : callbacks) {
        if (!self) return;
        if (cb) cb(value);
    }
}

void Toggle::ShowGraphic(bool instant) {
    if (Graphic* g = graphic.Get()) g->CrossFadeAlpha(isOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn);
}

}  // namespace Platform::UI
