/*
 * Plays a lift-off effect over a region when the picker reports it. Awake hides the piece, stops
 * the tweens and subscribes to the picker; a pick leads to Play, which finds the region's middle
 * from the processor's pixel labels, moves the pivot there and starts the tweens. Update hides the
 * piece again once no tween is enabled, so the enabled state of the tweens is the only record of a
 * running animation.
 */
#include "painting/PeeledRegionAnimator.h"

#include <algorithm>

#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/UITweener.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"

using namespace Platform;
using Mervanta::Utilities::Deprecated::Tweens::TweenPosition;
using Mervanta::Utilities::Deprecated::Tweens::UITweener;

void PeeledRegionAnimator::Awake() {
    // Kept because Play replaces the whole local position and a lift can leave the pivot at
    // another height.
    restY = transform().localPosition().y;
    if (SceneObject* p = piece.Get()) p->SetActive(false);
    for (UITweener* t : Tweens()) t->SetEnabled(false);
    BeginListeningToPickerEvents();
}

void PeeledRegionAnimator::OnDestroy() { EndListeningToPickerEvents(); }

void PeeledRegionAnimator::BeginListeningToPickerEvents() {
    if (ImageRegionPicker* p = picker.Get()) p->RegionPicked.Add(this, &PeeledRegionAnimator::PickerRegionPicked);
}

void PeeledRegionAnimator::EndListeningToPickerEvents() {
    if (ImageRegionPicker* p = picker.Get()) p->RegionPicked.Remove(this, &PeeledRegionAnimator::PickerRegionPicked);
}

void PeeledRegionAnimator::PickerRegionPicked(ImageRegionPicker*, int regionIndex) { Play(regionIndex); }

std::vector<UITweener*> PeeledRegionAnimator::Tweens() const {
    // Inactive children are included, since the piece is hidden whenever no animation runs.
    return sceneObject().GetComponentsInChildren<UITweener>(true);
}

bool PeeledRegionAnimator::IsPlaying() const {
    for (UITweener* t : Tweens())
        if (t->Enabled()) return true;
    return false;
}

Vector2 PeeledRegionAnimator::RegionMiddle(int regionIndex) const {
    ImageRegionPicker* p = picker.Get();
    ImageRegionProcessor* processor = p ? p->processor.Get() : nullptr;
    Texture2D* image = processor ? processor->Image() : nullptr;
    if (!image || regionIndex <= 0) return {0.5f, 0.5f};
    const int w = image->width(), h = image->height();
    const auto labels = processor->PixelRegions();
    if (labels.size() < size_t(w) * size_t(h)) return {0.5f, 0.5f};
    // The box starts inside out, so the first matching pixel sets all four sides and x1 stays -1
    // when the region has no pixel.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const int32_t* row = labels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            if (row[x] == regionIndex) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return {0.5f, 0.5f};
    // The added 1 counts the far edge of the last pixel: columns 2 to 5 of an image 10 wide give
    // (2 + 5 + 1) * 0.5 / 10 = 0.4.
    return {(float(x0 + x1) + 1.0f) * 0.5f / float(w), (float(y0 + y1) + 1.0f) * 0.5f / float(h)};
}

void PeeledRegionAnimator::Play(int regionIndex) {
    SceneObject* p = piece.Get();
    if (!p || !IsActiveAndEnabled()) return;
    // Texture coordinates lie along the drawing's x and z (see the drawing's quads).
    const Vector2 uv = RegionMiddle(regionIndex);
    const Vector3 middle{(uv.x - 0.5f) * drawingSize.x, restY, (uv.y - 0.5f) * drawingSize.y};
    transform().SetLocalPosition(middle);
    const Vector3 pieceAt = p->transform().localPosition();
    // The opposite shift cancels the pivot's move, so the piece still covers the drawing while a
    // scaling of the pivot works around the region's middle.
    p->transform().SetLocalPosition({-middle.x, pieceAt.y, -middle.z});
    p->SetActive(true);
    for (UITweener* t : Tweens()) {
        if (auto* move = dynamic_cast<TweenPosition*>(t)) {
            // Both ends are given in the pivot's local frame, the one used for its position above.
            move->worldSpace = false;
            move->from = middle;
            move->to = middle + liftOffset;
        }
    }
    for (UITweener* t : Tweens()) t->Play(true, true);
}

void PeeledRegionAnimator::Update() {
    SceneObject* p = piece.Get();
    if (p && p->ActiveSelf() && !IsPlaying()) p->SetActive(false);
}
