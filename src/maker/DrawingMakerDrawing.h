#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/scene/Transform.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"

namespace Tivolanti::Drawings {

// The maker's drawing panel: the backdrop (a blank page or the photo), the
// outline layer that holds the placed shapes and the interior layer that
// holds their interiors. Positions of placed shapes are in the panel's local
// units, with the outline layer's origin at the panel's pivot.
class DrawingMakerDrawing : public Platform::Component,
                            public Platform::UI::IPointerEnterHandler,
                            public Platform::UI::IPointerExitHandler {
public:
    Platform::Event<DrawingMakerDrawing*> PointerEntered;
    Platform::Event<DrawingMakerDrawing*> PointerExited;

    Platform::UI::Image* Background() const { return background.Get(); }
    Platform::SceneObject* ShapesOutlinesContainer() const { return shapesOutlinesContainer.Get(); }
    Platform::SceneObject* ShapesInteriorsContainer() const { return shapesInteriorsContainer.Get(); }
    // Looked up on first read and kept; none when the panel has no rectangle.
    Platform::RectTransform* RectTransform();
    // Width and height of the panel's rectangle; (0, 0) without one.
    Platform::Vector2 Size();

    // Shapes on the outline layer now, without those whose destruction is
    // pending: the number a newly placed shape is named with.
    int NumberOfPlacedShapes() const;

    void OnPointerEnter(Platform::UI::PointerEventData& eventData) override;
    void OnPointerExit(Platform::UI::PointerEventData& eventData) override;

    Platform::Ref<Platform::UI::Image> background;
    Platform::Ref<Platform::SceneObject> shapesOutlinesContainer;
    Platform::Ref<Platform::SceneObject> shapesInteriorsContainer;
    Platform::Ref<Platform::RectTransform> rectTransform;
};

}  // namespace Tivolanti::Drawings
