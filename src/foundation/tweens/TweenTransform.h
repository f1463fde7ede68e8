#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Platform {
class Transform;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Moves its object between the world poses of two other transforms. Without
// `from` it starts from where the object stood at the first step.
class TweenTransform : public UITweener {
public:
    Platform::Ref<Platform::Transform> from;
    Platform::Ref<Platform::Transform> to;

    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    bool haveStart_ = false;
    Platform::Vector3 startPosition_{0, 0, 0};
    Platform::Quaternion startRotation_{1, 0, 0, 0};
    Platform::Vector3 startScale_{1, 1, 1};
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
