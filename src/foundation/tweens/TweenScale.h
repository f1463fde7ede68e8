/*
 * Declares a tween that blends a local scale per axis; the base supplies the timing and easing.
 */
#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

// Scales its object (local scale).
class TweenScale : public UITweener {
public:
    // Both ends default to 1, so an unconfigured tween writes scale 1.
    Platform::Vector3 from{1, 1, 1};
    Platform::Vector3 to{1, 1, 1};

    Platform::Vector3 value() const;
    void SetValue(Platform::Vector3 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
