#pragma once
#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class SceneObject;
namespace UI {
class Image;
}
}  // namespace Platform

// The widgets of one frame of a drawing page: the frame's picture and the
// page dot shown while the frame is the selected one. It has no behaviour of
// its own; the screen that lists the frames reads them.
class DrawingFrameController : public Platform::Component {
public:
    Platform::UI::Image* FrameImage() const { return frameImage.Get(); }
    Platform::SceneObject* SelectedPageIndicator() const { return selectedPageIndicator.Get(); }

    // Scene values.
    Platform::Ref<Platform::UI::Image> frameImage;
    Platform::Ref<Platform::SceneObject> selectedPageIndicator;
};
