/*
 * Holds the toggles of a group and turns the others off when one goes on. Toggles register
 * themselves and call NotifyToggleOn after setting their own isOn; TurnOff then writes isOn
 * directly instead of going through Toggle::Set.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/ui/Toggle.h"

namespace Platform::UI {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    // Entries of destroyed toggles are dropped here, and a second registration of the same toggle
    // changes nothing.
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    for (auto& t : toggles_)
        if (t.Get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::TurnOff(Toggle& t, bool sendCallback) {
    // State and graphic change before the callbacks, so these already see the toggle off.
    t.isOn = false;
    t.ShowGraphic(t.toggleTransition == Toggle::ToggleTransition::None);
    if (!sendCallback) return;
    auto callbacks = t.onValueChanged;
    for (auto& cb : callbacks)
        if (cb) cb(false);
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // Callbacks may register or unregister toggles, so the loop walks a copy.
    auto list = toggles_;
    for (auto& ref : list) {
        Toggle* t = ref.Get();
        if (!t || t == toggle || !t->isOn) continue;
        TurnOff(*t, sendCallback);
    }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& ref : toggles_)
        if (Toggle* t = ref.Get(); t && t->isOn) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    auto list = toggles_;
    for (auto& ref : list) {
        Toggle* t = ref.Get();
        if (!t || !t->isOn) continue;
        TurnOff(*t, sendCallback);
    }
}

}  // namespace Platform::UI
