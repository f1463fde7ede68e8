#include "play/MemoryTile.h"

#include <cmath>

#include "platform/core/Log.h"
#include "projects/ProjectCoordinator.h"

namespace Tivolanti::UI {

using Mervanta::Utilities::Deprecated::Tweens::UITweener;

Platform::Texture2D* MemoryTileCard::GetPreviewTexture(Drawing* drawing) {
    if (!drawing) return nullptr;
    auto* projects = Drawings::ProjectCoordinator::SharedCoordinator();
    if (projects) {
        if (auto name = projects->GetValidProjectName(drawing); name && !name->empty()) {
            // A painting whose files are damaged falls back to the drawing's own picture.
            if (auto* preview = projects->GetPreviewTexture(*name)) return preview;
            Platform::Log("[Play] No readable painting for " + drawing->DrawingName() + ", showing the drawing");
        }
    }
    return drawing->CompleteOrHdDrawing();
}

void MemoryTileCard::SetTexture(Drawing* drawing) {
    texture = drawing;
    SetupImage();
}

void MemoryTileCard::SetupImage() {
    if (auto* image = tileImage.Get()) image->texture = GetPreviewTexture(texture.Get());
    sceneObject().SetActive(texture.Get() != nullptr);
}

void MemoryTileCard::SetIsFrontFacing(bool value) {
    if (value == isFrontFacing) return;
    isFrontFacing = value;
    // Both sides show while the card turns; the arriving side grows in as the leaving one shrinks.
    if (auto* f = frontFace.Get()) f->SetActive(true);
    if (auto* b = backFace.Get()) b->SetActive(true);
    if (faceTransitionTweeners.empty()) {
        FinalLook();
        return;
    }
    UITweener::Play(faceTransitionTweeners, value, false);
}

void MemoryTileCard::SetIsFrontFacingImmediately(bool value) {
    isFrontFacing = value;
    for (auto& t : faceTransitionTweeners)
        if (auto* tween = t.Get()) {
            tween->SetTweenFactor(value ? 1.0f : 0.0f);
            tween->Sample(value ? 1.0f : 0.0f, true);
            tween->SetEnabled(false);
        }
    FinalLook();
}

void MemoryTileCard::FinalLook() {
    if (auto* f = frontFace.Get()) f->SetActive(isFrontFacing);
    if (auto* b = backFace.Get()) b->SetActive(!isFrontFacing);
}

void MemoryTileCard::FrontFaceTweenersFinished() { FinalLook(); }
void MemoryTileCard::BackFaceTweenersFinished() { FinalLook(); }

void MemoryTile::SetTexture(Drawing* drawing) {
    texture = drawing;
    SetupCards();
}

void MemoryTile::SetupCards() {
    for (auto& c : cards)
        if (auto* card = c.Get()) card->SetTexture(texture.Get());
}

bool MemoryTile::AreCardsFrontFacing() const {
    for (auto& c : cards)
        if (c && c->IsFrontFacing()) return true;
    return false;
}

void MemoryTile::SetAreCardsFrontFacing(bool value) {
    for (auto& c : cards)
        if (auto* card = c.Get(); card && card->IsFrontFacing() != value) card->SetIsFrontFacing(value);
}

void MemoryTile::SetIsDragged(bool value) {
    isDragged = value;
    for (auto& c : cards)
        if (auto* card = c.Get()) card->sceneObject().SetActive(!value && card->Texture());
}

template <class Handler, class Call>
void MemoryTile::ToDelegates(Call call) {
    for (auto& d : dragDelegates)
        if (Platform::SceneObject* o = d.Get())
            for (auto& c : o->Components())
                if (auto* h = dynamic_cast<Handler*>(c.get())) call(*h);
}

void MemoryTile::OnBeginDrag(Platform::UI::PointerEventData& e) {
    e.eligibleForClick = false;  // a swipe or a lift is not also a tap
    const Platform::Vector2 moved = e.position - e.pressPosition;
    dragUse_ = isDragged || std::fabs(moved.y) > std::fabs(moved.x) ? DragUse::Lifted : DragUse::Forwarded;
    if (dragUse_ == DragUse::Forwarded)
        ToDelegates<Platform::UI::IBeginDragHandler>([&](auto& h) { h.OnBeginDrag(e); });
}

void MemoryTile::OnDrag(Platform::UI::PointerEventData& e) {
    if (dragUse_ == DragUse::Forwarded) {
        ToDelegates<Platform::UI::IDragHandler>([&](auto& h) { h.OnDrag(e); });
        return;
    }
    if (isDragged || std::fabs(e.delta.y) > std::fabs(e.delta.x)) Platform::Events::Notify(Dragged, this, &e);
}

void MemoryTile::OnEndDrag(Platform::UI::PointerEventData& e) {
    if (dragUse_ == DragUse::Forwarded) ToDelegates<Platform::UI::IEndDragHandler>([&](auto& h) { h.OnEndDrag(e); });
    dragUse_ = DragUse::None;
}

}  // namespace Tivolanti::UI
