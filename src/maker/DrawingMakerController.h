#pragma once
#include <optional>
#include <string>
#include <vector>

#include "maker/DrawingMakerDrawing.h"
#include "maker/DrawingMakerSave.h"
#include "maker/DrawingMakerShape.h"
#include "maker/DrawingMakerUndoController.h"
#include "painting/CursorConfig.h"
#include "platform/scene/Event.h"
#include "platform/scene/Routine.h"
#include "shell/CanvasRoot.h"
#include "shell/CanvasRootController.h"
#include "shell/Foldouts.h"
#include "shell/NavigationBar.h"

namespace Tivolanti::Drawings {

// A category button's highlight: shown exactly while its category is.
class ShapeCategorySelectionGlow : public Platform::Component {
public:
    void SetupUI();
    Platform::Ref<Platform::SceneObject> category;
    Platform::Ref<Platform::SceneObject> glow;
};

// The pointer pictures of the maker (open and closed hand).
using CursorConfig = ::CursorConfig;

// The drawing maker screen: the photo backdrop, shapes taken from the
// category lists by a tap or by dragging a ghost out, one-finger moves,
// two-finger scaling and turning, undo and redo, and the save that turns the
// panel into a new user drawing and opens it for painting.
class DrawingMakerController : public UI::CanvasRootController<UI::CanvasRoot> {
public:
    static inline const std::string StartedNotificationName = "DrawingMakerControllerStarted";
    Platform::Event<DrawingMakerController*> Saved, Stopped;
    // A save could not be written; the screen stays (the text is shown in an info popup).
    Platform::Event<DrawingMakerController*, std::string> SaveFailed;

    DrawingMakerController();

    void SaveConfirmButtonWasPressed();
    void UndoButtonWasPressed();
    void RedoButtonWasPressed();
    void CategoryFoldoutPressed();
    void SetCategory(Platform::SceneObject* category);

    void ShapeSelected(DrawingMakerShape* shape);
    void ShapeDragged(DrawingMakerShape* shape, Platform::UI::PointerEventData* eventData);
    void ShapePointerEntered(DrawingMakerShape* shape);
    void ShapePointerExited(DrawingMakerShape* shape);
    void DrawingPointerEntered(DrawingMakerDrawing* drawing);
    void DrawingPointerExited(DrawingMakerDrawing* drawing);
    void ReassignCurrentShape(DrawingMakerUndoController* undo, DrawingMakerShape* newCurrentShape);

    DrawingMakerShape* CurrentShape() const { return currentShape.Get(); }
    DrawingMakerShape* ShapeToCopy() const { return shapeToCopy.Get(); }
    bool IsAddingShape() const { return isAddingShape; }
    bool AlreadySaving() const { return alreadySaving; }
    bool HasBackground() const { return hasBackground; }
    bool StartedUp() const { return startedUp; }
    Platform::SceneObject* DraggedShape() const { return draggedShape.Get(); }
    const CursorConfig* CurrentCursor() const;
    const std::string& UserDrawingSavePath() const { return userDrawingSavePath; }
    const std::string& UserDrawingHdSavePath() const { return userDrawingHdSavePath; }
    // Why the last save did not complete; empty after a good one.
    const std::string& LastSaveError() const { return lastSaveError; }

    // Scene values.
    Platform::Ref<DrawingMakerUndoController> undoController;
    Platform::Ref<Platform::SceneObject> undoButton, redoButton;
    Platform::Ref<DrawingMakerDrawing> drawing;
    Platform::Ref<Platform::UI::Image> shapeInteriorTemplate;
    Platform::Ref<Platform::Transform> currentShapeIndicator;
    Platform::Ref<UI::FoldoutController> dropDownController;
    std::vector<Platform::Ref<Platform::SceneObject>> shapeCategories;
    std::vector<Platform::Ref<ShapeCategorySelectionGlow>> shapeCategorySelectionGlows;
    Platform::Ref<Platform::SceneObject> dragAndDropContainer;
    Platform::Ref<UI::NavigationBarController> navigation;
    CursorConfig openHandCursor, closedHandCursor;
    Platform::Color32 solidBackgroundColor{0, 0, 255, 255};
    std::string titleKey = "DMD_Title";

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetupDrawingBase();
    void SetupCursor();
    void UpdateIndicatorAndButtons();
    void ManageNewShapePlacement();
    void ManageCurrentShapeMovements();
    void CheckForGestures();
    void PlaceShape(Platform::Vector2 screenPoint);
    void DismissGhost();
    void MarkModified();
    void UnlockMoving();
    void OpenFoldout();
    bool ScreenToLocal(Platform::RectTransform* rect, Platform::Vector2 screen, Platform::Vector2& local) const;
    bool InsidePanel(Platform::Vector2 screen) const;
    Platform::Routine SaveRoutine();
    bool WriteProcessing(const DrawingMakerSave::Picture& picture);
    bool WriteHd(const DrawingMakerSave::Picture& picture);
    void FailSave(const std::string& why);
    void LoadDrawingScene();

    Platform::Ref<DrawingMakerShape> shapeToCopy, currentShape, previousShape;
    Platform::Ref<Platform::SceneObject> draggedShape;
    Platform::Ref<Platform::UI::ScrollRect> ghostScroll;
    bool isAddingShape = false, isModifingShape = false, alreadySaving = false;
    float previousTouchesDistance = 0;
    bool canMoveShape = true, shapeIsMoving = false, newShapePossibleDrag = false;
    Platform::Vector2 inputPreviousMousePosition{0, 0};
    bool hasBackground = false;
    int numberOfShapesHovered = 0;
    bool firstSave = true, startedUp = false;
    std::string userDrawingSavePath, userDrawingHdSavePath, lastSaveError;
    struct Subscription {
        Platform::Ref<DrawingMakerShape> shape;
    };
    std::vector<Subscription> subscriptions;
};

}  // namespace Tivolanti::Drawings
