#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

// Turns its object between two sets of Euler angles (degrees, local rotation).
// The angles are interpolated one by one, so a turn from 0 to 720 spins twice;
// with `quaternionLerp` the shortest turn between the two rotations is taken.
class TweenRotation : public UITweener {
public:
    Platform::Vector3 from{0, 0, 0};
    Platform::Vector3 to{0, 0, 0};
    bool quaternionLerp = false;

    Platform::Quaternion value() const;
    void SetValue(Platform::Quaternion q);
    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
