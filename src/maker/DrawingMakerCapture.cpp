/*
 * Computes how a camera picture is cropped, scaled, mirrored and turned, and cuts the photo out of
 * a frame. The geometry functions work on plain numbers and flags; the overloads taking a camera
 * read those from it and pass them on. TakePhoto checks for a frame and hands it to CropPhoto,
 * which copies the block chosen by PhotoBlockFor.
 */
#include "maker/DrawingMakerCapture.h"

#include <algorithm>

#include "platform/core/Assets.h"

using namespace Platform;

namespace Tivolanti::UI::DrawingMakerCapture {

PhotoBlock PhotoBlockFor(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    PhotoBlock block;
    // height / width < 0.7  <=>  10 height < 7 width
    if (int64_t(height) * 10 < int64_t(width) * 7) {
        // The picture is too wide, so the full height is kept: 1920 x 1080 gives a width of 1542
        // and, below, x = 189. The 64-bit products cannot overflow for int sizes.
        block.width = int(int64_t(height) * 10 / 7);
        block.height = height;
    } else {
        // The full width is kept: 640 x 480 gives 640 x 448 with y = 16.
        block.width = width;
        block.height = int(int64_t(width) * 7 / 10);
    }
    block.x = std::abs(block.width - width) / 2;
    block.y = std::abs(block.height - height) / 2;
    return block;
}

Vector3 PreviewScale(int width, int height) {
    if (width <= 0 || height <= 0) return {1, 1, 1};
    const float q = float(height) / float(width);
    // Only one axis is stretched, and never by less than 1: 640 x 480 has q = 0.75 and gives y of
    // about 1.07.
    return q <= PhotoAspect ? Vector3{PhotoAspect / q, 1, 1} : Vector3{1, q / PhotoAspect, 1};
}

Vector3 CameraTextureAdjustment(bool hasCameraPicture, bool frontFacing) {
    return hasCameraPicture && frontFacing ? Vector3{-1, 1, 1} : Vector3{1, 1, 1};
}

Vector3 CameraPreviewAdjustment(bool hasCameraPicture, bool frontFacing, bool verticallyMirrored) {
    if (!hasCameraPicture) return {1, 1, 1};
    return {frontFacing ? -1.0f : 1.0f, verticallyMirrored ? -1.0f : 1.0f, 1};
}

Quaternion CameraTextureRotation(bool hasCameraPicture, float degrees) {
    return hasCameraPicture ? EulerDegrees(0, 0, degrees) : Quaternion{1, 0, 0, 0};
}

Vector3 CameraTextureAdjustment(const CameraTexture* camera) {
    // A null camera counts as no picture, and the `&&` keeps it from being read.
    return CameraTextureAdjustment(camera != nullptr, camera && camera->IsFrontFacing());
}
Vector3 CameraPreviewAdjustment(const CameraTexture* camera) {
    return CameraPreviewAdjustment(camera != nullptr, camera && camera->IsFrontFacing(),
                                   camera && camera->VideoVerticallyMirrored());
}
Quaternion CameraTextureRotation(const CameraTexture* camera) {
    return CameraTextureRotation(camera != nullptr, camera ? float(camera->VideoRotationAngle()) : 0.0f);
}

std::optional<int> CameraIndexFor(int rememberedIndex, int cameraCount) {
    if (cameraCount <= 0) return std::nullopt;
    // A negative index also falls back to the first camera.
    return rememberedIndex >= 0 && rememberedIndex < cameraCount ? rememberedIndex : 0;
}

Texture2D* CropPhoto(const Texture2D& frame) {
    const PhotoBlock block = PhotoBlockFor(frame.width(), frame.height());
    // Rounding down can empty the block of a tiny frame: 1 x 1 gives a height of 0.
    if (block.width <= 0 || block.height <= 0) return nullptr;
    auto* photo = AssetRegistry::Create<Texture2D>(block.width, block.height, "Photo");
    const auto& src = frame.GetPixels32();
    std::span<Color32> dst = photo->Pixels();
    // Copied row by row, because a frame row can be longer than a block row. Row order is kept, so
    // nothing is flipped here.
    for (int y = 0; y < block.height; ++y)
        std::copy_n(src.data() + size_t(block.y + y) * size_t(frame.width()) + size_t(block.x), block.width,
                    dst.data() + size_t(y) * size_t(block.width));
    photo->Apply();
    return photo;
}

Texture2D* TakePhoto(const CameraTexture* camera) {
    if (!camera || camera->FrameCount() == 0) return nullptr;
    return CropPhoto(*camera);
}

}  // namespace Tivolanti::UI::DrawingMakerCapture
