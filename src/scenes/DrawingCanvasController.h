#pragma once
#include <string>
#include <vector>

#include "catalogue/Drawing.h"
#include "scenes/DrawingCanvasRoot.h"
#include "shell/CanvasRootController.h"

namespace Platform {
class AudioSource;
class AudioClip;
}  // namespace Platform
namespace Tivolanti::Drawings {
class ProjectUndoController;
class AlbumCoordinator;
}  // namespace Tivolanti::Drawings
namespace Tivolanti::UI {
class NavigationBarController;
}

namespace Tivolanti::Scenes {

// The drawing screen's controller over its controls: turns their presses
// into the current pen, the pen size (stored at once), the suggestion shown
// and the wheels' folding, and passes them on as its own events to the
// scene controller; keeps undo and redo in step with the undo history and
// the bar's title; saves (without the saved card) before the navigation
// bar leaves the screen.
class DrawingCanvasController : public UI::CanvasRootController<DrawingCanvasRoot> {
public:
    using Category = SandPenController::ColorCategory;

    Platform::Event<DrawingCanvasController*> UndoButtonPressed, RedoButtonPressed, ShareButtonPressed,
        CurrentSuggestionChanged, PenFoldoutPressed, SettingsFoldoutPressed, PenReloadPopupOpened, PenReloadPopupClosed;
    Platform::Event<DrawingCanvasController*, float, bool> PenSizeButtonPressed;
    Platform::Event<DrawingCanvasController*, Category> PenButtonPressed;
    Platform::Event<DrawingCanvasController*, bool> SaveButtonPressed;

    int CurrentSuggestionIndex() const { return currentSuggestionIndex; }
    void SetCurrentSuggestionIndex(int index);
    // The texture of the suggestion shown; none for the first (no overlay) or outside the list.
    Platform::Texture2D* CurrentSuggestionTexture() const;
    const std::vector<::Drawing::Suggestion>& Suggestions() const { return suggestions; }
    bool IsDrawing() const { return isDrawing; }
    void SetIsDrawing(bool drawing);
    void Autosave();
    // Upright the title would take a row of its own under the bar's buttons: the drawing gets it instead.
    void SetTitleRoom(bool room);

    // Scene values.
    Platform::Ref<UI::NavigationBarController> navigationBarController;
    std::string titleKey;
    Platform::Ref<Drawings::ProjectUndoController> undoController;
    Platform::Ref<::Drawing> drawing;
    float defaultPenSize = 0.5f;
    // Without a navigation bar (the play games' screen): where home and Escape lead.
    std::string homeSceneName;
    Platform::Ref<Platform::AudioSource> audio;
    Platform::Ref<Platform::AudioClip> penPickClip;

protected:
    void Start() override;
    void Update() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void RootPensFoldoutPressed(DrawingCanvasRoot*);
    void RootSettingsFoldoutPressed(DrawingCanvasRoot*);
    void RootPensFoldoutDragged(DrawingCanvasRoot*, DrawingWheel*);
    void RootSettingsFoldoutDragged(DrawingCanvasRoot*, DrawingWheel*);
    void RootPenButtonPressed(DrawingCanvasRoot*, Category category);
    void RootUndoButtonPressed(DrawingCanvasRoot*);
    void RootRedoButtonPressed(DrawingCanvasRoot*);
    void RootShareButtonPressed(DrawingCanvasRoot*);
    void RootSaveButtonPressed(DrawingCanvasRoot*);
    void RootHomeButtonPressed(DrawingCanvasRoot*);
    void RootUndoRedoButtonsInteractionChanged(DrawingCanvasRoot*, bool undo, bool redo);
    void RootPenSizeButtonPressed(DrawingCanvasRoot*, float sizeFactor, bool thinned);
    void RootSuggestionButtonPressed(DrawingCanvasRoot*);
    void RootPenReloadPopupOpened(DrawingCanvasRoot*);
    void RootPenReloadPopupClosed(DrawingCanvasRoot*);
    void AlbumCoordinatorCurrentSandPenChanged(Drawings::AlbumCoordinator*);
    void UndoControllerStepChanged(Drawings::ProjectUndoController*);
    void NavigationBarSceneLoadingNeeded(UI::NavigationBarController*, Application::SceneCategory scene);
    void LeaveTo(const std::string& sceneName);

    std::vector<::Drawing::Suggestion> suggestions;
    int currentSuggestionIndex = 0;
    bool isDrawing = false;
    bool leaving = false;
    bool titleRoom = true;
    bool undoOrRedo = false;
    void UpdateTitle();
};

// The same controls in the play games' drawing screen.
class PlayDrawingCanvasController : public DrawingCanvasController {};

}  // namespace Tivolanti::Scenes
