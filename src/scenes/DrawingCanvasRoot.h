#pragma once
#include <string>
#include <vector>

#include "painting/CursorConfig.h"
#include "painting/DrawingPenParts.h"
#include "painting/SandPenController.h"
#include "platform/core/Math.h"
#include "platform/scene/Event.h"
#include "platform/scene/Routine.h"
#include "shell/CanvasRoot.h"
#include "shell/Foldouts.h"

namespace Platform {
class Camera;
class Collider;
class MeshRenderer;
class SceneObject;
class Transform;
}  // namespace Platform

namespace Tivolanti::Drawings {
class PenSandReloadController;
}

namespace Tivolanti::Scenes {

class DrawingWheel;

// The drawing screen's controls, lying beside the drawing under its camera:
// the pens wheel (the peeler and every pen), the settings wheel (pen sizes,
// save, share, suggestion), undo, redo, the current pen's gauge and the
// saved card. It turns presses on them into one event each; a press that
// lands on a control, a wheel, the saved card or the interface above (the
// navigation bar and its popups) is taken and never reaches the drawing.
class DrawingCanvasRoot : public UI::CanvasRoot {
public:
    using Category = SandPenController::ColorCategory;
    enum class Action {
        None,
        Home,
        Undo,
        Redo,
        Save,
        Share,
        Suggestion,
        ThinPen,
        ThickPen,
        Pen,
        PensFoldout,
        SettingsFoldout,
        SavedPopup
    };
    struct Button {
        Platform::Ref<Platform::Collider> collider;
        Action action = Action::None;
        Category category = Category::None;
        float sizeFactor = 0;
    };

    Platform::Event<DrawingCanvasRoot*> PensFoldoutPressed, UndoButtonPressed, RedoButtonPressed,
        SettingsFoldoutPressed, SaveButtonPressed, ShareButtonPressed, SuggestionButtonPressed, HomeButtonPressed,
        PenReloadPopupOpened, PenReloadPopupClosed;
    Platform::Event<DrawingCanvasRoot*, DrawingWheel*> PensFoldoutDragged, SettingsFoldoutDragged;
    Platform::Event<DrawingCanvasRoot*, Category> PenButtonPressed;
    Platform::Event<DrawingCanvasRoot*, bool, bool> UndoRedoButtonsInteractionChanged;
    Platform::Event<DrawingCanvasRoot*, float, bool> PenSizeButtonPressed;

    // Bound to the controls.
    void PensFoldoutWasPressed();
    void PenButtonWasPressed(const std::string& colorCategoryName);
    void PeelerButtonWasPressed();
    void UndoButtonWasPressed() { Platform::Events::Notify(UndoButtonPressed, this); }
    void RedoButtonWasPressed() { Platform::Events::Notify(RedoButtonPressed, this); }
    void SettingsButtonWasPressed();
    void PenSizeButtonWasPressed(float sizeFactor);
    void PenThinnedButtonWasPressed(float sizeFactor);
    void SaveButtonWasPressed();
    void ShareButtonWasPressed();
    void SuggestionButtonWasPressed();
    void HomeButtonWasPressed() { Platform::Events::Notify(HomeButtonPressed, this); }
    // The pen sand reload popup opened or closed (its opener reports it).
    void PenReloadPopupWasOpened();
    void PenReloadPopupWasClosed();
    // A drained pen fills again over this long while the reload popup fills the wait.
    static constexpr float PenRefillSeconds = 14;
    // The reload popup in the popup container (none before the first drain).
    Drawings::PenSandReloadController* PenReloadPopup() const;

    void SetupCurrentPenComponent();
    void SetUndoButtonsInteractable(bool undoButtonInteractable, bool redoButtonInteractable);
    void SetupPenSelectionGlows(float sizeFactor, bool thinned);
    void OpenPensFoldout();
    void OpenSettingsFoldout();
    void OpenDrawingSavedPopup();
    bool DrawingSavedPopupOpen() const;
    bool PenReloadPopupOpen() const { return penReloadPopupOpen; }
    // Any popup open in the popup container (the reload popup, music, the gate, a question).
    bool PopupOpen() const;
    bool IsDrawing() const { return isDrawing; }
    void SetIsDrawing(bool drawing);
    // The press held now began on a control (or the interface above): it pours and peels nothing.
    bool PressTaken() const { return pressTaken; }
    // Handles a press at a screen point; true when a control took it. The
    // primary pointer's press on a wheel's button acts when it lifts without
    // travelling, and turns the wheel when it moves.
    bool PressAt(Platform::Vector2 screen, bool primary = true);
    // The last step of a wheel drag, in screen pixels.
    Platform::Vector2 DragPreviousPosition() const { return dragPrevious; }
    Platform::Vector2 DragCurrentPosition() const { return dragCurrent; }

    // Scene values (widgets).
    Platform::Ref<Platform::Camera> camera;
    std::vector<Button> buttons;
    Platform::Ref<DrawingWheel> pensFoldoutController, settingsFoldoutController;
    Platform::Ref<DrawingPenComponent> currentPenComponent;
    Platform::Ref<DrawingSandPenFiller> currentPenFiller;
    Platform::Ref<Platform::SceneObject> peelerOnImage;
    Platform::Ref<Platform::MeshRenderer>
        pensHubFace;  // tinted with the chosen pen  // the ring round the chosen pen (or the peeler)
    Platform::Ref<Platform::SceneObject> undoButton, redoButton;
    std::vector<Platform::Ref<PenSizeSelectionGlow>> penSizeSelectionGlows;
    Platform::Ref<Platform::SceneObject> drawingSavedPopup;
    // Where popups over this screen open (the navigation bar's popup container).
    Platform::Ref<Platform::SceneObject> popupContainer;
    // The bar's menu: a press beside it while it is open only folds it.
    Platform::Ref<UI::FoldoutController> menuFoldout;
    CursorConfig drawingCursor = CursorConfig::Pouring();
    CursorConfig peelingCursor = CursorConfig::Peeling();
    float openFoldoutsDelay = 1;
    float savedPopupSeconds = 1.6f;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Platform::Routine OpenFoldoutsRoutine();
    void PlaceRing();
    // Follows the reload popup in the popup container, whoever opened it.
    void FollowPenReloadPopup();
    void CurrentPenFillerPenDrained(DrawingSandPenFiller*);
    Platform::Ref<DrawingSandPenFiller> subscribedFiller;
    Platform::Ref<Drawings::PenSandReloadController> penReloadPopup;
    Platform::Ref<Platform::Transform> ringTarget;
    void Pressed(const Button& button);
    bool OverInterface(Platform::Vector2 screen) const;
    DrawingWheel* WheelOf(const Button& button) const;
    int pendingButton = -1;  // a wheel's button pressed, waiting for the release
    Platform::Vector2 pressStart{0, 0};
    Platform::Ref<DrawingWheel> dragged;
    Platform::Vector2 dragFrom{0, 0}, dragPrevious{0, 0}, dragCurrent{0, 0};
    bool pressTaken = false;
    bool isDrawing = false;
    bool penReloadPopupOpen = false;
    bool reloadPopupSeen = false;  // the open state came from a popup found in the container
    float savedPopupLeft = 0;
};

}  // namespace Tivolanti::Scenes
