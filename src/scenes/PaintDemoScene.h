#pragma once
#include <string>

#include "platform/core/Math.h"

namespace Platform {
class Scene;
}

namespace Tivolanti::Scenes {

inline constexpr const char* PaintDemoSceneName = "PaintDemo";
inline constexpr const char* DefaultPaintDemoDrawing = "vehicles_car";

// A drawing to peel and pour sand into: tap a region with the peeler (the
// grey pen) to peel it, pick a colour and drag to pour; sand sticks only in
// peeled regions. The home button (top left) and Escape go back to "Demo".
void BuildPaintDemoScene(Platform::Scene& scene);
void RegisterPaintDemoScene();

// The drawing the next load of the scene shows, as a texture-name prefix
// ("fruit_apple"); an empty prefix clears the choice. Kept for the whole run.
void ChoosePaintDemoDrawing(const std::string& prefix);
// The chosen prefix, empty when none was chosen.
const std::string& ChosenPaintDemoDrawing();
// What the scene shows: the chosen drawing, else the default.
std::string PaintDemoDrawing();

// How many columns the pens stand in: 1 down the right edge of a landscape
// screen, else rows along the bottom, all eight in one on a tablet held
// upright (3 : 4 to 3 : 5), four in each of two on a narrower screen.
int PaintDemoPenColumns(Platform::Vector2 screen);

// Where the top-down camera looks and how far it sees so that a drawing of
// that world size (centred on the origin) fills the space the buttons leave
// on a screen of that many pixels with that canvas scale, keeping clear of
// them: beside the home button, or under it on a narrow screen.
struct PaintDemoView {
    float orthographicSize = 5.4f;
    float cameraX = 0, cameraZ = 0;
};
PaintDemoView PaintDemoViewFor(Platform::Vector2 screen, float canvasScale, Platform::Vector2 drawingSize);

}  // namespace Tivolanti::Scenes
