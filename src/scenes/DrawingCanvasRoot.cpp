/*
 * Turns presses and drags on the drawing screen's controls into events, and shows the current pen,
 * the undo state and two popups. Each frame Update places the ring, follows the reload popup,
 * counts down the saved card, hands a new press to PressAt and then settles a release or a wheel
 * drag. PressAt leaves a wheel press in pendingButton and dragged, and Update carries it across
 * frames until it becomes a click or a turn. The pen and the wheels' folding are left to the event
 * listeners, so SetupCurrentPenComponent has to run again after the current pen changes.
 */
#include "scenes/DrawingCanvasRoot.h"

#include <utility>

#include "catalogue/AlbumCoordinator.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "scenes/DrawingWheel.h"
#include "scenes/PenSandReloadController.h"
#include "shell/Popups.h"

using namespace Platform;
using Platform::UI::CanvasScaler;
using Platform::UI::EventSystem;
using Platform::UI::RaycastResult;
using Tivolanti::Drawings::AlbumCoordinator;

namespace Tivolanti::Scenes {

void DrawingCanvasRoot::PensFoldoutWasPressed() { Events::Notify(PensFoldoutPressed, this); }

// The name is parsed back into a category. One that doesn't parse still restarts the wheel's idle
// timer but raises no event, and the None category takes the peeler's path so that its popup check
// applies.
void DrawingCanvasRoot::PenButtonWasPressed(const std::string& colorCategoryName) {
    if (DrawingWheel* w = pensFoldoutController.Get()) w->RestartIdleTimer();
    const auto category = SandPenController::ParseColorCategory(colorCategoryName);
    if (!category) return;
    if (*category == Category::None) return PeelerButtonWasPressed();
    Events::Notify(PenButtonPressed, this, *category);
}

// Also reached from PenButtonWasPressed when the name stands for None. The wheel's timer restarts
// even when the press is then dropped.
void DrawingCanvasRoot::PeelerButtonWasPressed() {
    if (DrawingWheel* w = pensFoldoutController.Get()) w->RestartIdleTimer();
    // While the reload popup is open the peeler would only hide the gauge the child is waiting on.
    if (penReloadPopupOpen) return;
    Events::Notify(PenButtonPressed, this, Category::None);
}

void DrawingCanvasRoot::SettingsButtonWasPressed() { Events::Notify(SettingsFoldoutPressed, this); }

// Shares one event with PenThinnedButtonWasPressed; the last argument tells them apart, false here
// and true there.
void DrawingCanvasRoot::PenSizeButtonWasPressed(float sizeFactor) {
    if (DrawingWheel* w = settingsFoldoutController.Get()) w->RestartIdleTimer();
    Events::Notify(PenSizeButtonPressed, this, sizeFactor, false);
}

void DrawingCanvasRoot::PenThinnedButtonWasPressed(float sizeFactor) {
    if (DrawingWheel* w = settingsFoldoutController.Get()) w->RestartIdleTimer();
    Events::Notify(PenSizeButtonPressed, this, sizeFactor, true);
}

void DrawingCanvasRoot::SaveButtonWasPressed() {
    if (DrawingWheel* w = settingsFoldoutController.Get()) w->RestartIdleTimer();
    Events::Notify(SaveButtonPressed, this);
}

void DrawingCanvasRoot::ShareButtonWasPressed() {
    if (DrawingWheel* w = settingsFoldoutController.Get()) w->RestartIdleTimer();
    Events::Notify(ShareButtonPressed, this);
}

void DrawingCanvasRoot::SuggestionButtonWasPressed() {
    if (DrawingWheel* w = settingsFoldoutController.Get()) w->RestartIdleTimer();
    Events::Notify(SuggestionButtonPressed, this);
}

// The flag changes before the event goes out, so a listener that asks PenReloadPopupOpen() already
// gets the new state. Closing keeps the same order.
void DrawingCanvasRoot::PenReloadPopupWasOpened() {
    penReloadPopupOpen = true;
    Events::Notify(PenReloadPopupOpened, this);
}

void DrawingCanvasRoot::PenReloadPopupWasClosed() {
    penReloadPopupOpen = false;
    Events::Notify(PenReloadPopupClosed, this);
}

void DrawingCanvasRoot::SetupCurrentPenComponent() {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    SandPenController* pen = albums ? albums->CurrentSandPen() : nullptr;
    // A pen of category None counts as no pen from here on, so the pen component, hub, cursor and
    // ring all fall back to the peeler's look together.
    if (pen && pen->Category() == Category::None) pen = nullptr;
    if (DrawingPenComponent* c = currentPenComponent.Get()) {
        c->SetCurrentSandPen(pen);
        if (DrawingSandPenFiller* f = currentPenFiller.Get()) c->SetGaugeLevel(f->FillAmount());
    }
    // Tinted before Apply() below, so that the cursor goes up in the new pen's colour.
    if (pen) drawingCursor.SetTintColor(pen->GetColor());
    // The colour is written to the shared material, so whatever else uses that material changes
    // with the hub. Without a pen the hub turns grey.
    if (MeshRenderer* hub = pensHubFace.Get())
        if (Material* m = hub->sharedMaterial(); m && m->HasProperty("_Color"))
            m->SetColor(pen ? pen->GetColor() : Color(0.62f, 0.64f, 0.7f, 1));
    (pen ? drawingCursor : peelingCursor).Apply();
    // The ring sits on the chosen pen's button, the peeler's when no pen is chosen.
    const Category category = pen ? pen->Category() : Category::None;
    // Cleared first: when no button with a collider matches the category, the target stays empty
    // and PlaceRing hides the ring. If several match, the last one in the list wins.
    ringTarget = nullptr;
    for (const Button& b : buttons)
        if (b.action == Action::Pen && b.category == category && b.collider) ringTarget = &b.collider->transform();
    PlaceRing();
}

// Runs each frame as well as after a pen change, so the ring keeps up with a button that moves,
// changes size or is switched off. It copies local x, z and scale but keeps its own height, which
// lines up only if ring and button share the same parent space.
void DrawingCanvasRoot::PlaceRing() {
    SceneObject* ring = peelerOnImage.Get();
    Transform* at = ringTarget.Get();
    if (!ring) return;
    const bool shown = at && at->sceneObject().ActiveSelf();
    if (ring->ActiveSelf() != shown) ring->SetActive(shown);
    if (!shown) return;
    Transform& t = ring->transform();
    t.SetLocalPosition({at->localPosition().x, t.localPosition().y, at->localPosition().z});
    t.SetLocalScale(at->localScale());
}

// The two buttons appear and vanish together. With (true, false) both are shown: undo has its
// collider on and its first child hidden, redo has its collider off and its first child, the faded
// face, visible. With (false, false) both objects are switched off.
void DrawingCanvasRoot::SetUndoButtonsInteractable(bool undoButtonInteractable, bool redoButtonInteractable) {
    const bool shown = undoButtonInteractable || redoButtonInteractable;
    // A button that cannot act is shown faded and takes no press.
    auto setup = [shown](SceneObject* b, bool interactable) {
        if (!b) return;
        b->SetActive(shown);
        if (auto* c = b->GetComponent<Collider>()) c->SetEnabled(interactable);
        if (SceneObject* face = b->Child(0)) face->SetActive(!interactable);
    };
    setup(undoButton.Get(), undoButtonInteractable);
    setup(redoButton.Get(), redoButtonInteractable);
    Events::Notify(UndoRedoButtonsInteractionChanged, this, undoButtonInteractable, redoButtonInteractable);
}

void DrawingCanvasRoot::SetupPenSelectionGlows(float sizeFactor, bool thinned) {
    for (auto& glow : penSizeSelectionGlows)
        if (glow) glow->SetupUI(sizeFactor, thinned);
}

// Raises the same event as a press on the hub and leaves the unfolding to the listener. A wheel
// that is already unfolded raises nothing.
void DrawingCanvasRoot::OpenPensFoldout() {
    if (DrawingWheel* w = pensFoldoutController.Get(); w && !w->IsUnfolded()) PensFoldoutWasPressed();
}

void DrawingCanvasRoot::OpenSettingsFoldout() {
    if (DrawingWheel* w = settingsFoldoutController.Get(); w && !w->IsUnfolded()) SettingsButtonWasPressed();
}

void DrawingCanvasRoot::OpenDrawingSavedPopup() {
    if (SceneObject* p = drawingSavedPopup.Get()) {
        p->SetActive(true);
        // Opening the card again while it is up restarts the full time.
        savedPopupLeft = savedPopupSeconds;
    }
}

bool DrawingCanvasRoot::DrawingSavedPopupOpen() const {
    SceneObject* p = drawingSavedPopup.Get();
    return p && p->ActiveSelf();
}

// The pens wheel's idle timer restarts on both values, at the end of drawing as well as at its
// start.
void DrawingCanvasRoot::SetIsDrawing(bool drawing) {
    isDrawing = drawing;
    if (DrawingWheel* w = pensFoldoutController.Get()) w->RestartIdleTimer();
}

void DrawingCanvasRoot::Start() {
    CanvasRoot::Start();
    if (DrawingSandPenFiller* f = currentPenFiller.Get()) {
        f->PenDrained.Add(this, &DrawingCanvasRoot::CurrentPenFillerPenDrained);
        // Remembered separately because currentPenFiller is public and may be set to another
        // object later; OnDestroy must remove the handler from the filler it was added to.
        subscribedFiller = f;
    }
    SetupCurrentPenComponent();
    // Hides both buttons until someone reports a step to undo or redo, and tells listeners so.
    SetUndoButtonsInteractable(false, false);
    // Both wheels fan out a moment after the screen appears.
    for (DrawingWheel* w : {pensFoldoutController.Get(), settingsFoldoutController.Get()})
        if (w) w->SetupButtons();
    StartRoutine(OpenFoldoutsRoutine());
}

Routine DrawingCanvasRoot::OpenFoldoutsRoutine() {
    co_await Seconds{openFoldoutsDelay};
    OpenPensFoldout();
    OpenSettingsFoldout();
}

// Looks through all hits under the point, since the list can also hold results from other modules,
// which don't count. Without an event system nothing is over the interface.
bool DrawingCanvasRoot::OverInterface(Vector2 screen) const {
    EventSystem* events = EventSystem::current();
    if (!events) return false;
    std::vector<RaycastResult> hits;
    events->RaycastAll(screen, hits);
    for (const RaycastResult& r : hits)
        if (r.module == RaycastResult::Module::UI) return true;
    return false;
}

void DrawingCanvasRoot::Pressed(const Button& b) {
    switch (b.action) {
        case Action::Home:
            HomeButtonWasPressed();
            break;
        case Action::Undo:
            UndoButtonWasPressed();
            break;
        case Action::Redo:
            RedoButtonWasPressed();
            break;
        case Action::Save:
            SaveButtonWasPressed();
            break;
        case Action::Share:
            ShareButtonWasPressed();
            break;
        case Action::Suggestion:
            SuggestionButtonWasPressed();
            break;
        case Action::ThinPen:
            PenThinnedButtonWasPressed(b.sizeFactor);
            break;
        case Action::ThickPen:
            PenSizeButtonWasPressed(b.sizeFactor);
            break;
        case Action::Pen:
            // The category travels as its name and is parsed again in PenButtonWasPressed, so the
            // two conversions must stay inverse to each other or the button goes dead.
            PenButtonWasPressed(SandPenController::ColorCategoryName(b.category));
            break;
        case Action::PensFoldout:
            PensFoldoutWasPressed();
            break;
        case Action::SettingsFoldout:
            SettingsButtonWasPressed();
            break;
        default:
            break;
    }
}

// Null means the button acts at once on touch. The wheels' own foldout buttons, home, undo and
// redo are in that group.
DrawingWheel* DrawingCanvasRoot::WheelOf(const Button& b) const {
    switch (b.action) {
        case Action::Pen: return pensFoldoutController.Get();
        case Action::ThinPen:
        case Action::ThickPen:
        case Action::Save:
        case Action::Share:
        case Action::Suggestion: return settingsFoldoutController.Get();
        default: return nullptr;
    }
}

// The order of the checks decides who gets the press: interface, open menu, saved card, buttons,
// then a wheel's bare area. False means no control took it and the drawing may have it.
bool DrawingCanvasRoot::PressAt(Vector2 screen, bool primary) {
    if (OverInterface(screen)) return true;
    if (UI::FoldoutController* menu = menuFoldout.Get(); menu && menu->IsUnfolded()) {
        menu->Toggle();
        return true;
    }
    Camera* cam = camera.Get();
    RaycastHit hit;
    if (!cam || !Physics::Raycast(cam->ScreenPointToRay(screen), hit)) return false;
    if (DrawingSavedPopupOpen()) {
        // The card covers the drawing: a tap closes it and does nothing else.
        savedPopupLeft = 0;
        if (SceneObject* p = drawingSavedPopup.Get()) p->SetActive(false);
        return true;
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        // The ray reports a single hit, so a button counts only when its own collider is the one
        // struck.
        if (!b.collider || hit.collider != b.collider.Get() || !b.collider->sceneObject().ActiveInHierarchy()) continue;
        // A button on a wheel acts when the finger lifts without travelling:
        // a finger that moves turns the wheel instead.
        if (DrawingWheel* w = primary ? WheelOf(b) : nullptr) {
            w->RestartIdleTimer();
            // Kept as an index, which Update checks against the list's size before use.
            pendingButton = int(i);
            dragged = w;
            dragFrom = pressStart = screen;
            return true;
        }
        Pressed(b);
        return true;
    }
    for (DrawingWheel* w : {pensFoldoutController.Get(), settingsFoldoutController.Get()})
        if (w && w->IsArea(hit.collider)) {
            w->RestartIdleTimer();
            dragged = w;
            dragFrom = screen;
            return true;
        }
    return false;
}

bool DrawingCanvasRoot::PopupOpen() const {
    SceneObject* container = popupContainer.Get();
    if (!container) return false;
    for (UI::PopupController* p : container->GetComponentsInChildren<UI::PopupController>())
        if (p->IsOpen()) return true;
    return false;
}

Drawings::PenSandReloadController* DrawingCanvasRoot::PenReloadPopup() const { return penReloadPopup.Get(); }

// The pen fills again by itself; the popup fills the wait and covers the
// drawing until it closes, a second after its content is over. Every way it
// ends (nothing to show, a clip that cannot play or never starts, a refusal)
// closes it, and a popup that is gone counts as closed (FollowPenReloadPopup).
void DrawingCanvasRoot::CurrentPenFillerPenDrained(DrawingSandPenFiller* filler) {
    // Comes before the checks below, so the pen refills even when a popup is already open or none
    // can be shown.
    if (filler) filler->Refill(PenRefillSeconds);
    if (penReloadPopupOpen) return;
    SceneObject* container = popupContainer.Get();
    if (!container) return;  // nowhere to show it: the refill alone
    Drawings::PenSandReloadController* popup = Drawings::PenSandReloadController::OpenFor(*container, nullptr);
    if (!popup || !popup->IsOpen()) return;
    penReloadPopup = popup;
    // At once, not on the next frame: the stroke that drained the pen ends now.
    PenReloadPopupWasOpened();
    // Lets the next FollowPenReloadPopup report the closing even if the popup has vanished by
    // then; otherwise the open flag would stay set and keep the peeler blocked.
    reloadPopupSeen = true;
}

// Compares what the container holds now with the flag and reports just the changes. An open state
// reported from elsewhere, with no popup ever found in the container, is not closed here.
void DrawingCanvasRoot::FollowPenReloadPopup() {
    SceneObject* container = popupContainer.Get();
    bool open = false;
    if (container)
        for (Drawings::PenSandReloadController* p :
             container->GetComponentsInChildren<Drawings::PenSandReloadController>())
            open |= p->IsOpen();
    if (open && !penReloadPopupOpen) PenReloadPopupWasOpened();
    if (!open && penReloadPopupOpen && reloadPopupSeen) PenReloadPopupWasClosed();
    reloadPopupSeen = open;
}

void DrawingCanvasRoot::Update() {
    PlaceRing();
    FollowPenReloadPopup();
    if (savedPopupLeft > 0) {
        savedPopupLeft -= Time::deltaTime();
        if (savedPopupLeft <= 0)
            if (SceneObject* p = drawingSavedPopup.Get()) p->SetActive(false);
    }
    const Vector2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        // A new press drops any button still waiting; PressAt may set another.
        pendingButton = -1;
        pressTaken = PressAt(pointer, true);
    }
    // Further fingers press controls at once (a pen chosen while pouring).
    for (int i = 1; i < Input::touchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        // The result is ignored: pressTaken describes the primary pointer alone.
        if (t.phase == TouchPhase::Began) PressAt(t.position, false);
    }
    const bool held = Input::GetMouseButton(0);
    if (pendingButton >= 0) {
        const EventSystem* events = EventSystem::current();
        // The drag threshold grows with the display scale: 10 at a scale of 2 gives 20 pixels.
        const float threshold = float(events ? events->pixelDragThreshold : 10) * CanvasScaler::DisplayScale();
        if (Input::GetMouseTravel(0) > threshold || glm::length(pointer - pressStart) > threshold) {
            pendingButton = -1;  // a turn of the wheel, not a press
        } else if (!held || Input::GetMouseButtonUp(0)) {
            // Cleared before the button acts, so the press can't fire a second time on the next
            // frame.
            const int index = std::exchange(pendingButton, -1);
            if (index < int(buttons.size())) Pressed(buttons[size_t(index)]);
        }
    }
    if (!held) {
        // A press that begins and ends within one frame is not held here, yet pressTaken must last
        // through that frame for whoever reads it; the next frame clears it. The waiting button
        // was settled above, before this return.
        if (!Input::GetMouseButtonDown(0)) pressTaken = false;
        dragged = nullptr;
        return;
    }
    // A finger resting on a wheel keeps it still.
    if (DrawingWheel* w = dragged.Get()) w->RestartIdleTimer();
    // No turning while the press may still be a click. Once it is cancelled, the first step covers
    // the whole way from the press: pressed at x 100 with a threshold of 20 and now at 125, the
    // step runs from 100 to 125 in this same frame.
    if (DrawingWheel* w = dragged.Get(); w && pendingButton < 0 && pointer != dragFrom) {
        // Both ends of the step are stored before the event, because it carries only the wheel and
        // listeners read the positions from here.
        dragPrevious = dragFrom;
        dragCurrent = pointer;
        dragFrom = pointer;
        Events::Notify(w == pensFoldoutController.Get() ? PensFoldoutDragged : SettingsFoldoutDragged, this, w);
    }
}

void DrawingCanvasRoot::OnDestroy() {
    if (DrawingSandPenFiller* f = subscribedFiller.Get())
        f->PenDrained.Remove(this, &DrawingCanvasRoot::CurrentPenFillerPenDrained);
    // Leaving the screen gives the system pointer back.
    CursorConfig::Reset();
}

}  // namespace Tivolanti::Scenes
