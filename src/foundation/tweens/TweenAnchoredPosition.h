/*
 * Declares a tween whose update blends from and to and passes the result to SetValue.
 */
#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Platform {
class RectTransform;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Slides a user-interface object: the anchored position of its rectangle transform.
class TweenAnchoredPosition : public UITweener {
public:
    Platform::Vector2 from{0, 0};
    Platform::Vector2 to{0, 0};

    Platform::Vector2 value() const;
    void SetValue(Platform::Vector2 v);
    // Captures the position at the moment of the call; later movement does not change from.
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    // Looked up on each call, not cached; may be null.
    Platform::RectTransform* Rect() const;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
