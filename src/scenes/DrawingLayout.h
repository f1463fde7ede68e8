#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "scenes/DrawingSceneParts.h"

namespace Platform {
class Camera;
class Transform;
}  // namespace Platform

namespace Tivolanti::Scenes {

class DrawingRootController;
class DrawingWheel;

// Lays the drawing screen out again whenever the window changes size (a
// resize, a turned tablet, full screen): the drawing, the wheels, undo and
// redo, the gauge and the saved card move and scale to the layout of the new
// shape, so the drawing stays framed between the navigation bar and the
// controls. Placed before everything that looks through the camera, so all
// of it sees the new places in the same frame.
class DrawingLayout : public Platform::Component {
public:
    // The layout in force (the one the screen was built with until the window changes).
    const DrawingParts::Layout& Current() const { return current; }
    void Setup(const DrawingParts::Layout& built, Platform::Vector2Int screen);
    void Apply(const DrawingParts::Layout& layout);
    // Shows the bar's title only where it has room (a wide screen).
    void SetupTitle(Platform::Vector2Int screen);

    // Scene values.
    Platform::Ref<Platform::Camera> camera;
    Platform::Ref<DrawingRootController> rootController;
    Platform::Ref<class DrawingCanvasController> canvasController;
    Platform::Ref<Platform::Transform> drawing, gauge, savedPopup;
    Platform::Ref<DrawingWheel> pensWheel, settingsWheel;
    std::vector<Platform::Ref<Platform::Transform>> leftButtons;  // in the layout's order
    bool navigationBar = true;
    bool homeButton = false;
    int imageWidth = 1, imageHeight = 1;

protected:
    void Update() override;

private:
    DrawingParts::Layout built, current;
    Platform::Vector2Int laidOut{-1, -1};
};

}  // namespace Tivolanti::Scenes
