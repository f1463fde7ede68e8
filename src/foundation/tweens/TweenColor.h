#pragma once
#include "foundation/tweens/UITweener.h"
#include "platform/core/Math.h"

namespace Platform {
class Material;
namespace UI {
class Graphic;
}
}  // namespace Platform

namespace Mervanta::Utilities::Deprecated::Tweens {

// Changes the colour of its image, else its text, else its renderer's material colour.
class TweenColor : public UITweener {
public:
    Platform::Color from = Platform::Color::White();
    Platform::Color to = Platform::Color::White();

    Platform::Color value();
    void SetValue(Platform::Color c);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    void FindTarget();
    bool searched_ = false;
    Platform::Ref<Platform::UI::Graphic> graphic_;
    Platform::Ref<Platform::Material> material_;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
