#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Platform {
class RectTransform;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Animates the width or the height of a user-interface object, keeping its anchors:
// only the size delta along `axis` changes.
class TweenAnchoredSize : public UITweener {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    float from = 100;
    float to = 100;
    Axis axis = Axis::Horizontal;

    float value() const;
    void SetValue(float size);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    Platform::RectTransform* Rect() const;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
