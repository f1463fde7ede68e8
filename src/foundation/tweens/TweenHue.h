/*
 * Declares a tween over one material float, with the material reference cached between calls.
 */
#pragma once
#include "foundation/tweens/UITweener.h"

namespace Platform {
class Material;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Turns the "_Hue" float of its renderer's material.
class TweenHue : public UITweener {
public:
    // Shared by the read and the write, so both address the same shader property.
    static constexpr const char* HuePropertyName = "_Hue";

    float from = 0;
    float to = 1;

    float value();
    void SetValue(float hue);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    // May return null; value then gives 0 and SetValue does nothing.
    Platform::Material* Target();
    Platform::Ref<Platform::Material> material_;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
