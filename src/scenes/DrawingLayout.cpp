/*
 * Moves and scales the objects of an already built drawing screen to fit a new window shape. Setup
 * records the layout they were made with; each frame Update compares the screen size with the last
 * one handled and, on a change, passes a fresh layout to Apply. Scales are ratios to the built
 * layout, not to the previous one, so repeated resizes do not pile up.
 */
#include "scenes/DrawingLayout.h"

#include <algorithm>

#include "platform/graphics/Camera.h"
#include "platform/graphics/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "scenes/DrawingCanvasController.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingWheel.h"

using namespace Platform;

namespace Tivolanti::Scenes {

void DrawingLayout::Setup(const DrawingParts::Layout& layout, Vector2Int screen) {
    built = current = layout;
    laidOut = screen;
    SetupTitle(screen);
}

void DrawingLayout::SetupTitle(Vector2Int screen) {
    if (DrawingCanvasController* c = canvasController.Get()) c->SetTitleRoom(screen.x >= screen.y);
}

void DrawingLayout::Update() {
    const Vector2Int screen = Renderer::ScreenSize();
    Camera* cam = camera.Get();
    // A missing camera or a zero-sized window leaves laidOut as it was, so the change is still
    // picked up on a later frame.
    if (screen == laidOut || !cam || screen.x <= 0 || screen.y <= 0) return;
    laidOut = screen;
    SetupTitle(screen);
    const float band = navigationBar ? DrawingParts::NavigationBarBand(screen) : 0.0f;
    Apply(DrawingParts::LayoutFor(float(screen.x) / float(screen.y), band, homeButton, imageWidth, imageHeight));
}

void DrawingLayout::Apply(const DrawingParts::Layout& l) {
    current = l;
    const float s = built.drawingWidth > 0 ? l.drawingWidth / built.drawingWidth : 1.0f;
    if (Transform* t = drawing.Get()) {
        t->SetPosition({l.drawingX, t->position().y, l.drawingZ});
        t->SetLocalScale({s, 1, s});
    }
    if (DrawingRootController* r = rootController.Get()) r->SetDrawingScale(s);
    // Wheels keep their buttons' places on the wheel and grow or shrink as a whole.
    const float k = built.wheelScale > 0 ? l.wheelScale / built.wheelScale : 1.0f;
    auto place = [k](DrawingWheel* w, Vector2 hub) {
        if (!w) return;
        Transform& t = w->transform();
        t.SetPosition({hub.x, t.position().y, hub.y});
        t.SetLocalScale({k, 1, k});
    };
    place(pensWheel.Get(), l.pensHub);
    place(settingsWheel.Get(), l.settingsHub);
    // Buttons and places pair up by index, and the shorter list ends the loop.
    for (size_t i = 0; i < leftButtons.size() && i < l.leftButtons.size(); ++i)
        if (Transform* t = leftButtons[i].Get())
            t->SetPosition({l.leftButtons[i].x, t->position().y, l.leftButtons[i].y});
    if (Transform* t = gauge.Get()) {
        // Both lengths keep the floor of 1 that BuildControls gave the bar: built at width 10 and
        // now at 1.5, the scale is 1 / 6, not 0.9 / 6.
        const float length = std::max(1.0f, l.drawingWidth * 0.6f) / std::max(1.0f, built.drawingWidth * 0.6f);
        t->SetPosition({l.drawingX, t->position().y, l.gaugeZ});
        t->SetLocalScale({length, 1, 1});
    }
    if (Transform* t = savedPopup.Get()) t->SetPosition({l.drawingX, t->position().y, l.drawingZ});
}

}  // namespace Tivolanti::Scenes
