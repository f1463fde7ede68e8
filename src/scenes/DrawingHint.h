#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class Transform;
class SceneObject;
}  // namespace Platform

namespace Tivolanti::Scenes {

// A wordless hint: a finger taps a covered region (peel it first), taps a
// pen, then pours across the region. Shown the first time the screen opens
// and again after a stroke that poured only over the film; any touch hides it.
class DrawingHintAnimator : public Platform::Component {
public:
    static inline const std::string ShownPrefsKey = "DrawingHintShown";
    static constexpr float Duration = 4.2f;

    // Plays the hint with the region, the peeler and the pen at these world points.
    void Play(Platform::Vector3 region, Platform::Vector3 peeler, Platform::Vector3 pen);
    void Hide();
    bool Playing() const { return playing; }
    int TimesShown() const { return timesShown; }

    // Scene values: the finger, and the ring that pulses under a tap.
    Platform::Ref<Platform::SceneObject> hand;
    Platform::Ref<Platform::SceneObject> tapRing;
    int loops = 2;

protected:
    void Update() override;

private:
    Platform::Vector3 region{0, 0, 0}, peeler{0, 0, 0}, pen{0, 0, 0};
    float time = 0;
    bool playing = false;
    int timesShown = 0;
};

}  // namespace Tivolanti::Scenes
