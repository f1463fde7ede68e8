/*
 * Blends two colours and writes the result to a graphic or, failing that, a renderer's material.
 * The target is chosen on first use and then kept.
 */
#include "foundation/tweens/TweenColor.h"

#include "foundation/tweens/TweenTargets.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

void TweenColor::FindTarget() {
    if (searched_) return;
    // Marks the search as done even if it fails, so later calls skip the component lookups.
    searched_ = true;
    const Platform::SceneObject& o = sceneObject();
    // The engine has no light or sprite renderer kinds: image, text, then material.
    Platform::UI::Graphic* g = Detail::FindGraphic(o, false);
    if (!g) g = o.GetComponent<Platform::UI::Text>();
    if (g) {
        graphic_ = g;
        return;
    }
    material_ = Detail::RendererMaterial(o);
}

Platform::Color TweenColor::value() {
    FindTarget();
    if (auto* g = graphic_.Get()) return g->color;
    if (auto* m = material_.Get()) return m->color();
    // With no target, capturing the current value as start or end stores black.
    return Platform::Color::Black();
}

void TweenColor::SetValue(Platform::Color c) {
    FindTarget();
    if (auto* g = graphic_.Get())
        g->color = c;
    else if (auto* m = material_.Get())
        m->SetColor(c);
}

void TweenColor::OnUpdate(float f, bool) {
    // Alpha is blended along with the colour channels, so differing alphas also fade the object.
    SetValue(Platform::Color(from.r * (1 - f) + to.r * f, from.g * (1 - f) + to.g * f, from.b * (1 - f) + to.b * f,
                             from.a * (1 - f) + to.a * f));
}

}  // namespace Mervanta::Utilities::Deprecated::Tweens
