#pragma once

namespace Platform {
class Scene;
}

namespace Tivolanti::Scenes {

inline constexpr const char* DrawingSceneName = "DrawingScene";
inline constexpr const char* PlayDrawingSceneName = "PlayDrawing";

// The painting screen behind "Draw": the album coordinator's current drawing
// (the first drawing of the first built-in album when none was chosen) with
// its saved painting, the pens, undo and redo, pen sizes, the suggestion
// button and save. Home autosaves and goes back to the main menu.
void BuildDrawingScene(Platform::Scene& scene);
void RegisterDrawingScene();
// The drawing screen of the play games (home goes back to "Play").
void BuildPlayDrawingScene(Platform::Scene& scene);
void RegisterPlayDrawingScene();

}  // namespace Tivolanti::Scenes
