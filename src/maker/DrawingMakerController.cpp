/*
 * Runs the drawing maker screen, from picking a shape to writing the finished picture pair. A list
 * shape becomes the pending source when pressed or dragged out, and the next release inside the
 * panel turns it into a placed shape, which is then the current one. Update runs indicator, list
 * guard, placement and movement in that order, and the flags shared between these steps decide
 * whether a press places, moves or is ignored. Saving runs as a routine that renders the panel
 * twice, writes both files, reloads the album and then opens the drawing scene. Undo and redo hand
 * back the shape to continue with through ReassignCurrentShape.
 */
#include "maker/DrawingMakerController.h"

#include <cmath>
#include <filesystem>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "foundation/GraphicsUtilities.h"
#include "foundation/NotificationCenter.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "projects/ImageSaver.h"
#include "shell/Popups.h"
#include "shell/ShellText.h"

using namespace Platform;
using Mervanta::Utilities::Notification;
using Mervanta::Utilities::NotificationCenter;

namespace Tivolanti::Drawings {

// Reads the category's own active flag, so it gives the right answer only after SetCategory has
// switched the lists.
void ShapeCategorySelectionGlow::SetupUI() {
    if (SceneObject* g = glow.Get()) g->SetActive(category && category->ActiveSelf());
}

// Invoke and CancelInvoke find these methods by text, so the names registered here must match the
// strings used in Start and ManageCurrentShapeMovements.
DrawingMakerController::DrawingMakerController() {
    RegisterMessage("UnlockMoving", &DrawingMakerController::UnlockMoving);
    RegisterMessage("OpenFoldout", &DrawingMakerController::OpenFoldout);
}

void DrawingMakerController::Start() {
    Notification started(this, StartedNotificationName);
    NotificationCenter::DefaultCenter()->PublishNotification(&started);
    SetupDrawingBase();
    // Undo and redo can remove or bring back the shape being edited, so each applied step has to
    // renew the current shape.
    if (auto* u = undoController.Get()) u->StepApplied.Add(this, &DrawingMakerController::ReassignCurrentShape);
    if (auto* d = drawing.Get()) {
        d->PointerEntered.Add(this, &DrawingMakerController::DrawingPointerEntered);
        d->PointerExited.Add(this, &DrawingMakerController::DrawingPointerExited);
    }
    for (auto& category : shapeCategories) {
        if (!category) continue;
        for (DrawingMakerShape* shape : category->GetComponentsInChildren<DrawingMakerShape>()) {
            shape->ButtonPressedEvent.Add(this, &DrawingMakerController::ShapeSelected);
            shape->DraggedEvent.Add(this, &DrawingMakerController::ShapeDragged);
            shape->PointerEntered.Add(this, &DrawingMakerController::ShapePointerEntered);
            shape->PointerExited.Add(this, &DrawingMakerController::ShapePointerExited);
            // Kept as references so that OnDestroy can unsubscribe without walking the category
            // tree again and can skip shapes that are already gone.
            subscriptions.push_back({shape});
        }
    }
    // Without categories there is nothing to place: the screen stays usable
    // for undo and save instead of failing here.
    if (shapeCategories.empty() || !shapeCategories.front()) {
        LogWarning("Drawing maker: no shape categories, the shape list stays empty");
    } else {
        SetCategory(shapeCategories.front().Get());
    }
    Invoke("OpenFoldout", 1.0f);
    startedUp = true;
}

void DrawingMakerController::OnDestroy() {
    if (auto* u = undoController.Get()) u->StepApplied.Remove(this, &DrawingMakerController::ReassignCurrentShape);
    for (auto& s : subscriptions) {
        DrawingMakerShape* shape = s.shape.Get();
        if (!shape) continue;
        shape->ButtonPressedEvent.Remove(this, &DrawingMakerController::ShapeSelected);
        shape->DraggedEvent.Remove(this, &DrawingMakerController::ShapeDragged);
        shape->PointerEntered.Remove(this, &DrawingMakerController::ShapePointerEntered);
        shape->PointerExited.Remove(this, &DrawingMakerController::ShapePointerExited);
    }
    subscriptions.clear();
    // The hand cursor is not tied to this screen's objects and would stay on after it without the
    // reset.
    CursorConfig::Reset();
}

// Toggle alone would close a foldout that was opened during the delay set in Start, hence the
// check for the folded state.
void DrawingMakerController::OpenFoldout() {
    if (auto* f = dropDownController.Get(); f && !f->IsUnfolded()) f->Toggle();
}

// Fits the captured photo into the panel, using the scale and rotation the album coordinator keeps
// with it. Without a photo the method returns early, so the backdrop, back button and help chapter
// keep the values set in the scene.
void DrawingMakerController::SetupDrawingBase() {
    auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
    Texture2D* photo = albums ? albums->BackgroundTexture() : nullptr;
    // Set before the early return because SaveRoutine needs it to choose the fill colour and the
    // processing steps.
    hasBackground = photo != nullptr;
    DrawingMakerDrawing* d = drawing.Get();
    if (!d || !photo) return;
    if (auto* bar = navigation.Get()) {
        bar->SetBackButtonScene(Application::SceneCategory::DrawingMakerCapture);
        // Camera index 0 leads to the panorama chapter, and a different index to the selfie one.
        bar->SetHelpChapter(albums->MakerCameraIndex() != 0 ? "Selfie_maker" : "Panorama_maker");
    }
    if (Platform::UI::Image* background = d->Background()) {
        background->sprite = Sprite::Create(photo, Rect(0, 0, float(photo->width()), float(photo->height())), {0.5f, 0.5f});
        background->color = Color::White();
        background->transform().SetLocalScale(albums->BackgroundTextureAdjustment());
        background->transform().SetLocalRotation(albums->BackgroundTextureRotation());
    }
}

// Shows one category and hides the others.
void DrawingMakerController::SetCategory(SceneObject* category) {
    if (!category) return;
    bool known = false;
    for (auto& c : shapeCategories) known |= c.Get() == category;
    // An object outside the list would match no entry, and the loop below would then hide every
    // category.
    if (!known) return;
    for (auto& c : shapeCategories)
        if (c) c->SetActive(c.Get() == category);
    // The glows follow the categories' active flags, so they come after the loop that sets them.
    for (auto& g : shapeCategorySelectionGlows)
        if (g) g->SetupUI();
}

void DrawingMakerController::CategoryFoldoutPressed() {
    if (auto* f = dropDownController.Get()) f->Toggle();
}
void DrawingMakerController::UndoButtonWasPressed() {
    if (auto* u = undoController.Get()) u->UndoStep();
}
void DrawingMakerController::RedoButtonWasPressed() {
    if (auto* u = undoController.Get()) u->RedoStep();
}

// Holding a shape wins over hovering: with a ghost on the finger and two hover targets counted,
// the closed hand is chosen. Null means the default cursor.
const CursorConfig* DrawingMakerController::CurrentCursor() const {
    if (draggedShape || shapeIsMoving) return &closedHandCursor;
    if (numberOfShapesHovered > 0) return &openHandCursor;
    return nullptr;
}

void DrawingMakerController::SetupCursor() {
    // The reset comes first so that a null choice, or a hand without a texture, ends with the
    // default cursor instead of the last one applied.
    CursorConfig::Reset();
    if (const CursorConfig* c = CurrentCursor(); c && c->Texture()) c->Apply();
}

void DrawingMakerController::ShapePointerEntered(DrawingMakerShape*) {
    // A count instead of a flag, because the pointer may enter one shape before it leaves another:
    // 1, 2, then 1 still means hovering.
    ++numberOfShapesHovered;
    SetupCursor();
}
void DrawingMakerController::ShapePointerExited(DrawingMakerShape*) {
    --numberOfShapesHovered;
    SetupCursor();
}
// The panel shares the shapes' hover count, so the open hand also appears over it. The cursor
// itself changes at the next SetupCursor call, which ManageCurrentShapeMovements makes while a
// shape is current.
void DrawingMakerController::DrawingPointerEntered(DrawingMakerDrawing*) { ++numberOfShapesHovered; }
void DrawingMakerController::DrawingPointerExited(DrawingMakerDrawing*) { --numberOfShapesHovered; }

// Takes the shape an undo or redo step leaves to work on, or null for none. A pending placement is
// dropped, so the next release in the panel does not add a shape on top of the restored state.
void DrawingMakerController::ReassignCurrentShape(DrawingMakerUndoController*, DrawingMakerShape* shape) {
    currentShape = shape;
    isModifingShape = shape != nullptr;
    isAddingShape = false;
    shapeToCopy = nullptr;
}

// Arms the placement: ManageNewShapePlacement copies this shape at the next release inside the
// panel. The current shape is cleared so that the same press cannot move it, and is remembered in
// case a drag ends outside.
void DrawingMakerController::ShapeSelected(DrawingMakerShape* shape) {
    if (!shape) return;
    previousShape = currentShape;
    shapeToCopy = shape;
    currentShape = nullptr;
    isAddingShape = true;
    isModifingShape = false;
}

// Turns an upward drag in the list into a ghost that follows the pointer. Other directions are
// left to the list, so a delta of (4, -2) creates nothing. While a ghost exists, further drag
// events are ignored and no second one appears.
void DrawingMakerController::ShapeDragged(DrawingMakerShape* shape, Platform::UI::PointerEventData* eventData) {
    if (!shape || draggedShape) return;
    if (eventData && eventData->delta.y > 0) {
        ShapeSelected(shape);
        if (Platform::UI::ScrollRect* scroll = shape->ScrollRect()) {
            // The list would otherwise scroll along with the drag. It is remembered because
            // DismissGhost has to enable it again.
            scroll->SetEnabled(false);
            ghostScroll = scroll;
        }
        // Keeps ManageCurrentShapeMovements from moving a shape during the drag; DismissGhost
        // lifts the lock.
        canMoveShape = false;
        SceneObject* container = dragAndDropContainer.Get();
        if (container && shape->sceneObject().transform().parent()) {
            // The whole list cell around the shape is cloned, not just the shape.
            SceneObject& cell = shape->sceneObject().transform().parent()->sceneObject();
            SceneObject& ghost = Instantiate(cell, container);
            ghost.SetName("DraggedShape");
            // The ghost only follows the finger: nothing on it takes the pointer.
            for (Platform::UI::Graphic* g : ghost.GetComponentsInChildren<Platform::UI::Graphic>(true)) g->raycastTarget = false;
            // The clone carries its own shape components, which are switched off because the ghost
            // is only a picture.
            for (DrawingMakerShape* s : ghost.GetComponentsInChildren<DrawingMakerShape>(true)) s->SetEnabled(false);
            draggedShape = &ghost;
            Vector2 local;
            if (ScreenToLocal(container->rectTransform(), eventData->position, local))
                ghost.transform().SetLocalPosition({local.x, local.y, 0});
        }
    }
    SetupCursor();
}

// Passes the screen point on as a world point with z 0, so the result is right only where one
// world unit of the canvas is one screen pixel. False means there is no rectangle, and local is
// then left untouched.
bool DrawingMakerController::ScreenToLocal(RectTransform* rect, Vector2 screen, Vector2& local) const {
    if (!rect) return false;
    const Vector3 p = rect->InverseTransformPoint({screen.x, screen.y, 0});
    local = {p.x, p.y};
    return true;
}

bool DrawingMakerController::InsidePanel(Vector2 screen) const {
    DrawingMakerDrawing* d = drawing.Get();
    RectTransform* rt = d ? d->RectTransform() : nullptr;
    Vector2 local;
    if (!rt || !ScreenToLocal(rt, screen, local)) return false;
    const Rect r = rt->rect();
    // The lower edges count as inside and the upper ones do not: in a rectangle from -200 to 200,
    // x = -200 is a hit and x = 200 is a miss.
    return local.x >= r.xMin() && local.x < r.xMax() && local.y >= r.yMin() && local.y < r.yMax();
}

// The guard has to come before the movement step, which does nothing while newShapePossibleDrag is
// set.
void DrawingMakerController::Update() {
    UpdateIndicatorAndButtons();
    // List-touch guard: a press held inside the current shape's list is the list's.
    if (currentShape) {
        Platform::UI::ScrollRect* scroll = currentShape->ScrollRect();
        if (scroll && Input::GetMouseButton(0)) {
            if (RectTransform* rt = scroll->sceneObject().rectTransform()) {
                Vector2 local;
                const Vector3 m = Input::mousePosition();
                ScreenToLocal(rt, {m.x, m.y}, local);
                const Rect r = rt->rect();
                if (local.x >= r.xMin() && local.x < r.xMax() && local.y >= r.yMin() && local.y < r.yMax())
                    newShapePossibleDrag = true;
            }
        }
        // Cleared on release wherever the pointer is, so a press that began in the list and left
        // it still frees the movement step.
        if (Input::GetMouseButtonUp(0)) newShapePossibleDrag = false;
    }
    ManageNewShapePlacement();
    ManageCurrentShapeMovements();
}

void DrawingMakerController::UpdateIndicatorAndButtons() {
    if (Transform* indicator = currentShapeIndicator.Get()) {
        if (DrawingMakerShape* s = currentShape.Get()) {
            // The indicator copies local values, so it covers the shape only if its parent has the
            // same origin and scale as the outline layer.
            indicator->SetLocalPosition(s->transform().localPosition());
            indicator->SetLocalRotation(s->transform().localRotation());
            indicator->SetLocalScale(s->transform().localScale());
            indicator->sceneObject().SetActive(true);
        } else {
            indicator->sceneObject().SetActive(false);
        }
    }
    DrawingMakerUndoController* u = undoController.Get();
    const bool canUndo = u && u->CanUndo(), canRedo = u && u->CanRedo();
    // Both buttons appear as soon as one of them has a step, and each is enabled by its own state.
    // After the first placement undo can be pressed, while redo is visible but disabled.
    const bool shown = canUndo || canRedo;
    auto setup = [&](SceneObject* o, bool enabled) {
        if (!o) return;
        o->SetActive(shown);
        if (auto* b = o->GetComponent<Platform::UI::Button>()) b->SetInteractable(enabled);
    };
    setup(undoButton.Get(), canUndo);
    setup(redoButton.Get(), canRedo);
    if (auto* bar = navigation.Get()) {
        // The title is blanked while the buttons are shown, and is written only on a change
        // because this runs every frame.
        const std::string key = shown ? std::string() : titleKey;
        if (bar->TitleKey() != key) bar->SetTitleKey(key);
    }
}

// A new edit makes the undone steps unreachable: redoing them would bring back a state from before
// the edit.
void DrawingMakerController::MarkModified() {
    if (auto* u = undoController.Get()) u->RedoSteps().clear();
}

// Undoes what ShapeDragged set up: the list scrolls again, the ghost goes and shapes can be moved.
// It serves both ends of a drag, the drop in the panel and the release outside it.
void DrawingMakerController::DismissGhost() {
    if (auto* scroll = ghostScroll.Get()) scroll->SetEnabled(true);
    ghostScroll = nullptr;
    if (SceneObject* ghost = draggedShape.Get()) Object::Destroy(ghost);
    draggedShape = nullptr;
    canMoveShape = true;
    SetupCursor();
}

// Copies the pending source onto the outline layer, gives it an interior and makes it the current
// shape. Nothing is changed, and no undo step is added, when the source or one of the layers is
// missing.
void DrawingMakerController::PlaceShape(Vector2 screenPoint) {
    DrawingMakerDrawing* d = drawing.Get();
    DrawingMakerShape* source = shapeToCopy.Get();
    SceneObject* outlines = d ? d->ShapesOutlinesContainer() : nullptr;
    SceneObject* interiors = d ? d->ShapesInteriorsContainer() : nullptr;
    if (!source || !outlines || !interiors) return;
    // The step has to be recorded before the copy exists, so that undo leads back to the panel
    // without it.
    if (auto* u = undoController.Get()) u->AddCurrentStep();
    if (draggedShape) DismissGhost();
    // Counted before the copy is made, so the numbers start at 0: with two shapes placed, a source
    // named Star gives Star2 and ShapeInterior2.
    const int n = d->NumberOfPlacedShapes();
    const Vector3 position = source->transform().localPosition();
    const Quaternion rotation = source->transform().localRotation();
    const Vector3 scale = source->transform().localScale();
    DrawingMakerShape& shape = Instantiate(*source, outlines);
    shape.sceneObject().SetName(source->sceneObject().Name() + std::to_string(n));
    shape.transform().SetLocalPosition(position);
    shape.transform().SetLocalRotation(rotation);
    shape.transform().SetLocalScale(scale);
    // Without a template the shape is still placed, just with no interior.
    if (Platform::UI::Image* tmpl = shapeInteriorTemplate.Get()) {
        Platform::UI::Image& interior = Instantiate(*tmpl, interiors);
        interior.sceneObject().SetName("ShapeInterior" + std::to_string(n));
        if (Texture2D* t = shape.InteriorTexture())
            interior.sprite = Sprite::Create(t, Rect(0, 0, float(t->width()), float(t->height())), {0.5f, 0.5f});
        if (auto* irt = interior.sceneObject().rectTransform(); irt && shape.sceneObject().rectTransform())
            irt->SetSizeDelta(shape.sceneObject().rectTransform()->sizeDelta());
        interior.raycastTarget = false;
        shape.SetInteriorSceneObject(&interior);
    }
    // A placed shape takes no pointer: presses on the panel move the current shape, whichever lies under them.
    for (Platform::UI::Graphic* g : shape.sceneObject().GetComponentsInChildren<Platform::UI::Graphic>(true)) g->raycastTarget = false;
    currentShape = &shape;
    shape.SetShapeTextureByScale();
    Vector2 local;
    // Replaces the list position copied above with the drop point.
    if (ScreenToLocal(d->RectTransform(), screenPoint, local)) shape.transform().SetLocalPosition({local.x, local.y, 0});
    // Called once the final position is set, as after a move or a two-finger gesture, so that the
    // interior goes with the outline.
    shape.SetInterior();
    isAddingShape = false;
    isModifingShape = true;
    MarkModified();
}

// Ends or continues a placement. A release in the panel places the shape; a release elsewhere
// cancels a ghost, but leaves a tapped shape armed for a later release.
void DrawingMakerController::ManageNewShapePlacement() {
    const bool released = Input::GetMouseButtonUp(0);
    if (released && isAddingShape) {
        // The test uses the point where the button was released, not the pointer's present
        // position.
        const Vector2 at = Input::GetMouseReleasePosition(0);
        if (InsidePanel(at)) {
            PlaceShape(at);
            return;
        }
    }
    if (SceneObject* ghost = draggedShape.Get()) {
        if (released) {
            DismissGhost();
            isAddingShape = false;
            shapeToCopy = nullptr;
            // The cancelled drag had cleared the current shape, so the one from before it becomes
            // editable again.
            currentShape = previousShape;
            isModifingShape = currentShape != nullptr;
        } else {
            const Vector3 m = Input::mousePosition();
            Vector2 local;
            if (ScreenToLocal(dragAndDropContainer ? dragAndDropContainer->rectTransform() : nullptr, {m.x, m.y}, local))
                ghost->transform().SetLocalPosition({local.x, local.y, 0});
        }
    }
}

void DrawingMakerController::UnlockMoving() { canMoveShape = true; }

// Moves the current shape by the pointer's change since the last frame, so it does not jump to the
// pointer and can be dragged from anywhere in the panel. A move starts with a press inside the
// panel and ends when the button goes up or a second finger comes down.
void DrawingMakerController::ManageCurrentShapeMovements() {
    DrawingMakerShape* shape = currentShape.Get();
    if (!shape || newShapePossibleDrag) return;
    const Vector3 m3 = Input::mousePosition();
    const Vector2 mouse{m3.x, m3.y};
    if (canMoveShape && Input::GetMouseButtonDown(0) && InsidePanel(mouse)) {
        inputPreviousMousePosition = mouse;
        shapeIsMoving = true;
    } else if (canMoveShape && shapeIsMoving && Input::GetMouseButton(0) && Input::touchCount() < 2) {
        RectTransform* rt = drawing->RectTransform();
        Vector2 now, before;
        // Both points are converted before subtracting, so the step is in panel units even when
        // the panel is scaled.
        if (ScreenToLocal(rt, mouse, now) && ScreenToLocal(rt, inputPreviousMousePosition, before)) {
            const Vector3 p = shape->transform().localPosition();
            const Vector2 candidate{p.x + now.x - before.x, p.y + now.y - before.y};
            const Vector2 size = drawing->Size();
            // The limit applies to the shape's origin, not to its outline: in a panel 800 wide, x
            // = 390 is accepted and x = 410 refuses the whole step, y included.
            if (std::abs(candidate.x) < size.x / 2 && std::abs(candidate.y) < size.y / 2) {
                shape->transform().SetLocalPosition({candidate.x, candidate.y, p.z});
                shape->SetInterior();
            }
        }
        inputPreviousMousePosition = mouse;
        MarkModified();
    } else {
        shapeIsMoving = false;
    }
    if (Input::touchCount() == 2) {
        canMoveShape = false;
        shapeIsMoving = false;
        // The pending call is renewed in each two-finger frame, so moving is unlocked 0.1 seconds
        // after the last one. Without this delay, the finger lifted last could drag the shape.
        CancelInvoke("UnlockMoving");
        Invoke("UnlockMoving", 0.1f);
        CheckForGestures();
    }
    SetupCursor();
}

// Scales and turns the current shape while two fingers move in roughly opposite directions. Both
// effects can happen in the same frame.
void DrawingMakerController::CheckForGestures() {
    DrawingMakerShape* shape = currentShape.Get();
    const Touch t0 = Input::GetTouch(0), t1 = Input::GetTouch(1);
    const float distance = glm::length(t0.position - t1.position);
    const Vector2 d0 = t0.deltaPosition, d1 = t1.deltaPosition;
    const float l0 = glm::length(d0), l1 = glm::length(d1);
    // Zero lengths are ruled out before the divisions. A dot product below -0.7 means the
    // directions differ by more than about 134 degrees, so two fingers sliding the same way do
    // nothing.
    if (shape && t0.phase == TouchPhase::Moved && t1.phase == TouchPhase::Moved && l0 > 0 && l1 > 0 &&
        glm::dot(d0 / l0, d1 / l1) < -0.7f) {
        // Small changes are ignored: from 200 to 203 the scale stays, while from 200 to 208 it
        // goes from 1 to 1.05. The step is fixed, however far the fingers moved.
        if (std::abs(distance - previousTouchesDistance) > 5) {
            const float delta = distance > previousTouchesDistance ? 0.05f : -0.05f;
            const float s = shape->transform().localScale().x;
            shape->transform().SetLocalScale({s + delta, s + delta, 1});
            MarkModified();
        }
        if (l0 > 0.5f && l1 > 0.5f) {
            const Vector2 span = t1.position - t0.position;
            const float len = glm::length(span);
            if (len > 0) {
                // v is the finger line turned a quarter clockwise; movement along it is turning,
                // and movement along u is pinching.
                const Vector2 u = span / len, v{u.y, -u.x};
                const float amount = (l0 + l1) / 2;
                const float along = glm::dot(d0 / l0, v);
                // The angle in degrees is the mean finger travel, so 3 and 5 give 4. With the
                // first finger on the left moving down and the second moving up, along is 1 and
                // the turn is counter-clockwise.
                const float angle = along > 0.7f ? amount : along < -0.7f ? -amount : 0.0f;
                shape->transform().SetLocalRotation(shape->transform().localRotation() *
                                                    glm::angleAxis(glm::radians(angle), glm::vec3(0, 0, 1)));
                MarkModified();
            }
        }
        shape->SetInterior();
    }
    // Stored even when no gesture was recognised, so that the next frame compares with this one
    // and not with an older distance.
    previousTouchesDistance = distance;
}

// ---- Saving ----

void DrawingMakerController::SaveConfirmButtonWasPressed() {
    // One save at a time: the flag stays set until the routine finishes or FailSave clears it.
    if (alreadySaving) return;
    alreadySaving = true;
    lastSaveError.clear();
    StartRoutine(SaveRoutine());
    Events::Notify(Saved, this);
}

// Writes the processing picture first because the high-definition file takes its name from it.
// Each failing step has already called FailSave, so the routine only has to stop.
Routine DrawingMakerController::SaveRoutine() {
    using namespace DrawingMakerSave;
    DrawingMakerDrawing* d = drawing.Get();
    if (!d) {
        FailSave("no drawing panel");
        co_return;
    }
    const Color32 white{255, 255, 255, 255};
    // Processing pass: the shapes only, over the marking colour when there is a photo.
    Picture render = RenderPanel(*d, ProcessingWidth, ProcessingHeight, false, hasBackground ? solidBackgroundColor : white);
    co_await Seconds{0.1f};
    Picture processing = ProcessingPicture(render, hasBackground, solidBackgroundColor);
    if (hasBackground) co_await Seconds{0.1f};
    if (!WriteProcessing(processing)) co_return;
    // High-definition pass: the panel as the child sees it.
    Picture hd = RenderPanel(*d, HdWidth, HdHeight, true, white);
    co_await Seconds{hasBackground ? 0.2f : 0.1f};
    if (!WriteHd(hd)) co_return;
    // Changed only once both files are written, so a retry after a failed first save asks for a
    // new path instead of replacing a file that was removed.
    firstSave = false;
    // The album has to list the new file before LoadDrawingScene searches it by name.
    if (auto* albums = AlbumCoordinator::SharedAlbumCoordinator())
        if (Album* album = albums->UserDrawingsAlbum()) album->ReloadDrawings();
    alreadySaving = false;
    LoadDrawingScene();
}

namespace {
// Goes through a temporary texture, which is destroyed before the result is checked so that a
// failed encoding does not leave it behind. Empty output becomes nullopt.
std::optional<std::vector<uint8_t>> EncodePng(const Tivolanti::Drawings::DrawingMakerSave::Picture& p) {
    auto* texture = AssetRegistry::Create<Texture2D>(p.width, p.height, "MakerSave");
    texture->SetPixels32(p.pixels);
    auto bytes = texture->EncodeToPNG();
    Object::DestroyImmediate(texture);
    if (bytes.empty()) return std::nullopt;
    return bytes;
}
}  // namespace

bool DrawingMakerController::WriteProcessing(const DrawingMakerSave::Picture& picture) {
    auto bytes = EncodePng(picture);
    auto* saver = ImageSaver::SharedController();
    if (!bytes || !saver) {
        FailSave("the picture could not be encoded");
        return false;
    }
    // The first save lets the saver choose the path and keeps it; later ones write to the same
    // file, so one drawing does not become several.
    if (firstSave) {
        auto path = saver->SaveImageToUserDrawingsPath(*bytes, false);
        if (!path) {
            FailSave("the drawing could not be written to the user drawings folder");
            return false;
        }
        userDrawingSavePath = *path;
    } else if (!saver->ReplaceImage(*bytes, userDrawingSavePath)) {
        LogWarning("Drawing maker: " + userDrawingSavePath + " could not be replaced");
    }
    return true;
}

bool DrawingMakerController::WriteHd(const DrawingMakerSave::Picture& picture) {
    auto bytes = EncodePng(picture);
    auto* saver = ImageSaver::SharedController();
    // The high-definition picture is named after the processing picture, so
    // the pair always matches even when a stray file took the next free number.
    std::filesystem::path p(userDrawingSavePath);
    // For example, 12.png gets the partner 12_hd.png in the same folder.
    const std::string hdPath = (p.parent_path() / (p.stem().string() + "_hd.png")).string();
    bool ok = bytes && saver;
    if (ok) {
        // With an error code, exists returns false instead of throwing when the path cannot be
        // examined.
        std::error_code ec;
        const bool exists = std::filesystem::exists(hdPath, ec);
        if (firstSave && !exists) {
            ok = Mervanta::Utilities::GraphicsUtilities::SaveImage(*bytes, hdPath);
        } else {
            // Also used in a first save when a file of that name is already there.
            ok = saver->ReplaceImage(*bytes, hdPath);
        }
    }
    if (!ok) {
        // No half-written drawing: the processing picture of a new pair goes again.
        if (firstSave) {
            std::error_code ec;
            std::filesystem::remove(userDrawingSavePath, ec);
            userDrawingSavePath.clear();
        }
        FailSave("the high-definition picture could not be written");
        return false;
    }
    userDrawingHdSavePath = hdPath;
    return true;
}

// The common end of every failed save. It keeps the reason, frees the save button and tells the
// listeners; the popup is extra and needs the navigation bar, its template and a popup container.
void DrawingMakerController::FailSave(const std::string& why) {
    lastSaveError = why;
    LogError("Drawing maker: save failed: " + why);
    // Cleared before the event, so a listener may start another save straight away.
    alreadySaving = false;
    Events::Notify(SaveFailed, this, why);
    UI::NavigationBarController* bar = navigation.Get();
    UI::NavigationBarRoot* root = bar ? bar->Root() : nullptr;
    auto* original = bar ? bar->infoPanelTemplate.Get() : nullptr;
    if (root && original && root->popupContainerTransform) {
        auto& popup = Instantiate(*original, root->popupContainerTransform.Get());
        popup.destroyOnClose = true;
        popup.SetDescription(UI::LocalizedOr("Maker.SaveFailed", "Your drawing could not be saved. Please try again."));
        popup.Open();
    }
}

// Selects the saved drawing by comparing file names without folders, then changes the scene. If
// the album has no match, the current drawing is left as it was and the scene still opens.
void DrawingMakerController::LoadDrawingScene() {
    auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
    if (albums) {
        if (Album* album = albums->UserDrawingsAlbum()) {
            albums->SetCurrentAlbum(album);
            const std::string file = std::filesystem::path(userDrawingSavePath).filename().string();
            for (Drawing* drawing : album->Drawings())
                if (drawing && drawing->DrawingName() + ".png" == file) {
                    albums->SetCurrentDrawing(drawing);
                    break;
                }
        }
    }
    LoadScene(Application::SceneCategory::DrawingScene);
}

}  // namespace Tivolanti::Drawings
