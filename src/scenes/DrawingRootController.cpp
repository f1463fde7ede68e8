/*
 * Runs the sand painting screen: it turns pointer input into peeled regions or poured sand, and
 * restores, saves and undoes the painting. LateUpdate reads the pointer each frame; with no pen
 * chosen a press peels a region, with a pen it begins, continues and ends a stroke made of single
 * stamps on two paint surfaces. Start delays the restore until other objects are ready, and until
 * then the restored flag blocks input, undo and saving. The leaving flag stops input and a second
 * save once the scene is being left, and canvas events arrive through handlers added in Start and
 * removed in OnDestroy.
 */
#include "scenes/DrawingRootController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingTextureCache.h"
#include "foundation/Notification.h"
#include "foundation/NotificationCenter.h"
#include "foundation/tweens/UITweener.h"
#include "painting/SandPourParticles.h"
#include "painting/TexturePaintBrushSize.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingCanvasController.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingWheel.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using Category = SandPenController::ColorCategory;

namespace Tivolanti::Scenes {

// Invoke finds these methods by text, so the names here must match the strings used in Start and
// DeserializeProject.
DrawingRootController::DrawingRootController() {
    RegisterMessage("DeserializeProject", &DrawingRootController::DeserializeProject);
    RegisterMessage("ShowFirstVisitHint", &DrawingRootController::ShowFirstVisitHint);
}

// A pen of category None is reported as null. The rest of the class reads null as peeling mode, so
// no caller has to check the category again.
SandPenController* DrawingRootController::CurrentSandPen() const {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    SandPenController* pen = albums ? albums->CurrentSandPen() : nullptr;
    return pen && pen->Category() != Category::None ? pen : nullptr;
}

DrawingCanvasRoot* DrawingRootController::CanvasRoot() const {
    DrawingCanvasController* c = canvasController.Get();
    return c ? c->Root() : nullptr;
}

// Painting is blocked while the blocking object is active or one of three popups is open. Without
// a canvas root only the blocking object counts.
bool DrawingRootController::DrawingBlocked() const {
    if (SceneObject* b = drawingBlockingSceneObject.Get(); b && b->ActiveSelf()) return true;
    DrawingCanvasRoot* r = CanvasRoot();
    return r && (r->DrawingSavedPopupOpen() || r->PopupOpen() || r->PenReloadPopupOpen());
}

void DrawingRootController::Start() {
    SetupSandPenAndPicker();
    BeginListeningToCanvasEvents();
    // Surfaces, picker and project objects start first; only then the painting is restored.
    Invoke("DeserializeProject", DeserializeDelay);
}

// Every Add here has its Remove in EndListeningToCanvasEvents; a new event has to be entered in
// both.
void DrawingRootController::BeginListeningToCanvasEvents() {
    listening = true;
    if (DrawingCanvasController* c = canvasController.Get()) {
        c->UndoButtonPressed.Add(this, &DrawingRootController::CanvasUndoButtonPressed);
        c->RedoButtonPressed.Add(this, &DrawingRootController::CanvasRedoButtonPressed);
        c->PenSizeButtonPressed.Add(this, &DrawingRootController::CanvasPenSizeButtonPressed);
        c->SaveButtonPressed.Add(this, &DrawingRootController::CanvasSaveButtonPressed);
        c->ShareButtonPressed.Add(this, &DrawingRootController::CanvasShareButtonPressed);
        c->CurrentSuggestionChanged.Add(this, &DrawingRootController::CanvasCurrentSuggestionChanged);
        c->PenReloadPopupOpened.Add(this, &DrawingRootController::CanvasPenReloadPopupOpened);
        c->PenReloadPopupClosed.Add(this, &DrawingRootController::CanvasPenReloadPopupClosed);
    }
    if (AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator())
        albums->CurrentSandPenChanged.Add(this, &DrawingRootController::AlbumCoordinatorCurrentSandPenChanged);
}

void DrawingRootController::EndListeningToCanvasEvents() {
    // The flag makes a second call harmless, and also a call when Start never ran.
    if (!listening) return;
    listening = false;
    if (DrawingCanvasController* c = canvasController.Get()) {
        c->UndoButtonPressed.Remove(this, &DrawingRootController::CanvasUndoButtonPressed);
        c->RedoButtonPressed.Remove(this, &DrawingRootController::CanvasRedoButtonPressed);
        c->PenSizeButtonPressed.Remove(this, &DrawingRootController::CanvasPenSizeButtonPressed);
        c->SaveButtonPressed.Remove(this, &DrawingRootController::CanvasSaveButtonPressed);
        c->ShareButtonPressed.Remove(this, &DrawingRootController::CanvasShareButtonPressed);
        c->CurrentSuggestionChanged.Remove(this, &DrawingRootController::CanvasCurrentSuggestionChanged);
        c->PenReloadPopupOpened.Remove(this, &DrawingRootController::CanvasPenReloadPopupOpened);
        c->PenReloadPopupClosed.Remove(this, &DrawingRootController::CanvasPenReloadPopupClosed);
    }
    // Asks first whether the coordinator exists, so that tearing down the scene does not bring one
    // into being just to unsubscribe from it.
    if (AlbumCoordinator::IsSharedAlbumCoordinatorCreated())
        AlbumCoordinator::SharedAlbumCoordinator()->CurrentSandPenChanged.Remove(
            this, &DrawingRootController::AlbumCoordinatorCurrentSandPenChanged);
}

void DrawingRootController::CanvasShareButtonPressed(DrawingCanvasController* canvas) {
    if (leaving) return;
    Save(true);
    // If the load is refused, leaving stays false and painting goes on. If it is accepted,
    // LateUpdate ignores further input and OnDestroy does not save again.
    leaving = canvas->LoadScene(Application::SceneCategory::SharingHub, 0);
}

void DrawingRootController::CanvasCurrentSuggestionChanged(DrawingCanvasController* canvas) {
    MeshRenderer* r = suggestionRenderer.Get();
    if (!r) return;
    Texture2D* texture = canvas->CurrentSuggestionTexture();
    // Without a suggestion the renderer is switched off and the material keeps its last texture,
    // which is then not seen.
    r->SetEnabled(texture != nullptr);
    if (Material* m = r->sharedMaterial(); m && texture) m->SetMainTexture(texture);
}

void DrawingRootController::CanvasPenReloadPopupOpened(DrawingCanvasController*) {
    // The stroke is closed before the blocking object goes up, so that it becomes a finished undo
    // step.
    if (IsDrawing()) EndStroke();
    // A finger held through the popup pours again only after it is lifted.
    pressOnButton = true;
    if (SceneObject* b = drawingBlockingSceneObject.Get()) b->SetActive(true);
}

void DrawingRootController::CanvasPenReloadPopupClosed(DrawingCanvasController*) {
    // Leaves pressOnButton as it is; LateUpdate clears it when the finger is lifted.
    if (SceneObject* b = drawingBlockingSceneObject.Get()) b->SetActive(false);
}

// The last suggestion is the complete picture. With four suggestions and index 3 showing, this
// goes back to index 0 and returns true, so the tap is used up. With one suggestion or none it
// never holds back a pick.
bool DrawingRootController::DidPreventRegionPick() {
    DrawingCanvasController* c = canvasController.Get();
    const int count = c ? int(c->Suggestions().size()) : 0;
    if (count <= 1 || c->CurrentSuggestionIndex() != count - 1) return false;
    c->SetCurrentSuggestionIndex(0);
    return true;
}

void DrawingRootController::DeserializeProject() {
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    ProjectUndoController* undo = undoController.Get();
    // Without its drawing (its pictures are missing) a project is neither
    // loaded into another picture nor touched.
    if (projects && undo && drawing) {
        if (projects->SearchForCurrentProject(undo)) projects->LoadProject(undo);
    }
    if (undo) {
        // Runs after loading, so that undo starts from the restored painting. A starting step that
        // is already there is kept.
        if (!undo->StartingStep()) undo->SetupStartingStep();
    }
    // From here on input, undo, redo and saving are allowed. The modified flag is reset as well,
    // because restoring is not a change by the user.
    restored = true;
    drawingModifiedSinceLastSave = false;
    if (DrawingCanvasRoot* r = CanvasRoot(); r && undo) r->SetUndoButtonsInteractable(undo->CanUndo(), undo->CanRedo());
    // The first visit ever shows how it works, once the pens wheel has fanned out.
    if (!PlayerPrefs::GetInt(DrawingHintAnimator::ShownPrefsKey, 0) && undo && !undo->CanUndo())
        Invoke("ShowFirstVisitHint", FirstVisitHintDelay);
    // Observers are told last, when the painting and the undo state are ready. The notification
    // centre is used only if it already exists.
    Events::Notify(DrawingDeserialized, this);
    if (Mervanta::Utilities::NotificationCenter::DefaultCenterCreated()) {
        Mervanta::Utilities::Notification n(this, DrawingDeserializedNotificationName);
        Mervanta::Utilities::NotificationCenter::DefaultCenter()->PublishNotification(&n);
    }
}

void DrawingRootController::ShowFirstVisitHint() {
    ProjectUndoController* undo = undoController.Get();
    // Checked again because time has passed since the call was scheduled: someone who has already
    // painted or is leaving needs no hint.
    if (leaving || (undo && undo->CanUndo())) return;
    // The visit is marked only if a hint could be shown; otherwise a later visit tries again.
    if (ShowHint()) PlayerPrefs::SetInt(DrawingHintAnimator::ShownPrefsKey, 1);
}

void DrawingRootController::SetupSandPenAndPicker() {
    // A pen chosen mid-stroke (a second finger) ends the stroke first.
    if (stroking) EndStroke();
    SandPenController* pen = CurrentSandPen();
    // Picker and pen exclude each other: the picker is enabled exactly when no pen is chosen.
    if (ImageRegionPicker* p = picker.Get()) p->SetEnabled(!pen);
    if (TexturePaintInfluenceActor* s = sandPen.Get()) {
        // The brush stays registered with the surfaces (a brush activated at
        // the pick would miss the first frames of the stroke); it only adds
        // colour while a pen is chosen.
        s->colorDetails.addColor = pen != nullptr;
        if (pen) s->colorDetails.colorValue = pen->GetColor();
    }
    // Changing to peeling sweeps away the loose sand; changing from one pen to another leaves it
    // lying.
    if (!pen) ClearDirtySand();
}

void DrawingRootController::PenSizeButtonPressed(float size, bool thinned) {
    // The size is stored without the drawing's scale, so that SetDrawingScale can apply it again
    // later. A size of 0.5 at scale 2 gives a brush of 1.0 in the world, while the stored value
    // stays 0.5.
    currentSandPenSize = size;
    currentPenThinned = thinned;
    currentSandPenDelay = thinned ? thinPaintDelay : normalPaintDelay;
    const float world = size * drawingScale;
    if (TexturePaintBrushSize* s = sandPenSize.Get()) s->size.SetBaseValue(world);
    if (TexturePaintInfluenceActor* s = sandPen.Get()) s->colorDetails.colorSize = world;
    // Both surfaces get the same delay, because they are stamped together.
    for (TexturePaintScript* t : {texturePaint.Get(), dirtyTexturePaint.Get()})
        if (t) t->updateDelay = currentSandPenDelay;
}

void DrawingRootController::SetDrawingScale(float scale) {
    // A zero or negative scale would make the brush useless, and an unchanged one would end a
    // running stroke for nothing.
    if (scale <= 0 || scale == drawingScale) return;
    if (IsDrawing()) EndStroke();
    drawingScale = scale;
    PenSizeButtonPressed(currentSandPenSize, currentPenThinned);
}

void DrawingRootController::Undo() {
    // Stepping back in the middle of a stroke would change the painting under the pen, and before
    // the restore there is no history to step through.
    if (!restored || IsDrawing()) return;
    // Loose sand belongs to no undo step, so it is cleared even when there is nothing to undo.
    ClearDirtySand();
    if (ProjectUndoController* u = undoController.Get(); u && u->CanUndo()) {
        u->UndoStep();
        drawingModifiedSinceLastSave = true;
    }
}

void DrawingRootController::Redo() {
    // Follows the same rules as Undo: not before the restore, not during a stroke, and loose sand
    // goes first.
    if (!restored || IsDrawing()) return;
    ClearDirtySand();
    if (ProjectUndoController* u = undoController.Get(); u && u->CanRedo()) {
        u->RedoStep();
        drawingModifiedSinceLastSave = true;
    }
}

void DrawingRootController::Save(bool autosave) {
    // Before the painting is restored there is nothing of the child's to
    // save, and saving then would write the blank surfaces over the project.
    if (!restored) return;
    // Ends the stroke first, so that its sand is closed off as an undo step before the project is
    // written.
    if (IsDrawing()) EndStroke();
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    ProjectUndoController* undo = undoController.Get();
    if (!projects || !undo) return;
    projects->SaveProject(drawing.Get(), undo);
    drawingModifiedSinceLastSave = false;
    // An autosave is silent. The popup and the sound belong to the save button; sharing, quitting
    // and teardown pass true.
    if (autosave) return;
    if (DrawingCanvasRoot* r = CanvasRoot()) r->OpenDrawingSavedPopup();
    if (AudioSource* a = audio.Get(); a && saveClip) a->PlayOneShot(saveClip.Get());
}

std::vector<Mervanta::Utilities::Deprecated::Tweens::UITweener*> DrawingRootController::DirtySandTweens() const {
    Transform* wipe = dirtySandTransform.Get();
    if (!wipe) return {};
    return wipe->sceneObject().GetComponentsInChildren<Mervanta::Utilities::Deprecated::Tweens::UITweener>(true);
}

void DrawingRootController::ClearDirtySand() {
    // The flag lets a sweep start once per load of sand; calling again while the surface is bare
    // does nothing.
    if (!thereIsSand) return;
    thereIsSand = false;
    const auto tweens = DirtySandTweens();
    if (tweens.empty()) {
        // With no animation to wait for, the surface is emptied at once. Otherwise that happens in
        // DirtySandTweenerFinished, after the sand has slid away.
        if (TexturePaintScript* t = dirtyTexturePaint.Get(); t && t->IsStarted()) t->ClearColorBuffer(Color::Clear());
        return;
    }
    for (auto* t : tweens) t->Play(true, true);
}

// A single enabled tween is enough to count as wiping, because the surface is still moving then.
bool DrawingRootController::WipingDirtySand() const {
    for (auto* t : DirtySandTweens())
        if (t->Enabled()) return true;
    return false;
}

void DrawingRootController::DirtySandTweenerFinished() {
    // The surface goes back to its place before it is emptied. BeginStroke also calls this to cut
    // a running sweep short.
    for (auto* t : DirtySandTweens()) t->Stop();  // back at the beginning, disabled
    if (TexturePaintScript* t = dirtyTexturePaint.Get(); t && t->IsStarted()) t->ClearColorBuffer(Color::Clear());
}

bool DrawingRootController::SurfacePoint(Vector2 screen, Vector3& world, Vector2& uv) const {
    Camera* cam = camera.Get();
    Collider* surface = surfaceCollider.Get();
    if (!cam || !surface) return false;
    RaycastHit hit;
    // Tests only the drawing's own collider, so objects in front of it do not interrupt a stroke.
    // On a miss the two outputs are left unset, and callers must look at the result first.
    if (!surface->Raycast(cam->ScreenPointToRay(screen), hit, 1000.0f)) return false;
    world = hit.point;
    uv = hit.textureCoord;
    return true;
}

void DrawingRootController::PressAt(Vector2 screen) {
    if (DrawingHintAnimator* h = hint.Get()) h->Hide();
    DrawingCanvasRoot* canvas = CanvasRoot();
    // Remembered for the whole press: a finger that came down on a control does not start pouring
    // when it slides onto the drawing.
    pressOnButton = (canvas && canvas->PressTaken()) || DrawingBlocked();
    // With a pen chosen there is nothing to pick; LateUpdate starts the stroke in the same frame.
    if (pressOnButton || CurrentSandPen()) return;
    Camera* cam = camera.Get();
    Collider* surface = surfaceCollider.Get();
    RaycastHit hit;
    // Unlike SurfacePoint this takes the first thing the ray meets, so anything lying in front of
    // the drawing keeps the tap from peeling.
    if (!cam || !surface || !Physics::Raycast(cam->ScreenPointToRay(screen), hit) || hit.collider != surface) return;
    // With the complete picture showing, a tap only hides it.
    if (DidPreventRegionPick()) return;
    if (ImageRegionPicker* p = picker.Get()) {
        ProjectUndoController* u = undoController.Get();
        // A change in the number of undo steps shows whether the pick peeled something. A tap that
        // adds no step makes no sound and does not mark the painting as modified.
        const size_t before = u ? u->Steps().size() : 0;
        p->PickRegionAtTextureCoordinate(hit.textureCoord);
        if (u && u->Steps().size() != before) {
            drawingModifiedSinceLastSave = true;
            if (AudioSource* a = audio.Get(); a && peelClip) a->PlayOneShot(peelClip.Get());
        }
    }
}

void DrawingRootController::StampAt(Vector3 at) {
    TexturePaintInfluenceActor* pen = sandPen.Get();
    if (!pen) return;
    Transform& t = pen->transform();
    // Only x and z follow the finger; the brush keeps its own height above the surfaces.
    t.SetPosition({at.x, t.position().y, at.z});
    for (TexturePaintScript* s : {texturePaint.Get(), dirtyTexturePaint.Get()})
        if (s) s->StampNow();
}

Vector3 DrawingRootController::WorldOfTextureCoordinate(Vector2 uv) const {
    TexturePaintScript* s = texturePaint.Get();
    if (!s) return {0, 0, 0};
    // The mesh's own size: the surface's cached bounds lag behind a resized drawing until its next stamp.
    const MeshFilter* f = s->sceneObject().GetComponent<MeshFilter>();
    // The fallback is a size in world units, so it is divided by the scale that TransformPoint
    // multiplies in again.
    const Vector3 size = f && f->mesh ? f->mesh->bounds().size() : s->myBoundsSize / s->transform().lossyScale();
    // Texture coordinates run against the local axes. On a mesh 10 wide, u = 0 lies at x = 5, u =
    // 0.25 at 2.5, u = 0.5 in the middle and u = 1 at -5.
    return s->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z});
}

bool DrawingRootController::Peeled(Vector2 uv) const {
    ImageRegionPicker* p = picker.Get();
    ImageRegionFiller* f = p ? p->filler.Get() : nullptr;
    // Without a filler there is no film to tell apart, so everything counts as peeled and
    // EndStroke does not bring up the hint.
    if (!f) return true;
    const Vector2Int px = p->PixelAtTextureCoordinate(uv);
    return f->IsRegionFilled(px.x, px.y);
}

bool DrawingRootController::ShowHint() {
    DrawingHintAnimator* h = hint.Get();
    ImageRegionPicker* p = picker.Get();
    ImageRegionProcessor* processor = p ? p->processor.Get() : nullptr;
    ImageRegionFiller* f = p ? p->filler.Get() : nullptr;
    if (!h || !processor || !f || !processor->Image()) return false;
    const auto labels = processor->PixelRegions();
    const auto sizes = processor->RegionSizes();
    const int w = processor->Image()->width(), hgt = processor->Image()->height();
    // The loops below index by width and height, so a label list that is too short must stop here.
    if (labels.size() < size_t(w) * size_t(hgt)) return false;
    // The largest covered region that is not the paper around the drawing.
    const int outside = labels[0];
    // Zero means that nothing was found, which is why the search starts at region 1.
    int best = 0;
    for (int r = 1; r < int(sizes.size()); ++r)
        if (r != outside && !f->IsRegionFilled(r) && (best == 0 || sizes[size_t(r)] > sizes[size_t(best)])) best = r;
    if (best == 0) return false;
    double sx = 0, sy = 0;
    long n = 0;
    // Looks at every second pixel in both directions, a quarter of the work. A region so thin that
    // no sampled pixel falls into it leaves n at 0, and no hint is shown.
    for (int y = 0; y < hgt; y += 2)
        for (int x = 0; x < w; x += 2)
            if (labels[size_t(y) * size_t(w) + size_t(x)] == best) sx += x, sy += y, ++n;
    if (n == 0) return false;
    // The region's pixel nearest its centre (a bent region's centre may lie outside it).
    const double cx = sx / double(n), cy = sy / double(n);
    int bx = 0, by = 0;
    // A negative distance means no candidate yet, so the first matching pixel is always accepted.
    double bd = -1;
    for (int y = 0; y < hgt; y += 2)
        for (int x = 0; x < w; x += 2)
            if (labels[size_t(y) * size_t(w) + size_t(x)] == best) {
                const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (bd < 0 || d < bd) bd = d, bx = x, by = y;
            }
    // Half a pixel is added to aim at the pixel's centre: in a picture 200 wide, pixel 50 gives
    // 50.5 / 200 = 0.2525.
    const Vector3 region = WorldOfTextureCoordinate({(bx + 0.5f) / float(w), (by + 0.5f) / float(hgt)});
    // Both start at the region itself, so the hint still has valid places when a button is missing
    // or has no collider.
    Vector3 peelerAt = region, penAt = region;
    if (DrawingCanvasRoot* canvas = CanvasRoot())
        for (const DrawingCanvasRoot::Button& b : canvas->buttons) {
            if (b.action != DrawingCanvasRoot::Action::Pen || !b.collider) continue;
            if (b.category == Category::None) peelerAt = b.collider->transform().position();
            if (b.category == Category::Red) penAt = b.collider->transform().position();
        }
    h->Play(region, peelerAt, penAt);
    return true;
}

void DrawingRootController::BeginStroke(Vector3 at, Vector2 uv) {
    // New loose sand would be swept away with the old (and stamped off its place while it slides).
    if (WipingDirtySand()) DirtySandTweenerFinished();
    stroking = true;
    // Notes whether any sand of this stroke met a peeled place; EndStroke uses it to decide about
    // the hint.
    strokeTouchedPeeled = Peeled(uv);
    ++numberOfProjectsUpdating;
    ++strokeCount;
    thereIsSand = true;
    drawingModifiedSinceLastSave = true;
    lastStamp = at;
    carry = 0;
    idleStampTime = 0;
    // The first stamp falls at once, so even a short tap leaves sand.
    StampAt(at);
    ShowSandStream(true, at);
    if (DrawingCanvasController* c = canvasController.Get()) c->SetIsDrawing(IsDrawing());
}

// Stamps at even steps along the path since the last stamp, so that a fast
// stroke leaves the same unbroken trail as a slow one; a pen held still
// pours again after each paint delay.
void DrawingRootController::ContinueStroke(Vector3 at, Vector2 uv, float dt) {
    // Once true it stays true, which also saves the lookup for the rest of the stroke.
    if (!strokeTouchedPeeled) strokeTouchedPeeled = Peeled(uv);
    // The lower limit keeps a tiny brush from making the steps so small that their number
    // explodes.
    const float size = std::max(0.05f, currentSandPenSize * drawingScale);
    const float spacing = size * StampSpacing;
    const Vector3 from = lastStamp;
    const Vector3 delta{at.x - from.x, 0, at.z - from.z};
    const float distance = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    if (distance >= spacing) {
        // With a spacing of 0.2 and a path of 0.5 this gives 2 stamps, at 0.2 and 0.4. The limit
        // bounds the work of one frame; after a longer jump the next frame goes on from the last
        // stamp.
        const int steps = std::min(4096, static_cast<int>(distance / spacing));
        for (int i = 1; i <= steps; ++i) {
            const float k = spacing * float(i) / distance;
            StampAt({from.x + delta.x * k, at.y, from.z + delta.z * k});
        }
        const float k = spacing * float(steps) / distance;
        // Moves on to the last stamp and not to the finger. The remaining 0.1 of the example
        // counts towards the next step, so the spacing stays even across frames.
        lastStamp = {from.x + delta.x * k, at.y, from.z + delta.z * k};
        idleStampTime = 0;
    } else {
        // Movement shorter than one step counts as holding still. With a delay of 0.1 and frames
        // of 0.04 the third frame reaches 0.12 and stamps once more at the last place.
        idleStampTime += dt;
        if (idleStampTime >= currentSandPenDelay) {
            idleStampTime = 0;
            StampAt(lastStamp);
        }
    }
}

void DrawingRootController::ShowSandStream(bool shown, Vector3 at) {
    SandPourParticles* grains = sandParticles.Get();
    if (!grains) return;
    // The position is ignored when hiding, so callers may pass any value.
    if (!shown) {
        if (grains->IsPouring()) grains->SetPouring(false);
        return;
    }
    grains->MoveTo(at);
    if (grains->IsPouring()) return;
    // The colour is set only when pouring starts. That is enough, because choosing another pen
    // ends the stroke first.
    if (SandPenController* pen = CurrentSandPen()) grains->SetGrainColor(pen->GetColor());
    grains->SetPouring(true);
}

void DrawingRootController::EndStroke() {
    ShowSandStream(false, {0, 0, 0});
    // May be called at any time: without a stroke it only makes sure the stream is off. LateUpdate
    // relies on this in its early exits.
    if (!stroking) return;
    stroking = false;
    numberOfProjectsUpdating = std::max(0, numberOfProjectsUpdating - 1);
    // Closes the undo step for all stamps of this stroke, so one undo takes back the whole stroke.
    if (ProjectUndoController* u = undoController.Get()) u->EndPaintingStroke();
    if (DrawingCanvasController* c = canvasController.Get()) c->SetIsDrawing(IsDrawing());
    // Sand poured only over the film stuck nowhere: show again what to do.
    if (!strokeTouchedPeeled && !leaving) ShowHint();
}

void DrawingRootController::LateUpdate() {
    if (Engine* e = Engine::Current(); e && e->QuitRequested() && !leaving) {
        // Quitting from the menu: keep the painting (no popup).
        leaving = true;
        if (drawingModifiedSinceLastSave) Save(true);
        return;
    }
    // Until the painting is restored, touches would be overwritten by it.
    if (!restored || leaving) return;
    // A second finger (a tap on a control while pouring) ends the stroke; the
    // controls took its press already.
    if (Input::touchCount() > 1) {
        if (stroking) EndStroke();
        // After one of two fingers is lifted, the other does not pour again until it too has been
        // lifted.
        pressOnButton = true;
        return;
    }
    const Vector2 pointer = Input::mousePosition();
    const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0), held = Input::GetMouseButton(0);
    // A release and a new press in one frame: the old stroke ends first, so
    // the new one starts on this frame, where the finger came down.
    if (up && down && held) EndStroke();
    if (down) PressAt(pointer);
    // A release ends the stroke unless a new press came in the same frame and is still held. A tap
    // that begins and ends within one frame has already gone through PressAt, so it can still
    // peel.
    if (!held || (up && !down)) {
        EndStroke();
        if (!held) pressOnButton = false;
        return;
    }
    if (pressOnButton || DrawingBlocked()) {
        // Also ends a stroke that was running when a popup opened under the finger.
        EndStroke();
        return;
    }
    SandPenController* pen = CurrentSandPen();
    DrawingSandPenFiller* f = filler.Get();
    // Without a filler the sand never runs out. With one, a stroke stops in the frame the level
    // falls to the minimum.
    const bool empty = f && f->FillAmount() <= DrawingSandPenFiller::MinSandFillLevel;
    if (!pen || empty) {
        EndStroke();
        return;
    }
    Vector3 world;
    Vector2 uv;
    const bool over = SurfacePoint(pointer, world, uv);
    if (!stroking) {
        // Pouring starts where the finger enters the drawing.
        if (over) BeginStroke(world, uv);
        return;
    }
    // A finger that slides off the drawing hides the stream but keeps the stroke open. When it
    // returns, stamping goes on from the last stamp, and the whole path stays one undo step.
    if (over) ContinueStroke(world, uv, Time::deltaTime());
    ShowSandStream(over, world);
}

void DrawingRootController::OnDestroy() {
    // Unsubscribes first, so that no canvas or album event reaches this object while it is going
    // away.
    EndListeningToCanvasEvents();
    // The window closed or the program ended without navigating: keep the painting.
    if (!leaving && restored && drawingModifiedSinceLastSave) {
        // Set before saving for the same reason as when quitting: no hint may start from a scene
        // that is being torn down.
        leaving = true;
        Save(true);
    }
}

}  // namespace Tivolanti::Scenes
