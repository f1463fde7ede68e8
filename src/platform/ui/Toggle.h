#pragma once
#include <functional>
#include <vector>

#include "platform/ui/Selectable.h"

namespace Platform::UI {

class Graphic;
class ToggleGroup;

// An on/off control: a click flips isOn (within a group, turning the others
// off), shows `graphic` while on and runs onValueChanged with the new value.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    enum class ToggleTransition { None, Fade };

    bool isOn = false;
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    std::vector<std::function<void(bool)>> onValueChanged;

    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    void SetGroup(ToggleGroup* newGroup);

    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowGraphic(bool instant);
};

}  // namespace Platform::UI
