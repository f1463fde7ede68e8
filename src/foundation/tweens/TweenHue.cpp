/*
 * Reads and writes one float property of the renderer's material, blending it between from and to.
 */
#include "foundation/tweens/TweenHue.h"

#include "foundation/tweens/TweenTargets.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::Material* TweenHue::Target() {
    // The lookup is repeated while the reference is empty, so a later renderer can still be found.
    if (!material_) material_ = Detail::RendererMaterial(sceneObject());
    return material_.Get();
}

float TweenHue::value() {
    auto* m = Target();
    return m ? m->GetFloat(HuePropertyName) : 0.0f;
}

void TweenHue::SetValue(float hue) {
    if (auto* m = Target()) m->SetFloat(HuePropertyName, hue);
}

void TweenHue::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
