#pragma once
#include "platform/core/Math.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

class ImageRegionProcessor;
class ImageRegionFiller;

// Turns a tap on the drawing into a peeled region: the ray through the touch,
// the texture coordinate where it meets the drawing's mesh, the best unpeeled
// region around that pixel, and both masks updated.
class ImageRegionPicker : public Platform::Component {
public:
    // A valid unpeeled region was touched; a subscriber decides and calls
    // PickRegion(region) itself when it accepts.
    Platform::Event<ImageRegionPicker*, int> RegionPickAttempted;
    // Raised after a region was picked and both masks were updated.
    Platform::Event<ImageRegionPicker*, int> RegionPicked;

    int PickerPixelSize() const { return pickerPixelSize; }

    // Whether the first thing under the screen point (pixels) is the drawing.
    bool IsOverCollider(Platform::Vector2 screenCoords) const;
    // Picks at the screen point when the drawing is the first thing under it.
    void PickRegion(Platform::Vector2 screenCoords);
    // Fills the region into the all-peeled mask and makes it the only region
    // of the current-peel mask, then raises RegionPicked.
    void PickRegion(int pickedRegionIndex);

    // From the texture coordinate where the touch met the drawing (0..1, v
    // upwards as in the texture): the best unpeeled region around that pixel,
    // picked directly or offered through RegionPickAttempted.
    void PickRegionAtTextureCoordinate(Platform::Vector2 textureCoordinate);
    // The pixel of the processor's image at a texture coordinate, rounded to
    // the nearest integer with ties to even.
    Platform::Vector2Int PixelAtTextureCoordinate(Platform::Vector2 textureCoordinate) const;
    // The best candidate of the touch window that is neither the border nor
    // filled in `filler`; 0 when none.
    int GetPixelRegion(int pickedPixelX, int pickedPixelY) const;

    // Scene values.
    Platform::Ref<ImageRegionProcessor> processor;
    Platform::Ref<ImageRegionFiller> filler;
    Platform::Ref<ImageRegionFiller> peeledRegionFiller;
    Platform::Ref<Platform::MeshCollider> pickingCollider;
    Platform::Ref<Platform::Camera> pickingCamera;
    int pickerPixelSize = 0;

protected:
    void Update() override;

private:
    // The texture coordinate of the drawing under the screen point, when the
    // drawing is the first thing there.
    bool HitDrawing(Platform::Vector2 screenCoords, Platform::Vector2& textureCoordinate) const;

    bool pickRegionOnMouseUp = false;
};
