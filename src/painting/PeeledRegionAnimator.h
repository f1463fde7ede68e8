#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
}
class ImageRegionPicker;
namespace Mervanta::Utilities::Deprecated::Tweens {
class UITweener;
}

// The film of a region lifting off when the region is peeled. Its object is
// the peel's pivot, placed at the middle of the peeled region; `piece`, a
// child quad over the whole drawing that shows the last-peeled mask in the
// film's colour, is shifted back so that it starts exactly over the region.
// Every tween on the pivot and its children plays forward from its start
// (scale, lift, fade); the piece hides when they have ended. The peeled mask
// itself changes at once, so the painting never waits for the animation.
class PeeledRegionAnimator : public Platform::Component {
public:
    bool IsPlaying() const;
    // Starts the animation over the region (also when it already plays).
    void Play(int regionIndex);

    // Scene values.
    Platform::Ref<ImageRegionPicker> picker;
    Platform::Ref<Platform::SceneObject> piece;
    // The drawing's size in its own plane (x along the texture's width, z along its height).
    Platform::Vector2 drawingSize{1, 1};
    // Where the piece goes while it lifts, from the region's middle, in the drawing's frame.
    Platform::Vector3 liftOffset{0.35f, 0.05f, 0.3f};

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void BeginListeningToPickerEvents();
    void EndListeningToPickerEvents();
    void PickerRegionPicked(ImageRegionPicker* sender, int regionIndex);
    std::vector<Mervanta::Utilities::Deprecated::Tweens::UITweener*> Tweens() const;
    // The middle of the region's bounding box, in texture coordinates; the drawing's middle when none.
    Platform::Vector2 RegionMiddle(int regionIndex) const;

    float restY = 0;
};
