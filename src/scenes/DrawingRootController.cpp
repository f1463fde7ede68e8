#include "scenes/DrawingRootController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingTextureCache.h"
#include "foundation/Notification.h"
#include "foundation/NotificationCenter.h"
#include "painting/TexturePaintBrushSize.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/input/Cursor.h"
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
#include "scenes/DrawingHint.h"
#include "scenes/PenSandReloadController.h"
#include "shell/NavigationBar.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using Category = SandPenController::ColorCategory;

namespace Tivolanti::Scenes {

DrawingRootController::DrawingRootController() {
    RegisterMessage("DeserializeProject", &DrawingRootController::DeserializeProject);
}

SandPenController* DrawingRootController::CurrentSandPen() const {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    SandPenController* pen = albums ? albums->CurrentSandPen() : nullptr;
    return pen && pen->Category() != Category::None ? pen : nullptr;
}

bool DrawingRootController::SavedPopupOpen() const {
    SceneObject* p = savedPopup.Get();
    return p && p->ActiveSelf();
}

Drawings::PenSandReloadController* DrawingRootController::PenReloadPopup() const { return reloadPopup.Get(); }

void DrawingRootController::Start() {
    if (DrawingSandPenFiller* f = filler.Get()) {
        f->PenDrained.Add(this, &DrawingRootController::FillerPenDrained);
        subscribedFiller = f;
    }
    SetupSandPenAndPicker();
    if (ProjectUndoController* u = undoController.Get()) {
        u->AddedStep.Add(this, &DrawingRootController::StepAdded);
        u->UndidStep.Add(this, &DrawingRootController::StepAdded);
        u->RedidStep.Add(this, &DrawingRootController::StepAdded);
    }
    SetupUndoButtons();
    // Surfaces, picker and project objects start first; only then the painting is restored.
    Invoke("DeserializeProject", DeserializeDelay);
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
        if (!undo->StartingStep()) undo->SetupStartingStep();
    }
    restored = true;
    drawingModifiedSinceLastSave = false;
    SetupUndoButtons();
    // The first visit ever shows how it works.
    if (!PlayerPrefs::GetInt(DrawingHintAnimator::ShownPrefsKey, 0) && undo && !undo->CanUndo() && ShowHint())
        PlayerPrefs::SetInt(DrawingHintAnimator::ShownPrefsKey, 1);
    Events::Notify(DrawingDeserialized, this);
    if (Mervanta::Utilities::NotificationCenter::DefaultCenterCreated()) {
        Mervanta::Utilities::Notification n(this, DrawingDeserializedNotificationName);
        Mervanta::Utilities::NotificationCenter::DefaultCenter()->PublishNotification(&n);
    }
}

void DrawingRootController::SetupSandPenAndPicker() {
    SandPenController* pen = CurrentSandPen();
    if (ImageRegionPicker* p = picker.Get()) p->SetEnabled(!pen);
    if (TexturePaintInfluenceActor* s = sandPen.Get()) {
        // The brush stays registered with the surfaces (a brush activated at
        // the pick would miss the first frames of the stroke); it only adds
        // colour while a pen is chosen.
        s->colorDetails.addColor = pen != nullptr;
        if (pen) s->colorDetails.colorValue = pen->GetColor();
    }
    if (!pen) ClearDirtySand();
    if (pen) drawingCursor.tint = pen->GetColor();
    if ((pen ? drawingCursor : peelingCursor).Apply()) {
        cursorSet = true;
    } else if (cursorSet) {
        // The mouse went away: give the pointer back.
        Cursor::SetCursor(nullptr, {0, 0});
        cursorSet = false;
    }
    if (DrawingPenComponent* c = penComponent.Get()) {
        c->SetCurrentSandPen(pen);
        if (DrawingSandPenFiller* f = filler.Get()) c->SetGaugeLevel(f->FillAmount());
    }
    if (Transform* ring = selectionRing.Get()) {
        const Category category = pen ? pen->Category() : Category::None;
        for (size_t i = 0; i < pens.size() && i < penTransforms.size(); ++i)
            if (pens[i] && pens[i]->Category() == category && penTransforms[i]) {
                const Vector3 at = penTransforms[i]->position();
                ring->SetPosition({at.x, ring->position().y, at.z});
            }
    }
}

void DrawingRootController::ChoosePen(Category category) {
    if (IsDrawing()) EndStroke();
    if (AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator()) albums->SetCurrentSandPen(category);
    SetupSandPenAndPicker();
    if (DrawingSandPenFiller* f = filler.Get()) f->PenButtonPressed();
    if (AudioSource* a = audio.Get(); a && penPickClip) a->PlayOneShot(penPickClip.Get());
}

void DrawingRootController::PenSizeButtonPressed(float size, bool thinned) {
    currentSandPenSize = size;
    currentPenThinned = thinned;
    currentSandPenDelay = thinned ? thinPaintDelay : normalPaintDelay;
    if (TexturePaintBrushSize* s = sandPenSize.Get()) s->size.SetBaseValue(size);
    if (TexturePaintInfluenceActor* s = sandPen.Get()) s->colorDetails.colorSize = size;
    for (TexturePaintScript* t : {texturePaint.Get(), dirtyTexturePaint.Get()})
        if (t) t->updateDelay = currentSandPenDelay;
    for (auto& glow : penSizeGlows)
        if (glow) glow->SetupUI(size, thinned);
}

void DrawingRootController::Undo() {
    if (!restored || IsDrawing()) return;
    ClearDirtySand();
    if (ProjectUndoController* u = undoController.Get(); u && u->CanUndo()) {
        u->UndoStep();
        drawingModifiedSinceLastSave = true;
    }
    SetupUndoButtons();
}

void DrawingRootController::Redo() {
    if (!restored || IsDrawing()) return;
    ClearDirtySand();
    if (ProjectUndoController* u = undoController.Get(); u && u->CanRedo()) {
        u->RedoStep();
        drawingModifiedSinceLastSave = true;
    }
    SetupUndoButtons();
}

void DrawingRootController::Save(bool autosave) {
    // Before the painting is restored there is nothing of the child's to
    // save, and saving then would write the blank surfaces over the project.
    if (!restored) return;
    if (IsDrawing()) EndStroke();
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    ProjectUndoController* undo = undoController.Get();
    if (!projects || !undo) return;
    projects->SaveProject(drawing.Get(), undo);
    drawingModifiedSinceLastSave = false;
    if (autosave) return;
    if (SceneObject* p = savedPopup.Get()) {
        p->SetActive(true);
        savedPopupLeft = savedPopupSeconds;
    }
    if (AudioSource* a = audio.Get(); a && saveClip) a->PlayOneShot(saveClip.Get());
}

void DrawingRootController::NextSuggestion() {
    ::Drawing* d = drawing.Get();
    const int count = d ? static_cast<int>(d->Suggestions().size()) : 0;
    if (count > 1) currentSuggestionIndex = (currentSuggestionIndex + 1) % count;
    MeshRenderer* r = suggestionRenderer.Get();
    if (!r || !d) return;
    Texture2D* texture = currentSuggestionIndex < count ? d->Suggestions()[size_t(currentSuggestionIndex)].second.Get()
                                                        : nullptr;
    r->SetEnabled(texture != nullptr);
    if (Material* m = r->sharedMaterial(); m && texture) m->SetMainTexture(texture);
}

void DrawingRootController::ClearDirtySand() {
    if (!thereIsSand) return;
    thereIsSand = false;
    if (TexturePaintScript* t = dirtyTexturePaint.Get(); t && t->IsStarted()) t->ClearColorBuffer(Color::Clear());
}

void DrawingRootController::LeaveTo(const std::string& sceneName) {
    if (leaving) return;
    leaving = true;
    Save(true);
    // A button never ends the program: without its screen the child stays here.
    if (!SceneManager::HasScene(sceneName)) {
        LogError("Drawing scene: there is no scene '" + sceneName + "' to open");
        leaving = false;
        return;
    }
    SceneManager::LoadSceneAsync(sceneName);
}

void DrawingRootController::SetupUndoButtons() {
    ProjectUndoController* u = undoController.Get();
    const bool canUndo = restored && u && u->CanUndo(), canRedo = restored && u && u->CanRedo();
    if (SceneObject* b = undoButton.Get()) b->SetActive(canUndo);
    if (SceneObject* b = redoButton.Get()) b->SetActive(canRedo);
}

void DrawingRootController::StepAdded(ProjectUndoController*) { SetupUndoButtons(); }

// The pen fills again by itself; the popup fills the wait and keeps the
// drawing covered until it closes, a second after its content is over.
void DrawingRootController::FillerPenDrained(DrawingSandPenFiller* f) {
    if (f) f->Refill(PenRefillSeconds);
    if (reloadPopupOpen || leaving) return;
    EndStroke();
    pressOnButton = true;  // the finger that drained it pours again only after a new press
    reloadPopupOpen = true;
    if (auto* bar = navigationBarController.Get()) bar->ButtonsActivation(false);
    Events::Notify(PenReloadPopupOpened, this);
    SceneObject* container = popupContainer.Get();
    PenSandReloadController* popup = container ? PenSandReloadController::OpenFor(*container, nullptr) : nullptr;
    if (!popup) {
        // Nowhere to show it: the refill alone.
        ReloadPopupClosed();
        return;
    }
    reloadPopup = popup;
    popup->WillClose.Remove(this, &DrawingRootController::ReloadPopupWillClose);
    popup->WillClose.Add(this, &DrawingRootController::ReloadPopupWillClose);
    // Over already (nothing to show) and closed at once by someone: not blocked.
    if (!popup->IsOpen()) ReloadPopupClosed();
}

void DrawingRootController::ReloadPopupWillClose(UI::PopupController*) { ReloadPopupClosed(); }

void DrawingRootController::ReloadPopupClosed() {
    if (!reloadPopupOpen) return;
    reloadPopupOpen = false;
    if (auto* popup = reloadPopup.Get()) popup->WillClose.Remove(this, &DrawingRootController::ReloadPopupWillClose);
    if (auto* bar = navigationBarController.Get()) bar->ButtonsActivation(true);
    Events::Notify(PenReloadPopupClosed, this);
}

bool DrawingRootController::SurfacePoint(Vector2 screen, Vector3& world, Vector2& uv) const {
    Camera* cam = camera.Get();
    Collider* surface = surfaceCollider.Get();
    if (!cam || !surface) return false;
    RaycastHit hit;
    if (!surface->Raycast(cam->ScreenPointToRay(screen), hit, 1000.0f)) return false;
    world = hit.point;
    uv = hit.textureCoord;
    return true;
}

void DrawingRootController::PressAt(Vector2 screen) {
    Camera* cam = camera.Get();
    RaycastHit hit;
    pressOnButton = false;
    if (DrawingHintAnimator* h = hint.Get()) h->Hide();
    if (!cam || !Physics::Raycast(cam->ScreenPointToRay(screen), hit)) return;
    if (SavedPopupOpen()) {
        // The popup covers the drawing: a tap closes it and does nothing else.
        pressOnButton = true;
        savedPopupLeft = 0;
        return;
    }
    for (const Button& b : buttons) {
        if (!b.collider || hit.collider != b.collider.Get() || !b.collider->sceneObject().ActiveInHierarchy()) continue;
        pressOnButton = true;
        switch (b.action) {
            case Action::Home: LeaveTo(homeSceneName); break;
            case Action::Undo: Undo(); break;
            case Action::Redo: Redo(); break;
            case Action::Save: Save(false); break;
            case Action::Share: LeaveTo(shareSceneName); break;
            case Action::Suggestion: NextSuggestion(); break;
            case Action::ThinPen: PenSizeButtonPressed(thinPenSize, true); break;
            case Action::ThickPen: PenSizeButtonPressed(normalPenSize, false); break;
            case Action::Pen: ChoosePen(b.category); break;
            default: break;
        }
        return;
    }
    if (hit.collider != surfaceCollider.Get() || CurrentSandPen()) return;
    // With the complete picture showing, a tap only hides it.
    if (::Drawing* d = drawing.Get(); d && d->Suggestions().size() > 1 &&
                                    currentSuggestionIndex == int(d->Suggestions().size()) - 1) {
        currentSuggestionIndex = -1;
        NextSuggestion();
        return;
    }
    if (ImageRegionPicker* p = picker.Get()) {
        ProjectUndoController* u = undoController.Get();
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
    t.SetPosition({at.x, t.position().y, at.z});
    for (TexturePaintScript* s : {texturePaint.Get(), dirtyTexturePaint.Get()})
        if (s) s->StampNow();
}

Vector3 DrawingRootController::WorldOfTextureCoordinate(Vector2 uv) const {
    TexturePaintScript* s = texturePaint.Get();
    if (!s) return {0, 0, 0};
    const Vector3 size = s->myBoundsSize / s->transform().lossyScale();
    return s->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z});
}

bool DrawingRootController::Peeled(Vector2 uv) const {
    ImageRegionPicker* p = picker.Get();
    ImageRegionFiller* f = p ? p->filler.Get() : nullptr;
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
    if (labels.size() < size_t(w) * size_t(hgt)) return false;
    // The largest covered region that is not the paper around the drawing.
    const int outside = labels[0];
    int best = 0;
    for (int r = 1; r < int(sizes.size()); ++r)
        if (r != outside && !f->IsRegionFilled(r) && (best == 0 || sizes[size_t(r)] > sizes[size_t(best)])) best = r;
    if (best == 0) return false;
    double sx = 0, sy = 0;
    long n = 0;
    for (int y = 0; y < hgt; y += 2)
        for (int x = 0; x < w; x += 2)
            if (labels[size_t(y) * size_t(w) + size_t(x)] == best) sx += x, sy += y, ++n;
    if (n == 0) return false;
    // The region's pixel nearest its centre (a bent region's centre may lie outside it).
    const double cx = sx / double(n), cy = sy / double(n);
    int bx = 0, by = 0;
    double bd = -1;
    for (int y = 0; y < hgt; y += 2)
        for (int x = 0; x < w; x += 2)
            if (labels[size_t(y) * size_t(w) + size_t(x)] == best) {
                const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (bd < 0 || d < bd) bd = d, bx = x, by = y;
            }
    const Vector3 region = WorldOfTextureCoordinate({(bx + 0.5f) / float(w), (by + 0.5f) / float(hgt)});
    Vector3 peelerAt = region, penAt = region;
    for (size_t i = 0; i < pens.size() && i < penTransforms.size(); ++i) {
        if (!pens[i] || !penTransforms[i]) continue;
        if (pens[i]->Category() == Category::None) peelerAt = penTransforms[i]->position();
        if (pens[i]->Category() == Category::Red) penAt = penTransforms[i]->position();
    }
    h->Play(region, peelerAt, penAt);
    return true;
}

void DrawingRootController::BeginStroke(Vector3 at, Vector2 uv) {
    stroking = true;
    strokeTouchedPeeled = Peeled(uv);
    ++numberOfProjectsUpdating;
    ++strokeCount;
    thereIsSand = true;
    drawingModifiedSinceLastSave = true;
    lastStamp = at;
    carry = 0;
    idleStampTime = 0;
    StampAt(at);
    if (AudioSource* a = sandAudio.Get(); a && !a->isPlaying()) a->Play();
}

// Stamps at even steps along the path since the last stamp, so that a fast
// stroke leaves the same unbroken trail as a slow one; a pen held still
// pours again after each paint delay.
void DrawingRootController::ContinueStroke(Vector3 at, Vector2 uv, float dt) {
    if (!strokeTouchedPeeled) strokeTouchedPeeled = Peeled(uv);
    const float size = std::max(0.05f, currentSandPenSize);
    const float spacing = size * StampSpacing;
    const Vector3 from = lastStamp;
    const Vector3 delta{at.x - from.x, 0, at.z - from.z};
    const float distance = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    if (distance >= spacing) {
        const int steps = std::min(4096, static_cast<int>(distance / spacing));
        for (int i = 1; i <= steps; ++i) {
            const float k = spacing * float(i) / distance;
            StampAt({from.x + delta.x * k, at.y, from.z + delta.z * k});
        }
        const float k = spacing * float(steps) / distance;
        lastStamp = {from.x + delta.x * k, at.y, from.z + delta.z * k};
        idleStampTime = 0;
    } else {
        idleStampTime += dt;
        if (idleStampTime >= currentSandPenDelay) {
            idleStampTime = 0;
            StampAt(lastStamp);
        }
    }
}

void DrawingRootController::ShowSandStream(bool shown, Vector3 at) {
    SceneObject* stream = sandStream.Get();
    if (!stream) return;
    if (stream->ActiveSelf() != shown) stream->SetActive(shown);
    if (!shown) return;
    Transform& t = stream->transform();
    t.SetPosition({at.x, t.position().y, at.z});
    // A new turn each frame makes the grains seem to fall.
    streamTurn = std::fmod(streamTurn + 137.5f, 360.0f);
    t.SetRotation(EulerDegrees(0, streamTurn, 0));
    if (auto* r = stream->GetComponent<MeshRenderer>())
        if (Material* m = r->sharedMaterial(); m && m->HasProperty("_Color"))
            if (SandPenController* pen = CurrentSandPen()) m->SetColor(pen->GetColor());
}

void DrawingRootController::EndStroke() {
    ShowSandStream(false, {0, 0, 0});
    if (!stroking) return;
    stroking = false;
    numberOfProjectsUpdating = std::max(0, numberOfProjectsUpdating - 1);
    if (ProjectUndoController* u = undoController.Get()) u->EndPaintingStroke();
    if (AudioSource* a = sandAudio.Get()) a->Stop();
    SetupUndoButtons();
    // Sand poured only over the film stuck nowhere: show again what to do.
    if (!strokeTouchedPeeled && !leaving) ShowHint();
}

void DrawingRootController::Update() {
    // A popup destroyed without closing never leaves the drawing blocked.
    if (reloadPopupOpen && !reloadPopup) ReloadPopupClosed();
    if (savedPopupLeft > 0) {
        savedPopupLeft -= Time::deltaTime();
        if (savedPopupLeft <= 0)
            if (SceneObject* p = savedPopup.Get()) p->SetActive(false);
    }
    if (SceneObject* p = savedPopup.Get(); p && p->ActiveSelf() && savedPopupLeft <= 0) p->SetActive(false);
    ringTime += Time::deltaTime();
}

void DrawingRootController::LateUpdate() {
    if (Engine* e = Engine::Current(); e && e->QuitRequested() && !leaving) {
        // Quitting from the menu: keep the painting (no popup).
        leaving = true;
        if (drawingModifiedSinceLastSave) Save(true);
        return;
    }
    if (reloadPopupOpen) {
        // The popup covers the drawing, and leaving waits for it like the
        // bar's buttons; a finger held through it pours only after a new press.
        EndStroke();
        pressOnButton = Input::GetMouseButton(0);
        return;
    }
    if (Input::GetKeyUp(KeyCode::Escape)) {
        LeaveTo(homeSceneName);
        return;
    }
    // Until the painting is restored, touches would be overwritten by it.
    if (!restored || leaving) return;
    // A second finger (a tap on a button while pouring) ends the stroke first.
    if (stroking && Input::touchCount() > 1) {
        EndStroke();
        pressOnButton = true;
        for (int i = 1; i < Input::touchCount(); ++i) {
            const Touch t = Input::GetTouch(i);
            if (t.phase == TouchPhase::Began) PressAt(t.position);
        }
        return;
    }
    const Vector2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) PressAt(pointer);
    if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
        EndStroke();
        if (!Input::GetMouseButton(0)) pressOnButton = false;
        return;
    }
    if (pressOnButton || SavedPopupOpen()) return;
    SandPenController* pen = CurrentSandPen();
    DrawingSandPenFiller* f = filler.Get();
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
    if (over) ContinueStroke(world, uv, Time::deltaTime());
    ShowSandStream(over, world);
}

void DrawingRootController::OnDestroy() {
    if (DrawingSandPenFiller* f = subscribedFiller.Get())
        f->PenDrained.Remove(this, &DrawingRootController::FillerPenDrained);
    if (auto* popup = reloadPopup.Get()) popup->WillClose.Remove(this, &DrawingRootController::ReloadPopupWillClose);
    if (cursorSet) Cursor::SetCursor(nullptr, {0, 0});
    // The window closed or the program ended without navigating: keep the painting.
    if (!leaving && restored && drawingModifiedSinceLastSave) {
        leaving = true;
        Save(true);
    }
}

}  // namespace Tivolanti::Scenes
