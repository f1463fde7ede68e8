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
namespace Tivolanti::Drawings {
class ProjectUndoController;
}

namespace Tivolanti::Scenes {
class DrawingRootController;
}

namespace Tivolanti::Scenes::DrawingParts {

// The camera sees this much above and below the centre, in world units.
inline constexpr float ViewHalfHeight = 5.4f;
inline constexpr float ButtonSize = 1.15f;
inline constexpr float PenButtonSize = 1.0f;
inline constexpr float Margin = 0.2f;

// Buttons down the left edge, two columns of pens down the right edge, the
// gauge under the drawing, the drawing as large as fits between them.
struct Layout {
    float halfWidth = 0;
    float leftX = 0;                  // the button column
    float penX0 = 0, penX1 = 0;       // the pen columns
    float rowStep = 0, penStep = 0;   // between buttons, between pens
    float drawingX = 0, drawingZ = 0, drawingWidth = 0, drawingHeight = 0;
    float gaugeZ = 0;
    // Where each pen goes (peeler first) and how large: two columns on the
    // right of a wide view, two rows along the bottom of a tall one.
    std::vector<Platform::Vector2> pens;
    float penSize = PenButtonSize;
};
inline constexpr int PenCount = SandPenController::ColorCategoryCount;
Layout LayoutFor(float aspect, int imageWidth, int imageHeight);

struct PenSpec {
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
// The preview renderer and the undo controller of the project.
Drawings::ProjectUndoController& ProjectObjects(TexturePaintScript& surface, ImageRegionFiller& peeled);
// The same over several surfaces, the first one on top in the preview.
Drawings::ProjectUndoController& ProjectObjects(const std::vector<TexturePaintScript*>& surfaces,
                                                ImageRegionFiller& peeled);
// The paint surfaces a saved painting of the drawing screen holds (the sand; the loose sand is not kept).
inline constexpr int ProjectSurfaceCount = 1;
// Tells the shared project files how many surfaces a saved painting holds, so that a screen
// opened before the drawing screen in a run (the selection screens after a restart) judges
// saved paintings the way the drawing screen saves them.
void UseDrawingProjectSurfaces();
// Home, undo, redo, suggestion, pen sizes, save, the pens, the gauge and the saved popup.
void BuildControls(DrawingRootController& root, const Layout& layout, const std::vector<PenSpec>& pens);

}  // namespace Tivolanti::Scenes::DrawingParts
