#pragma once
#include <optional>
#include <vector>

#include "maker/DrawingMakerShape.h"
#include "maker/DrawingMakerUndoStep.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/Image.h"

namespace Tivolanti::Drawings {

// Undo and redo of the shapes placed on the maker's panel. A step is a
// snapshot of every shape (texture references and transform values); applying
// one destroys the panel's shapes and rebuilds them from the generic shape
// template, dressed with the recorded pictures. The history lives as long as
// the screen.
//
// Shapes whose destruction is pending (destroyed this frame, gone at its end)
// are never recorded: the rebuild takes the old shapes out of the layers
// before it destroys them, and a snapshot skips any shape marked for
// destruction.
class DrawingMakerUndoController : public Platform::Component {
public:
    Platform::Event<DrawingMakerUndoController*, DrawingMakerShape*> StepApplied;

    int MaxNumberOfSteps() const { return maxNumberOfSteps; }
    std::vector<DrawingMakerUndoStep>& Steps() { return steps; }
    std::vector<DrawingMakerUndoStep>& RedoSteps() { return redoSteps; }
    bool CanUndo() const { return !steps.empty(); }
    bool CanRedo() const { return !redoSteps.empty(); }

    // Records the panel as it is now, clears the redo history and trims.
    void AddCurrentStep();
    void UndoStep();
    void RedoStep();
    // The panel as it is now; none without an outline layer.
    std::optional<DrawingMakerUndoStep> GetStep();
    // Rebuilds the panel from a step; nothing for none.
    void Apply(const std::optional<DrawingMakerUndoStep>& step);

    // Live shapes of the outline layer, depth first, without those being destroyed.
    static std::vector<DrawingMakerShape*> LiveShapes(Platform::SceneObject* outlines);
    bool UnloadingUnusedAssets() const { return unloadingUnusedAssets; }

    Platform::Ref<Platform::SceneObject> shapesInteriorsContainer;
    Platform::Ref<Platform::SceneObject> shapesOutlinesContainer;
    Platform::Ref<DrawingMakerShape> shapeTemplate;
    Platform::Ref<Platform::UI::Image> shapeInteriorTemplate;
    int maxNumberOfSteps = 20;

private:
    void Dress(DrawingMakerShape& shape, const DrawingMakerUndoStepComponent& record);
    void Trim();
    void UnloadUnusedAssets();

    std::vector<DrawingMakerUndoStep> steps;
    std::vector<DrawingMakerUndoStep> redoSteps;
    bool unloadingUnusedAssets = false;
};

}  // namespace Tivolanti::Drawings
