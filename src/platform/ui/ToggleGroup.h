#pragma once
#include <vector>

#include "platform/scene/Component.h"

namespace Platform::UI {

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Turns every other toggle off.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);

private:
    // Turned off directly: the group's rule must not keep it on.
    static void TurnOff(Toggle& t, bool sendCallback);

    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace Platform::UI
