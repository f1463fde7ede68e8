#pragma once
// The drawing screen's moving pieces: the glitter of the sand, the grains
// falling from the pen, the film lifting off a peeled region and the sweep
// that wipes the loose sand.
#include "platform/core/Math.h"

namespace Platform {
class SceneObject;
class MeshRenderer;
class Texture2D;
}  // namespace Platform
class ImageRegionPicker;

namespace Tivolanti::Scenes {

class DrawingRootController;

struct DrawingEffectsParts {
    Platform::SceneObject* drawing = nullptr;    // parent of the drawing's layers
    float width = 1, height = 1;                 // the drawing's size in world units
    Platform::MeshRenderer* sand = nullptr;      // the sand display (its material glitters)
    Platform::SceneObject* looseSand = nullptr;  // the loose-sand layer (wiped)
    float looseSandAlpha = 1;                    // its display alpha at rest
    ImageRegionPicker* picker = nullptr;
    Platform::Texture2D* lastPeeledMask = nullptr;
    Platform::Color filmColor = Platform::Color::White();
};

// Builds the effects and hands the controller what it drives (the grains and the wipe).
void AddDrawingEffects(DrawingRootController& root, const DrawingEffectsParts& parts);

}  // namespace Tivolanti::Scenes
