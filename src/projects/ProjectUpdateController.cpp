/*
 * Turns pointer events on a paint surface into strokes, with texturePaintUpdateEnabled as the only
 * stroke state. A press with an active pen sets the flag; that press and the drags after it force
 * a colour update on the sibling paint script before TextureUpdated is raised, so listeners run
 * after the update. Pointer up, Update and OnDisable all finish a stroke through EndStroke.
 */
#include "projects/ProjectUpdateController.h"

#include <algorithm>

#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintScript.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"

std::vector<TexturePaintInfluenceActor*> ProjectUpdateController::Pens() const {
    std::vector<TexturePaintInfluenceActor*> out;
    // Empty references are left out, so callers can use the pointers without a null check.
    for (auto& p : pens)
        if (auto* pen = p.Get()) out.push_back(pen);
    return out;
}

bool ProjectUpdateController::AnyPenEnabled() const {
    for (TexturePaintInfluenceActor* pen : Pens())
        if (pen->HasOwner() && pen->sceneObject().ActiveInHierarchy()) return true;
    return false;
}

float ProjectUpdateController::LargestPenSize() const {
    // Stays 0 without pens; inactive pens count too, unlike in AnyPenEnabled.
    float largest = 0;
    for (TexturePaintInfluenceActor* pen : Pens()) largest = std::max(largest, pen->colorDetails.colorSize);
    return largest;
}

TexturePaintScript* ProjectUpdateController::TexturePaint() const { return GetComponent<TexturePaintScript>(); }

void ProjectUpdateController::OnPointerDown(Platform::UI::PointerEventData&) {
    if (!AnyPenEnabled()) return;
    // A second press during a stroke updates the texture but does not announce a new beginning.
    if (!texturePaintUpdateEnabled) {
        texturePaintUpdateEnabled = true;
        TextureUpdateEnabled.Invoke(this);
    }
    if (TexturePaintScript* paint = TexturePaint()) paint->ForceColorUpdate();
    TextureUpdated.Invoke(this);
}

void ProjectUpdateController::OnDrag(Platform::UI::PointerEventData&) {
    if (!texturePaintUpdateEnabled || !AnyPenEnabled()) return;
    if (TexturePaintScript* paint = TexturePaint()) paint->ForceColorUpdate();
    TextureUpdated.Invoke(this);
}

void ProjectUpdateController::OnPointerUp(Platform::UI::PointerEventData&) { EndStroke(); }

void ProjectUpdateController::EndStroke() {
    // Pointer up, Update and OnDisable can all arrive for one stroke; the flag lets just the first
    // raise the event.
    if (!texturePaintUpdateEnabled) return;
    texturePaintUpdateEnabled = false;
    TextureUpdatedFinished.Invoke(this);
}

void ProjectUpdateController::Update() {
    // A release the event system did not bring here (a second finger, a
    // cancelled touch) still ends the stroke: no pointer is down any more.
    if (texturePaintUpdateEnabled && !Platform::Input::GetMouseButton(0) && Platform::Input::touchCount() == 0)
        EndStroke();
    if (!clearTextureWhenInvalid) return;
    TexturePaintScript* paint = TexturePaint();
    if (paint && paint->colorRenderTextureSource && !paint->colorRenderTextureSource->IsCreated())
        paint->ClearColorBuffer(Platform::Color(0, 0, 0, 0));
}
