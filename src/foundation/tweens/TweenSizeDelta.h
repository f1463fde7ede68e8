#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Platform {
class RectTransform;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Grows or shrinks a user-interface object through the size delta of its rectangle transform.
class TweenSizeDelta : public UITweener {
public:
    Platform::Vector2 from{100, 100};
    Platform::Vector2 to{100, 100};

    Platform::Vector2 value() const;
    void SetValue(Platform::Vector2 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    Platform::RectTransform* Rect() const;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
