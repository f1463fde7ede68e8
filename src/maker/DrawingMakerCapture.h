#pragma once
#include <optional>

#include "platform/camera/CameraTexture.h"
#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"

// The rules of the maker's photo capture, apart from the screen that uses
// them: which block of a camera picture becomes the photo, how the live
// preview is scaled, turned and mirrored, and which camera to use.
namespace Tivolanti::UI::DrawingMakerCapture {

// Height : width of every photo.
inline constexpr float PhotoAspect = 0.7f;

// A block of the camera picture in texture pixels (origin lower-left).
struct PhotoBlock {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PhotoBlock&, const PhotoBlock&) = default;
};

// The largest centred block with height : width = 0.7, in exact integer
// arithmetic (640 x 480 gives 448 rows, not 447 from 640 x 0.7 in floating
// point). Empty for an empty picture.
PhotoBlock PhotoBlockFor(int width, int height);

// Local scale of the preview panel before mirroring: (0.7 / q, 1, 1) when
// q = height / width is at most 0.7, else (1, q / 0.7, 1). (1, 1, 1) for an empty picture.
Platform::Vector3 PreviewScale(int width, int height);

// Scale that shows the photo as the user saw the preview: mirrored left to
// right for a front camera. (1, 1, 1) with no camera picture.
Platform::Vector3 CameraTextureAdjustment(bool hasCameraPicture, bool frontFacing);
// The preview's mirroring: the photo's, and upside down for a picture the
// camera reports as vertically mirrored.
Platform::Vector3 CameraPreviewAdjustment(bool hasCameraPicture, bool frontFacing, bool verticallyMirrored);
// Rotation about the depth axis by the camera's reported angle (degrees);
// none with no camera picture.
Platform::Quaternion CameraTextureRotation(bool hasCameraPicture, float degrees);

// The same three for a live camera texture (none: no camera picture).
Platform::Vector3 CameraTextureAdjustment(const Platform::CameraTexture* camera);
Platform::Vector3 CameraPreviewAdjustment(const Platform::CameraTexture* camera);
Platform::Quaternion CameraTextureRotation(const Platform::CameraTexture* camera);

// The camera to use for a remembered index: the index itself while it is in
// the list, the first camera once it points past the list (a camera was
// unplugged), none without cameras.
std::optional<int> CameraIndexFor(int rememberedIndex, int cameraCount);

// A new readable texture (owned by the asset registry, uploaded) holding the
// photo block of the frame; none for an empty frame.
Platform::Texture2D* CropPhoto(const Platform::Texture2D& frame);
// The photo of a live camera's current frame; none before its first frame
// (the texture then holds no picture yet) or without a camera.
Platform::Texture2D* TakePhoto(const Platform::CameraTexture* camera);

}  // namespace Tivolanti::UI::DrawingMakerCapture
