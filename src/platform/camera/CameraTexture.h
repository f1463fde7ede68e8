#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/camera/CameraDevice.h"
#include "platform/graphics/Texture2D.h"

namespace Platform {

// A texture that shows a camera's live picture. Create it through
// AssetRegistry::Create<CameraTexture>(deviceName); an empty name means the
// first listed camera. While it plays, the engine pulls the newest frame once
// per frame in its input phase (never waiting for the camera), so a frame that
// arrived is on show in the same frame's Update and `DidUpdateThisFrame` is
// true there. Until the first frame the texture is 16 x 16 transparent black;
// afterwards it takes each frame's size. Pixels are bottom row first like
// every Texture2D and readable at any time.
//
// Rotation and mirroring are not applied to the pixels: `VideoRotationAngle`
// (degrees) and `VideoVerticallyMirrored` tell the one who shows the texture,
// and `IsFrontFacing` whether the picture is a mirror image of the user.
class CameraTexture : public Texture2D {
public:
    explicit CameraTexture(std::string deviceName = {}, int requestedWidth = 1280, int requestedHeight = 720);
    ~CameraTexture() override;
    CameraTexture(const CameraTexture&) = delete;

    const std::string& DeviceName() const { return deviceName_; }
    // Points the texture at another camera; a playing texture goes on playing
    // from the new one.
    void SetDeviceName(std::string name);

    // Starts the camera. Without such a camera, or when it cannot start,
    // nothing plays (one log line).
    void Play();
    void Stop();
    bool IsPlaying() const { return stream_ != nullptr; }
    bool DidUpdateThisFrame() const { return didUpdateThisFrame_; }
    // Frames shown since the texture was made.
    uint64_t FrameCount() const { return frameCount_; }

    int VideoRotationAngle() const { return device_.rotation; }
    bool VideoVerticallyMirrored() const { return device_.verticallyMirrored; }
    bool IsFrontFacing() const { return device_.isFrontFacing; }

    // Takes the newest frame, if one arrived (the engine's input hook calls it).
    void Poll(float unscaledSeconds);

private:
    std::string deviceName_;
    int requestedWidth_, requestedHeight_;
    CameraDevice device_;
    std::unique_ptr<CameraStream> stream_;
    CameraFrame frame_;
    bool didUpdateThisFrame_ = false;
    uint64_t frameCount_ = 0;
};

}  // namespace Platform
