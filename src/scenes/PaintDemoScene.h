#pragma once

namespace Platform {
class Scene;
}

namespace Tivolanti::Scenes {

inline constexpr const char* PaintDemoSceneName = "PaintDemo";

// A drawing to peel and pour sand into: tap a region with the peeler (the
// grey pen) to peel it, pick a colour and drag to pour; sand sticks only in
// peeled regions.
void BuildPaintDemoScene(Platform::Scene& scene);
void RegisterPaintDemoScene();

}  // namespace Tivolanti::Scenes
