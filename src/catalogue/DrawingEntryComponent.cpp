/*
 * Fills one entry with a drawing's preview over several frames. SetDrawing stores the drawing and
 * project and calls SetupUI, which sets the delete buttons at once and restarts the preview
 * coroutine. Both frames stay hidden until the coroutine has a texture and knows which orientation
 * to show.
 */
#include "catalogue/DrawingEntryComponent.h"

#include "catalogue/Drawing.h"
#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectPreviewCache.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

namespace Tivolanti::UI {

// The events, the ready flag and the routine handle are not copied: a copy starts without the
// original's subscribers and cannot stop its routine.
DrawingEntryComponent::DrawingEntryComponent(const DrawingEntryComponent& other)
    : Component(other),
      portraitContainer(other.portraitContainer),
      landscapeContainer(other.landscapeContainer),
      previewImages(other.previewImages),
      deleteButtons(other.deleteButtons),
      drawing(other.drawing),
      projectName(other.projectName) {}

void DrawingEntryComponent::SetDrawing(::Drawing* value, std::string project) {
    drawing = value;
    projectName = std::move(project);
    SetupUI();
}

bool DrawingEntryComponent::DeleteButtonsShown() const {
    for (auto& b : deleteButtons)
        if (b && b->sceneObject().ActiveSelf()) return true;
    return false;
}

void DrawingEntryComponent::SetupUI() {
    ::Drawing* d = drawing.Get();
    if (!d) return;
    const bool deletable = d->MadeByUser() || !projectName.empty();
    for (auto& b : deleteButtons)
        if (b) b->sceneObject().SetActive(deletable);
    // A refilled entry must not have two coroutines running, or the older one could still write
    // its texture after the newer.
    if (previewRoutine) StopRoutine(previewRoutine);
    previewReady = false;
    previewRoutine = StartRoutine(SetupPreviewImage());
}

Routine DrawingEntryComponent::SetupPreviewImage() {
    if (auto* p = portraitContainer.Get()) p->sceneObject().SetActive(false);
    if (auto* l = landscapeContainer.Get()) l->sceneObject().SetActive(false);
    co_await NextFrame{};
    // Held as a Ref because the texture has to be checked again after the next frame wait.
    Ref<Texture2D> texture(PreviewThumbnails::Get(PreviewTexture()));
    if (!texture || previewImages.empty()) {
        previewReady = true;
        co_return;
    }
    co_await NextFrame{};
    ::Drawing* d = drawing.Get();
    if (!d || !texture) co_return;
    // The ratio is height over width: 400 by 300 high gives 0.75 and the landscape frame, while a
    // square gives 1 and counts as portrait.
    const bool portrait = d->AspectRatio() >= 1;
    if (auto* p = portraitContainer.Get()) p->sceneObject().SetActive(portrait);
    if (auto* l = landscapeContainer.Get()) l->sceneObject().SetActive(!portrait);
    for (auto& image : previewImages)
        if (auto* i = image.Get()) {
            i->texture = texture.Get();
            i->uvRect = Rect(0, 0, 1, 1);
            if (auto* rt = i->sceneObject().rectTransform()) rt->SetPivot({0.5f, 0.5f});
        }
    previewReady = true;
}

Texture2D* DrawingEntryComponent::PreviewTexture() const {
    // A project name selects the saved painting; there is no fallback to the drawing's own picture
    // when that preview is null.
    if (projectName.empty()) {
        ::Drawing* d = drawing.Get();
        return d ? d->CompleteOrHdDrawing() : nullptr;
    }
    return ProjectPreviewCache::GetPreviewTexture(projectName);
}

void DrawingEntryComponent::ButtonWasPressed() { Events::Notify(ButtonPressed, this); }

void DrawingEntryComponent::DeleteButtonWasPressed() { Events::Notify(DeleteButtonPressed, this); }

}  // namespace Tivolanti::UI
