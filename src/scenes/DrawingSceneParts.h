#pragma once
// Building blocks of the drawing screen: layout, quads, materials, the
// project objects and the buttons.
#include <string>
#include <vector>

#include "painting/SandPenController.h"
#include "platform/core/Math.h"

namespace Platform {
class SceneObject;
class Material;
class Texture;
class Texture2D;
}  // namespace Platform
class TexturePaintScript;
class ImageRegionFiller;
class ImageRegionProcessor;
class ImageRegionPicker;
class DrawingPenComponent;
namespace Tivolanti::Drawings {
class ProjectUndoController;
}

namespace Tivolanti::Scenes {
class DrawingCanvasRoot;
class DrawingHintAnimator;
}

namespace Tivolanti::Scenes::DrawingParts {

// The camera sees this much above and below the centre, in world units.
inline constexpr float ViewHalfHeight = 5.4f;
inline constexpr float ButtonSize = 1.15f;
inline constexpr float PenButtonSize = 1.0f;
inline constexpr float Margin = 0.2f;

inline constexpr float ThinPenSize = 0.3f;
inline constexpr float NormalPenSize = 0.5f;
// The wheels at full size: pens on a circle of PensRadius, the settings on SettingsRadius.
inline constexpr float PensRadius = 2.2f;
inline constexpr float SettingsRadius = 1.15f;
inline constexpr float WheelButtonSize = 0.95f;

// Where the controls go, in world units of the top-down view. Wide: undo
// and redo (and home, without a navigation bar) down the left edge, the pens
// wheel and the settings wheel under it on the right. Tall: both wheels side
// by side along the bottom, undo and redo over the settings wheel. The
// drawing is as large as fits in what is left under the navigation bar.
struct Layout {
    float halfWidth = 0;
    float top = 0;                                // under the navigation bar
    std::vector<Platform::Vector2> leftButtons;   // home (when shown), undo, redo
    Platform::Vector2 pensHub{0, 0}, settingsHub{0, 0};
    float wheelScale = 1;                         // of radii and button sizes
    float drawingX = 0, drawingZ = 0, drawingWidth = 0, drawingHeight = 0;
    float gaugeZ = 0;
    float PensOuter() const { return (PensRadius + WheelButtonSize / 2) * wheelScale; }
    float SettingsOuter() const { return (SettingsRadius + WheelButtonSize / 2) * wheelScale; }
};
inline constexpr int PenCount = SandPenController::ColorCategoryCount;
// The height the navigation bar takes at the top of a screen of that size, in world units.
float NavigationBarBand(Platform::Vector2Int screen);
// `band`: the navigation bar's height in world units (0 without a bar); `home`: a home button of its own.
Layout LayoutFor(float aspect, float band, bool home, int imageWidth, int imageHeight);

struct PenChoice {
    SandPenController::ColorCategory category;
    Platform::Color color;
};

void RegisterLineShader();
// Closed shapes with dark outlines, for a drawing whose pictures are missing.
Platform::Texture2D* BlankLineArt(int width, int height);
Platform::Texture2D* SolidDisc(Platform::Color color, float innerRadius = 28);
Platform::Material* MakeMaterial(const char* shader, Platform::Texture* texture,
                                 Platform::Color color = Platform::Color(1, 1, 1, 1));
// A flat quad seen from the top-down camera, texture upright.
Platform::SceneObject& MakeQuad(const std::string& name, Platform::SceneObject* parent, float width, float depth,
                                float height, Platform::Material* material, int order);
Platform::Material* SandMaterial(float width, float height, int resolution);
// The region engine over a line drawing: labels, the all-peeled mask (the
// sticky mask), the last-peeled mask and the picker that peels.
struct Regions {
    ImageRegionProcessor& processor;
    ImageRegionFiller& peeled;
    ImageRegionFiller& lastPeeled;
    ImageRegionPicker& picker;
};
Regions MakeRegions(Platform::Texture2D* lineArt);
// The preview renderer and the undo controller of the project.
// With `lines` (the drawing's picture) the preview shows the drawing's lines
// over the sand, so a child knows the painting again on the selection screens.
Drawings::ProjectUndoController& ProjectObjects(TexturePaintScript& surface, ImageRegionFiller& peeled,
                                                Platform::Texture* lines = nullptr);
// The same over several surfaces, the first one on top in the preview.
Drawings::ProjectUndoController& ProjectObjects(const std::vector<TexturePaintScript*>& surfaces,
                                                ImageRegionFiller& peeled, Platform::Texture* lines = nullptr);
// The paint surfaces a saved painting of the drawing screen holds (the sand; the loose sand is not kept).
inline constexpr int ProjectSurfaceCount = 1;
// Tells the shared project files how many surfaces a saved painting holds, so that a screen
// opened before the drawing screen in a run (the selection screens after a restart) judges
// saved paintings the way the drawing screen saves them.
void UseDrawingProjectSurfaces();
// The wheels (pens; pen sizes, save, share, suggestion), undo, redo, home
// (when asked), the gauge, the saved card and the hint, on `object`.
struct Controls {
    DrawingHintAnimator* hint = nullptr;
    DrawingPenComponent* penComponent = nullptr;
    std::vector<Platform::SceneObject*> leftButtons;  // in the layout's order
    Platform::SceneObject* gauge = nullptr;
    Platform::SceneObject* savedPopup = nullptr;
};
Controls BuildControls(DrawingCanvasRoot& root, const Layout& layout, const std::vector<PenChoice>& pens, bool home);

}  // namespace Tivolanti::Scenes::DrawingParts
