/*
 * Gives the maker its panel's rectangle, size and shape count, and passes pointer entry and exit
 * on as events.
 */
#include "maker/DrawingMakerDrawing.h"

#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Tivolanti::Drawings {

RectTransform* DrawingMakerDrawing::RectTransform() {
    if (!rectTransform && HasOwner()) rectTransform = sceneObject().rectTransform();
    return rectTransform.Get();
}

Vector2 DrawingMakerDrawing::Size() {
    // Inside the class the method hides the type of the same name, hence the Platform prefix.
    Platform::RectTransform* rt = RectTransform();
    if (!rt) return {0, 0};
    const Rect r = rt->rect();
    return {r.width, r.height};
}

int DrawingMakerDrawing::NumberOfPlacedShapes() const {
    SceneObject* outlines = shapesOutlinesContainer.Get();
    if (!outlines) return 0;
    int n = 0;
    // Three children with one pending give 2.
    for (const auto& child : outlines->Children())
        if (!child->IsDestroyPending() && !child->IsDestroyed()) ++n;
    return n;
}

void DrawingMakerDrawing::OnPointerEnter(UI::PointerEventData&) { Events::Notify(PointerEntered, this); }
void DrawingMakerDrawing::OnPointerExit(UI::PointerEventData&) { Events::Notify(PointerExited, this); }

}  // namespace Tivolanti::Drawings
