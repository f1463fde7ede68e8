/*
 * Sits between the drawing screen's root object, which raises events for presses and drags, and
 * the listeners of this controller's own events, which are told what was asked for.
 * BeginListeningToUIEvents ties the Root handlers to the root, the shared album coordinator, the
 * undo controller and the navigation bar, and EndListeningToUIEvents unties the same set. Most
 * handlers change a little state or a widget first and then pass the event on, so listeners find
 * the new state in place. Leaving the screen runs through the home button or the navigation bar:
 * both announce an autosave, then load the next scene, and the leaving flag keeps a second load
 * from starting.
 */
#include "scenes/DrawingCanvasController.h"

#include "catalogue/AlbumCoordinator.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "projects/ProjectUndoController.h"
#include "projects/SandFillLevelsSerializer.h"
#include "scenes/DrawingWheel.h"
#include "shell/NavigationBar.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes {

// Stores the index without a range check and notifies even when it is unchanged, which is how
// Start announces the first suggestion. CurrentSuggestionTexture does the range check when the
// index is used.
void DrawingCanvasController::SetCurrentSuggestionIndex(int index) {
    currentSuggestionIndex = index;
    Events::Notify(CurrentSuggestionChanged, this);
}

// Null means there is no suggestion to show. With an empty list the index 0 set by Start is
// already out of range, so callers must expect null from the beginning.
Texture2D* DrawingCanvasController::CurrentSuggestionTexture() const {
    if (currentSuggestionIndex < 0 || currentSuggestionIndex >= int(suggestions.size())) return nullptr;
    return suggestions[size_t(currentSuggestionIndex)].second.Get();
}

void DrawingCanvasController::SetIsDrawing(bool drawing) {
    // Taken before isDrawing is overwritten, as the old value is needed to tell the first call of
    // a stroke from repeated ones.
    const bool started = drawing && !isDrawing;
    isDrawing = drawing;
    DrawingCanvasRoot* r = Root();
    if (r) r->SetIsDrawing(drawing);
    DrawingPenComponent* pen = r ? r->currentPenComponent.Get() : nullptr;
    // The sound belongs to the current pen and is skipped when the root, the pen or its audio
    // source is missing. Repeated calls with true leave it running instead of starting it over,
    // while a call with false stops it each time.
    if (AudioSource* sound = pen ? pen->sandAudio.Get() : nullptr) {
        if (started && !sound->isPlaying()) sound->Play();
        if (!drawing) sound->Stop();
    }
}

// The true marks a save nobody pressed a button for; RootSaveButtonPressed raises the same event
// with false, so listeners can tell the two apart.
void DrawingCanvasController::Autosave() { Events::Notify(SaveButtonPressed, this, true); }

void DrawingCanvasController::Start() {
    // The suggestions must be filled before the index is set below, because listeners to that
    // change may ask for the current texture at once.
    if (::Drawing* d = drawing.Get()) suggestions = d->Suggestions();
    SetCurrentSuggestionIndex(0);
    SandFillLevelsSerializer* levels = SandFillLevelsSerializer::SharedSerializer();
    // Restores the stored pen through the same path as a button press, so listeners and the
    // selection glows get it too. Without a serializer the size passed is 0, which the handler
    // turns into defaultPenSize.
    RootPenSizeButtonPressed(Root(), levels ? levels->PenSize() : 0, levels && levels->PenIsThinned());
    // The step events report later changes, so the buttons' first state has to be read from the
    // undo controller here.
    if (ProjectUndoController* u = undoController.Get())
        if (DrawingCanvasRoot* r = Root()) r->SetUndoButtonsInteractable(u->CanUndo(), u->CanRedo());
}

void DrawingCanvasController::Update() {
    // Without a navigation bar, Escape (the device back key) goes home.
    if (!navigationBarController && Input::GetKeyUp(KeyCode::Escape))
        if (DrawingCanvasRoot* r = Root()) RootHomeButtonPressed(r);
}

// Each Add here needs its matching Remove in EndListeningToUIEvents, with the same object and
// method; a new event has to be entered in both. Sources that are null at this moment are passed
// over and are not picked up later by this call.
void DrawingCanvasController::BeginListeningToUIEvents() {
    if (DrawingCanvasRoot* r = Root()) {
        r->PensFoldoutPressed.Add(this, &DrawingCanvasController::RootPensFoldoutPressed);
        r->SettingsFoldoutPressed.Add(this, &DrawingCanvasController::RootSettingsFoldoutPressed);
        r->PensFoldoutDragged.Add(this, &DrawingCanvasController::RootPensFoldoutDragged);
        r->SettingsFoldoutDragged.Add(this, &DrawingCanvasController::RootSettingsFoldoutDragged);
        r->PenButtonPressed.Add(this, &DrawingCanvasController::RootPenButtonPressed);
        r->UndoButtonPressed.Add(this, &DrawingCanvasController::RootUndoButtonPressed);
        r->RedoButtonPressed.Add(this, &DrawingCanvasController::RootRedoButtonPressed);
        r->ShareButtonPressed.Add(this, &DrawingCanvasController::RootShareButtonPressed);
        r->SaveButtonPressed.Add(this, &DrawingCanvasController::RootSaveButtonPressed);
        r->HomeButtonPressed.Add(this, &DrawingCanvasController::RootHomeButtonPressed);
        r->UndoRedoButtonsInteractionChanged.Add(this, &DrawingCanvasController::RootUndoRedoButtonsInteractionChanged);
        r->PenSizeButtonPressed.Add(this, &DrawingCanvasController::RootPenSizeButtonPressed);
        r->SuggestionButtonPressed.Add(this, &DrawingCanvasController::RootSuggestionButtonPressed);
        r->PenReloadPopupOpened.Add(this, &DrawingCanvasController::RootPenReloadPopupOpened);
        r->PenReloadPopupClosed.Add(this, &DrawingCanvasController::RootPenReloadPopupClosed);
    }
    if (AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator())
        albums->CurrentSandPenChanged.Add(this, &DrawingCanvasController::AlbumCoordinatorCurrentSandPenChanged);
    if (ProjectUndoController* u = undoController.Get()) {
        // One handler serves added, undone and redone steps, since it reads both button states
        // afresh from the undo controller.
        u->AddedStep.Add(this, &DrawingCanvasController::UndoControllerStepChanged);
        u->UndidStep.Add(this, &DrawingCanvasController::UndoControllerStepChanged);
        u->RedidStep.Add(this, &DrawingCanvasController::UndoControllerStepChanged);
    }
    if (UI::NavigationBarController* bar = navigationBarController.Get())
        bar->SceneLoadingNeeded.Add(this, &DrawingCanvasController::NavigationBarSceneLoadingNeeded);
}

void DrawingCanvasController::EndListeningToUIEvents() {
    if (DrawingCanvasRoot* r = Root()) {
        r->PensFoldoutPressed.Remove(this, &DrawingCanvasController::RootPensFoldoutPressed);
        r->SettingsFoldoutPressed.Remove(this, &DrawingCanvasController::RootSettingsFoldoutPressed);
        r->PensFoldoutDragged.Remove(this, &DrawingCanvasController::RootPensFoldoutDragged);
        r->SettingsFoldoutDragged.Remove(this, &DrawingCanvasController::RootSettingsFoldoutDragged);
        r->PenButtonPressed.Remove(this, &DrawingCanvasController::RootPenButtonPressed);
        r->UndoButtonPressed.Remove(this, &DrawingCanvasController::RootUndoButtonPressed);
        r->RedoButtonPressed.Remove(this, &DrawingCanvasController::RootRedoButtonPressed);
        r->ShareButtonPressed.Remove(this, &DrawingCanvasController::RootShareButtonPressed);
        r->SaveButtonPressed.Remove(this, &DrawingCanvasController::RootSaveButtonPressed);
        r->HomeButtonPressed.Remove(this, &DrawingCanvasController::RootHomeButtonPressed);
        r->UndoRedoButtonsInteractionChanged.Remove(this,
                                                    &DrawingCanvasController::RootUndoRedoButtonsInteractionChanged);
        r->PenSizeButtonPressed.Remove(this, &DrawingCanvasController::RootPenSizeButtonPressed);
        r->SuggestionButtonPressed.Remove(this, &DrawingCanvasController::RootSuggestionButtonPressed);
        r->PenReloadPopupOpened.Remove(this, &DrawingCanvasController::RootPenReloadPopupOpened);
        r->PenReloadPopupClosed.Remove(this, &DrawingCanvasController::RootPenReloadPopupClosed);
    }
    // Asks whether the coordinator exists before fetching it, unlike the listening side, so that
    // unlistening does not reach for one that was never made.
    if (AlbumCoordinator::IsSharedAlbumCoordinatorCreated())
        AlbumCoordinator::SharedAlbumCoordinator()->CurrentSandPenChanged.Remove(
            this, &DrawingCanvasController::AlbumCoordinatorCurrentSandPenChanged);
    if (ProjectUndoController* u = undoController.Get()) {
        u->AddedStep.Remove(this, &DrawingCanvasController::UndoControllerStepChanged);
        u->UndidStep.Remove(this, &DrawingCanvasController::UndoControllerStepChanged);
        u->RedidStep.Remove(this, &DrawingCanvasController::UndoControllerStepChanged);
    }
    if (UI::NavigationBarController* bar = navigationBarController.Get())
        bar->SceneLoadingNeeded.Remove(this, &DrawingCanvasController::NavigationBarSceneLoadingNeeded);
}

void DrawingCanvasController::RootPensFoldoutPressed(DrawingCanvasRoot* root) {
    // The wheel turns over before the event goes out, so a listener that looks at it sees the new
    // folded or unfolded state. The event is sent even when there is no wheel.
    if (DrawingWheel* w = root->pensFoldoutController.Get()) w->Toggle();
    Events::Notify(PenFoldoutPressed, this);
}

void DrawingCanvasController::RootSettingsFoldoutPressed(DrawingCanvasRoot* root) {
    if (DrawingWheel* w = root->settingsFoldoutController.Get()) w->Toggle();
    Events::Notify(SettingsFoldoutPressed, this);
}

void DrawingCanvasController::RootPensFoldoutDragged(DrawingCanvasRoot* root, DrawingWheel* wheel) {
    // A folded wheel ignores drags. The event carries no positions, so the two ends of the
    // movement are read from the root.
    if (wheel && wheel->IsUnfolded()) wheel->Drag(root->DragPreviousPosition(), root->DragCurrentPosition());
}

void DrawingCanvasController::RootSettingsFoldoutDragged(DrawingCanvasRoot* root, DrawingWheel* wheel) {
    if (wheel && wheel->IsUnfolded()) wheel->Drag(root->DragPreviousPosition(), root->DragCurrentPosition());
}

void DrawingCanvasController::RootPenButtonPressed(DrawingCanvasRoot*, Category category) {
    // The choice is kept in the shared coordinator, not here. Its CurrentSandPenChanged event
    // brings the root's pen component up to date through AlbumCoordinatorCurrentSandPenChanged.
    if (AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator()) albums->SetCurrentSandPen(category);
    if (AudioSource* a = audio.Get(); a && penPickClip) a->PlayOneShot(penPickClip.Get());
    Events::Notify(PenButtonPressed, this, category);
}

void DrawingCanvasController::RootUndoButtonPressed(DrawingCanvasRoot*) { Events::Notify(UndoButtonPressed, this); }
void DrawingCanvasController::RootRedoButtonPressed(DrawingCanvasRoot*) { Events::Notify(RedoButtonPressed, this); }
void DrawingCanvasController::RootShareButtonPressed(DrawingCanvasRoot*) { Events::Notify(ShareButtonPressed, this); }
void DrawingCanvasController::RootSaveButtonPressed(DrawingCanvasRoot*) {
    Events::Notify(SaveButtonPressed, this, false);
}

void DrawingCanvasController::RootHomeButtonPressed(DrawingCanvasRoot* root) {
    // Without a home scene, or while the reload popup is open, the press does nothing at all, not
    // even an autosave. The Escape key in Update comes through here and obeys the same rule.
    if (homeSceneName.empty() || root->PenReloadPopupOpen()) return;
    // The save is announced while this scene is still the current one, before the load is asked
    // for.
    Autosave();
    LeaveTo(homeSceneName);
}

void DrawingCanvasController::RootUndoRedoButtonsInteractionChanged(DrawingCanvasRoot*, bool undo, bool redo) {
    // One available direction is enough: undo true and redo false gives true, which hides the
    // title.
    undoOrRedo = undo || redo;
    UpdateTitle();
}

void DrawingCanvasController::SetTitleRoom(bool room) {
    titleRoom = room;
    UpdateTitle();
}

void DrawingCanvasController::UpdateTitle() {
    // The title shows only while there is nothing to undo or redo: the buttons take its place in a child's eye.
    UI::NavigationBarController* bar = navigationBarController.Get();
    // An empty key stands for no title. For example, with room for a title but a step to undo the
    // key is empty, and once neither undo nor redo is possible it is titleKey again.
    const std::string key = undoOrRedo || !titleRoom ? "" : titleKey;
    // The bar is touched when its key really differs, so repeated button updates do not set the
    // same title again.
    if (bar && bar->TitleKey() != key) bar->SetTitleKey(key);
}

void DrawingCanvasController::RootPenSizeButtonPressed(DrawingCanvasRoot* root, float sizeFactor, bool thinned) {
    // Zero or a negative factor means no size was chosen. The replaced value is what gets stored,
    // announced and shown, so the three agree.
    const float size = sizeFactor > 0 ? sizeFactor : defaultPenSize;
    if (SandFillLevelsSerializer* levels = SandFillLevelsSerializer::SharedSerializer()) {
        levels->SetPenSize(size);
        levels->SetPenIsThinned(thinned);
        // Written out at once, so the next Start finds this size and thinning.
        levels->Serializer().Serialize();
    }
    Events::Notify(PenSizeButtonPressed, this, size, thinned);
    // Start may pass a null root; the size is then still stored and announced, without the glows.
    if (root) root->SetupPenSelectionGlows(size, thinned);
}

void DrawingCanvasController::RootSuggestionButtonPressed(DrawingCanvasRoot*) {
    const int count = int(suggestions.size());
    // Steps forward and wraps round: with 3 suggestions, index 2 gives (2 + 1) % 3 = 0. The count
    // check also keeps an empty list away from the division by zero, and a single suggestion
    // raises no change event.
    if (count > 1) SetCurrentSuggestionIndex((currentSuggestionIndex + 1) % count);
}

void DrawingCanvasController::RootPenReloadPopupOpened(DrawingCanvasRoot*) {
    // Paired with RootPenReloadPopupClosed, which turns the bar's buttons on again.
    if (UI::NavigationBarController* bar = navigationBarController.Get()) bar->ButtonsActivation(false);
    Events::Notify(PenReloadPopupOpened, this);
}

void DrawingCanvasController::RootPenReloadPopupClosed(DrawingCanvasRoot*) {
    if (UI::NavigationBarController* bar = navigationBarController.Get()) bar->ButtonsActivation(true);
    Events::Notify(PenReloadPopupClosed, this);
}

void DrawingCanvasController::AlbumCoordinatorCurrentSandPenChanged(AlbumCoordinator*) {
    // The pen may change by other ways than a button on this screen, so the root follows the
    // coordinator's event instead of the press.
    if (DrawingCanvasRoot* r = Root()) r->SetupCurrentPenComponent();
}

void DrawingCanvasController::UndoControllerStepChanged(ProjectUndoController* undo) {
    if (DrawingCanvasRoot* r = Root()) r->SetUndoButtonsInteractable(undo->CanUndo(), undo->CanRedo());
}

void DrawingCanvasController::NavigationBarSceneLoadingNeeded(UI::NavigationBarController*,
                                                              Application::SceneCategory scene) {
    // The bar's buttons are off while the reload popup fills the wait; the back key waits as well.
    if (leaving || (Root() && Root()->PenReloadPopupOpen())) return;
    Autosave();
    auto* config = Application::ApplicationStatesConfig::DefaultConfig();
    // Holds the result of the load, so a failed one leaves the flag false and a later press can
    // try again. Without a config there is no scene name to pass, and LoadScene receives an empty
    // optional.
    leaving = LoadScene(config ? config->GetSceneName(scene) : std::nullopt, 0);
}

void DrawingCanvasController::LeaveTo(const std::string& sceneName) {
    // Once a load has been accepted, further requests are dropped; nothing here sets the flag
    // back.
    if (leaving) return;
    // A screen that does not exist is logged and the child stays here.
    leaving = LoadScene(std::optional<std::string>(sceneName), 0);
}

}  // namespace Tivolanti::Scenes
