/*
 * Turns a press and release on the drawing into a region pick. Update remembers whether the press
 * hit the drawing and picks at the release; the pick goes from screen point to ray hit, to texture
 * coordinate, to pixel, to the processor's ranked candidates. The chosen region is offered to
 * RegionPickAttempted or, without subscribers, filled at once. Of the two masks, filler gathers
 * the picks and decides what can still be picked, while peeledRegionFiller holds the latest one.
 */
#include "regions/ImageRegionPicker.h"

#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"

// A press and a release in the same frame pick too; only the release position
// counts, however far the pointer moved.
void ImageRegionPicker::Update() {
    using Platform::Input;
    const Platform::Vector2 pointer(Input::mousePosition());
    // A press elsewhere clears the flag, so a drag that starts off the drawing and ends on it
    // picks nothing.
    if (Input::GetMouseButtonDown(0)) pickRegionOnMouseUp = IsOverCollider(pointer);
    if (Input::GetMouseButtonUp(0) && pickRegionOnMouseUp) {
        PickRegion(pointer);
        pickRegionOnMouseUp = false;
    }
}

bool ImageRegionPicker::HitDrawing(Platform::Vector2 screenCoords, Platform::Vector2& textureCoordinate) const {
    const Platform::Camera* camera = pickingCamera.Get();
    if (!processor || !filler || !pickingCollider || !camera) return false;
    // Anything in front of the drawing blocks the touch.
    Platform::RaycastHit hit;
    if (!Platform::Physics::Raycast(camera->ScreenPointToRay(screenCoords), hit)) return false;
    if (hit.collider != pickingCollider.Get()) return false;
    // Written on success alone, so callers must check the result before using it.
    textureCoordinate = hit.textureCoord;
    return true;
}

bool ImageRegionPicker::IsOverCollider(Platform::Vector2 screenCoords) const {
    Platform::Vector2 ignored;
    return HitDrawing(screenCoords, ignored);
}

void ImageRegionPicker::PickRegion(Platform::Vector2 screenCoords) {
    Platform::Vector2 textureCoordinate;
    if (HitDrawing(screenCoords, textureCoordinate)) PickRegionAtTextureCoordinate(textureCoordinate);
}

Platform::Vector2Int ImageRegionPicker::PixelAtTextureCoordinate(Platform::Vector2 textureCoordinate) const {
    const ImageRegionProcessor* p = processor.Get();
    const Platform::Texture2D* image = p ? p->Image() : nullptr;
    if (!image) return {0, 0};
    using Platform::Mathf::RoundToInt;
    // A coordinate of 1 gives the width itself: on 512 columns that is 512, where the last column
    // is 511. The touch window clamps to the picture, so the edge still answers.
    return {RoundToInt(textureCoordinate.x * float(image->width())),
            RoundToInt(textureCoordinate.y * float(image->height()))};
}

void ImageRegionPicker::PickRegionAtTextureCoordinate(Platform::Vector2 textureCoordinate) {
    ImageRegionProcessor* p = processor.Get();
    ImageRegionFiller* all = filler.Get();
    if (!p || !all || !p->Image()) return;
    const Platform::Vector2Int pixel = PixelAtTextureCoordinate(textureCoordinate);
    const int region = GetPixelRegion(pixel.x, pixel.y);
    if (region == ImageRegionProcessor::BorderRegionIndex || all->IsRegionFilled(region)) return;
    if (RegionPickAttempted.Empty())
        PickRegion(region);
    else
        Platform::Events::Notify(RegionPickAttempted, this, region);
}

int ImageRegionPicker::GetPixelRegion(int pickedPixelX, int pickedPixelY) const {
    ImageRegionProcessor* p = processor.Get();
    if (!p) return ImageRegionProcessor::BorderRegionIndex;
    const ImageRegionFiller* all = filler.Get();
    // Candidates come by descending share of their own pixels, so a small region can win over a
    // large one: 10 of 20 pixels touched weigh 0.5, 50 of 1000 weigh 0.05.
    for (const ImageRegionPickData& candidate : p->GetPixelRegions(pickedPixelX, pickedPixelY, pickerPixelSize)) {
        const int region = candidate.PixelRegion();
        if (region == ImageRegionProcessor::BorderRegionIndex) continue;
        if (all && all->IsRegionFilled(region)) continue;
        return region;
    }
    return ImageRegionProcessor::BorderRegionIndex;
}

void ImageRegionPicker::PickRegion(int pickedRegionIndex) {
    ImageRegionFiller* all = filler.Get();
    ImageRegionFiller* current = peeledRegionFiller.Get();
    // Both masks are required before either changes, so a missing one cannot leave them out of
    // step.
    if (!all || !current) return;
    all->FillRegion(pickedRegionIndex);
    current->ResetRegions();
    current->FillRegion(pickedRegionIndex);
    Platform::Events::Notify(RegionPicked, this, pickedRegionIndex);
}
