#pragma once
#include "foundation/tweens/UITweener.h"

namespace Platform {
class Material;
namespace UI {
class CanvasGroup;
class Graphic;
}  // namespace UI
}  // namespace Platform

namespace Mervanta::Utilities::Deprecated::Tweens {

// Fades its object: the alpha of its image, raw image or text, else of its
// canvas group, else of its renderer's material colour (first found).
class TweenAlpha : public UITweener {
public:
    float from = 1;
    float to = 1;

    float value();
    void SetValue(float alpha);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    void FindTarget();
    bool searched_ = false;
    Platform::Ref<Platform::UI::Graphic> graphic_;
    Platform::Ref<Platform::UI::CanvasGroup> group_;
    Platform::Ref<Platform::Material> material_;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
