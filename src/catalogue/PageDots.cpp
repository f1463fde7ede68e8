/*
 * Checks after each frame's updates which page lies nearest the middle of the view and marks its
 * dot. The dots are rebuilt when the number of pages changes, and recoloured and scaled only when
 * the page or the count differs from what is shown.
 */
#include "catalogue/PageDots.h"

#include <cmath>
#include <limits>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

namespace Tivolanti::UI {

void PageDots::LateUpdate() {
    DrawingSelectionRoot* r = root.Get();
    if (!r) return;
    const auto pages = r->Pages().Components();
    // The page in view is the one nearest the middle of the page view.
    int current = 0;
    if (UICenterOnClosestChild* centring = r->PageCentering()) {
        const Vector3 middle = centring->transform().position();
        float best = std::numeric_limits<float>::max();
        for (size_t i = 0; i < pages.size(); ++i) {
            const float d = std::fabs(pages[i]->transform().position().x - middle.x);
            if (d < best) best = d, current = int(i);
        }
    }
    const int count = int(pages.size());
    // Rebuild resets shownPage to -1, so new dots get their colours below even when the page in
    // view is the same.
    if (count != shownPages) Rebuild(count);
    if (current == shownPage && count == shownPages) return;
    shownPage = current;
    for (size_t i = 0; i < dots.size(); ++i)
        if (auto* dot = dots[i].Get()) {
            dot->color = int(i) == current ? currentColor : otherColor;
            const float s = int(i) == current ? 1.25f : 1.0f;
            dot->transform().SetLocalScale({s, s, 1});
        }
}

void PageDots::Rebuild(int pages) {
    for (auto& d : dots)
        if (d) Object::Destroy(&d->sceneObject());
    dots.clear();
    shownPages = pages;
    shownPage = -1;
    // The count is already recorded, so a single page does not cause a rebuild every frame.
    if (pages < 2) return;
    // Centres the row: three dots of 22 with gaps of 14 are 94 wide, which puts their middles at
    // -36, 0 and 36.
    const float width = float(pages) * dotSize + float(pages - 1) * dotSpacing;
    for (int i = 0; i < pages; ++i) {
        SceneObject& o = SceneObject::CreateUI("Dot " + std::to_string(i + 1), &sceneObject());
        o.rectTransform()->Place({0.5f, 0.5f}, {-width / 2 + dotSize / 2 + float(i) * (dotSize + dotSpacing), 0},
                                 {dotSize, dotSize});
        auto& image = o.AddComponent<Platform::UI::Image>();
        image.sprite = dotSprite.Get();
        image.raycastTarget = false;
        dots.emplace_back(&image);
    }
}

}  // namespace Tivolanti::UI
