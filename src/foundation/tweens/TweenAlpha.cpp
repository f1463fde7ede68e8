/*
 * Fades whichever alpha source the object offers. The first read or write picks the target, and
 * later calls go through the cached reference.
 */
#include "foundation/tweens/TweenAlpha.h"

#include "foundation/tweens/TweenTargets.h"
#include "platform/ui/CanvasGroup.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

void TweenAlpha::FindTarget() {
    if (searched_) return;
    // Set before looking, so a search that finds nothing is not repeated; a component added
    // afterwards is not picked up.
    searched_ = true;
    const Platform::SceneObject& o = sceneObject();
    Platform::UI::Graphic* g = Detail::FindGraphic(o, true);
    if (!g) g = o.GetComponent<Platform::UI::Text>();
    if (g) {
        graphic_ = g;
        return;
    }
    if (auto* cg = o.GetComponent<Platform::UI::CanvasGroup>()) {
        group_ = cg;
        return;
    }
    material_ = Detail::RendererMaterial(o);
}

float TweenAlpha::value() {
    FindTarget();
    if (auto* g = graphic_.Get()) return g->color.a;
    if (auto* cg = group_.Get()) return cg->alpha;
    if (auto* m = material_.Get()) return m->color().a;
    return 0;
}

void TweenAlpha::SetValue(float alpha) {
    FindTarget();
    if (auto* g = graphic_.Get()) {
        g->color.a = alpha;
    } else if (auto* cg = group_.Get()) {
        cg->alpha = alpha;
    } else if (auto* m = material_.Get()) {
        // The colour is copied and written back whole, which keeps red, green and blue.
        Platform::Color c = m->color();
        c.a = alpha;
        m->SetColor(c);
    }
}

// From 1 to 0 with f = 0.25 gives an alpha of 0.75.
void TweenAlpha::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
