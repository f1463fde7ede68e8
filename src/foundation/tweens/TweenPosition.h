#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

// Moves its object: the world position when `worldSpace` is set, else the local one.
class TweenPosition : public UITweener {
public:
    Platform::Vector3 from{0, 0, 0};
    Platform::Vector3 to{0, 0, 0};
    bool worldSpace = false;

    Platform::Vector3 value() const;
    void SetValue(Platform::Vector3 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
