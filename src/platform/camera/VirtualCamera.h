#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/CameraDevice.h"

namespace Platform {

// A camera fed from picture files, for tests and for machines without one.
// Frames are PNG or JPEG files; JPEG frames go through the motion-JPEG
// decoder exactly as a webcam's would, so a broken file behaves like a broken
// frame. The frames repeat in order at `fps`.
struct VirtualCameraConfig {
    std::string name = "Virtual Camera";
    std::vector<std::string> frames;  // absolute, or relative to the content directory
    float fps = 30;                   // 0.1 .. 240
    bool frontFacing = false;
    int rotation = 0;
    bool verticallyMirrored = false;
};

// Opens the configured camera. Files are read when it starts; one that cannot
// be read or decoded is left out with one log line, and a camera with no
// usable frame runs and delivers nothing.
std::unique_ptr<CameraStream> OpenVirtualCamera(const VirtualCameraConfig& config);

}  // namespace Platform
