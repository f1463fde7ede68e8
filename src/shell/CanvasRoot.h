#pragma once
#include <vector>

#include "foundation/tweens/UITweener.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

namespace Tivolanti::UI {

// The root view of a screen: holds its widgets and plays its entry
// animation (presentation tweens forward) when it starts and its exit
// animation (backward) when a scene change is announced.
class CanvasRoot : public Platform::Component {
public:
    using Tweeners = std::vector<Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener>>;

    Platform::UI::Canvas* Canvas();
    const std::vector<Platform::Ref<Platform::Transform>>& RotatingTransforms() const { return rotatingTransforms; }
    const Tweeners& PresentationTweeners() const { return presentationTweeners; }
    void PlayPresentationTweeners(bool forward);

    // Scene values.
    std::vector<Platform::Ref<Platform::Transform>> rotatingTransforms;
    Tweeners presentationTweeners;

protected:
    void Start() override;

private:
    Platform::Ref<Platform::UI::Canvas> canvas_;
};

}  // namespace Tivolanti::UI
