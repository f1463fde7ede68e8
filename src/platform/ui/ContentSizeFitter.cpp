/*
 * Takes one preferred size, from the first enabled layout element on the object or else from its
 * Graphic, and writes it to sizeDelta on each axis that is not Unconstrained.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"

namespace Platform::UI {

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = sceneObject().rectTransform();
    if (!rt || (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)) return;
    Vector2 preferred(0, 0);
    bool found = false;
    for (auto& c : sceneObject().Components()) {
        if (!c->Enabled()) continue;
        if (auto* e = dynamic_cast<ILayoutElement*>(c.get())) {
            preferred = e->PreferredLayoutSize();
            found = true;
            break;
        }
    }
    if (!found)
        if (auto* g = sceneObject().GetComponent<Graphic>()) preferred = g->PreferredSize(), found = true;
    if (!found) return;
    const Rect parent = rt->ParentRect();
    Vector2 delta = rt->sizeDelta();
    // sizeDelta is the size beyond the anchor span. A preferred width of 300 in a parent 400 wide,
    // with anchors from 0 to 0.5, gives 300 - 200 = 100.
    if (horizontalFit == FitMode::PreferredSize)
        delta.x = preferred.x - parent.width * (rt->anchorMax().x - rt->anchorMin().x);
    if (verticalFit == FitMode::PreferredSize)
        delta.y = preferred.y - parent.height * (rt->anchorMax().y - rt->anchorMin().y);
    rt->SetSizeDelta(delta);
}

}  // namespace Platform::UI
