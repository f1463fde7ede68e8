/*
 * Fills one entry of the album strip and, while it is highlighted, rotates its preview. SetAlbum
 * sets up the title and starts a coroutine that shows a drawing's picture over two frames.
 * SetHighlighted plays the selection tween and starts or cancels a timer that
 * UpdatePreviewedDrawing re-arms. A step advances previewedDrawingIndex, then fades out and lets
 * PreviewTweenerFinished change the picture, or changes it directly without a fade tween.
 */
#include "catalogue/AlbumEntryComponent.h"

#include <functional>

#include "catalogue/Album.h"
#include "catalogue/Drawing.h"
#include "catalogue/ProjectLink.h"
#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectPreviewCache.h"
#include "platform/input/InputSystem.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

namespace Tivolanti::UI {

AlbumEntryComponent::AlbumEntryComponent() { RegisterMessages(); }

// ButtonPressed's subscribers, previewedDrawing and previewRoutine are left out and start empty,
// so a copy neither calls the original's listeners nor stops its routine.
AlbumEntryComponent::AlbumEntryComponent(const AlbumEntryComponent& other)
    : Component(other),
      previewImage(other.previewImage),
      previewAspectRatio(other.previewAspectRatio),
      titleText(other.titleText),
      titleBackground(other.titleBackground),
      titleColors(other.titleColors),
      myDrawingsKey(other.myDrawingsKey),
      previewRotationInterval(other.previewRotationInterval),
      previewFadingTweener(other.previewFadingTweener),
      selectionTweener(other.selectionTweener),
      album(other.album),
      previewedDrawingIndex(other.previewedDrawingIndex),
      highlighted(other.highlighted) {
    RegisterMessages();
}

void AlbumEntryComponent::RegisterMessages() {
    RegisterMessage("UpdatePreviewedDrawing", &AlbumEntryComponent::UpdatePreviewedDrawing);
    RegisterMessage("PreviewTweenerFinished", &AlbumEntryComponent::PreviewTweenerFinished);
    RegisterMessage("ButtonWasPressed", &AlbumEntryComponent::ButtonWasPressed);
}

void AlbumEntryComponent::Awake() {
    if (auto* tween = previewFadingTweener.Get()) {
        // The callback tests a Ref because the tween may finish after this entry is gone.
        Ref<AlbumEntryComponent> self(this);
        tween->AddOnFinished([self] {
            if (self) self->PreviewTweenerFinished();
        });
    }
}

void AlbumEntryComponent::SetAlbum(Drawings::Album* value) {
    album = value;
    SetupUI();
}

void AlbumEntryComponent::SetHighlighted(bool value) {
    // AlbumSelectionRoot calls this at each highlight refresh; without the early return the
    // rotation timer would start over each time.
    if (highlighted == value) return;
    highlighted = value;
    SetupSelectionUI();
}

void AlbumEntryComponent::SetupUI() {
    if (!album) return;
    SetupTitleUI();
    SetupPreviewUI();
}

void AlbumEntryComponent::SetupTitleUI() {
    Drawings::Album* a = album.Get();
    Platform::UI::Text* title = titleText.Get();
    if (!a || !title) return;
    title->text = a->MadeByUser() && !myDrawingsKey.empty() ? Localization::Get(myDrawingsKey) : a->AlbumName();
    // The colour follows the album's name, not the localized title, so the language does not
    // change it. A hash of 17 with 5 colours picks index 2.
    if (auto* plate = titleBackground.Get(); plate && !titleColors.empty())
        plate->color = titleColors[std::hash<std::string>{}(a->AlbumName()) % titleColors.size()];
}

void AlbumEntryComponent::SetupPreviewUI() {
    if (!previewImage) return;
    previewedDrawingIndex = 0;
    SetupPreviewedDrawing();
}

void AlbumEntryComponent::SetupPreviewedDrawing() {
    Drawings::Album* a = album.Get();
    if (!a) return;
    const auto& drawings = a->Drawings();
    if (drawings.empty()) return;
    const int count = int(drawings.size());
    // The timer only increments the index; it is wrapped here. With 5 drawings, 5 becomes 0, and
    // -1 becomes 4 because count is added before the second remainder.
    previewedDrawingIndex = ((previewedDrawingIndex % count) + count) % count;
    previewedDrawing = drawings[size_t(previewedDrawingIndex)];
    // Only the latest request shows: a slow one never overwrites a newer picture.
    if (previewRoutine) StopRoutine(previewRoutine);
    previewRoutine = StartRoutine(SetupPreviewedDrawing(drawings[size_t(previewedDrawingIndex)]));
}

Routine AlbumEntryComponent::SetupPreviewedDrawing(Drawing* drawing) {
    // The drawing, texture and image are tested after the waits, as they may vanish in between.
    // Without a texture the earlier picture stays.
    Ref<Drawing> ref(drawing);
    co_await NextFrame{};
    Texture2D* texture = PreviewThumbnails::Get(GetPreviewTexture(ref.Get()));
    if (!texture) co_return;
    Ref<Texture2D> kept(texture);
    co_await NextFrame{};
    Platform::UI::RawImage* image = previewImage.Get();
    if (!image || !kept || !ref) co_return;
    image->texture = kept.Get();
    image->uvRect = Rect(0, 0, 1, 1);
    if (auto* rt = image->sceneObject().rectTransform()) rt->SetPivot({0.5f, 0.5f});
    image->transform().SetLocalScale(ref->AspectRatioScale());
}

// A saved project's preview wins; without a link, a valid project name or a preview, the drawing's
// own picture is used.
Texture2D* AlbumEntryComponent::GetPreviewTexture(Drawing* drawing) {
    if (!drawing) return nullptr;
    if (Drawings::ProjectLink* link = Drawings::ProjectLink::Current())
        if (auto project = link->GetValidProjectName(drawing))
            if (Texture2D* preview = ProjectPreviewCache::GetPreviewTexture(*project)) return preview;
    return drawing->CompleteOrHdDrawing();
}

void AlbumEntryComponent::SetupSelectionUI() {
    if (auto* tween = selectionTweener.Get()) tween->Play(highlighted, false);
    // UpdatePreviewedDrawing re-arms itself, so this cancel ends the cycle when the highlight goes
    // and keeps two timers from running side by side.
    CancelInvoke("UpdatePreviewedDrawing");
    if (highlighted) Invoke("UpdatePreviewedDrawing", previewRotationInterval);
}

void AlbumEntryComponent::UpdatePreviewedDrawing() {
    // A strip left alone keeps its picture (nothing is drawn, the machine
    // sleeps); the cycle goes on at the next touch.
    if (!Platform::InputSystem::LeftAlone()) {
        ++previewedDrawingIndex;
        if (auto* tween = previewFadingTweener.Get())
            tween->Play(true, false);
        else
            SetupPreviewedDrawing();  // no fade: change at once
    }
    Invoke("UpdatePreviewedDrawing", previewRotationInterval);
}

void AlbumEntryComponent::PreviewTweenerFinished() {
    Platform::UI::RawImage* image = previewImage.Get();
    // Alpha tells the two ends of the fade apart: near 0 the picture is changed and faded in, near
    // 1 the step is over.
    if (!image || image->color.a >= 0.5f) return;
    SetupPreviewedDrawing();
    StartRoutine(FadeInAtEndOfFrame());
}

Routine AlbumEntryComponent::FadeInAtEndOfFrame() {
    // The wait lets the tween's finish callback return before the same tween is played the other
    // way.
    co_await EndOfFrame{};
    if (auto* tween = previewFadingTweener.Get()) tween->Play(false, false);
}

void AlbumEntryComponent::ButtonWasPressed() { Events::Notify(ButtonPressed, this); }

}  // namespace Tivolanti::UI
