#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/CameraDevice.h"

namespace Platform {

// A capture device found under /dev.
struct V4l2DeviceInfo {
    std::string path;  // /dev/videoN
    std::string card;  // the driver's name for it
    bool mjpeg = false, yuyv = false;
};

// Video capture nodes that stream (memory-mapped) YUYV or MJPEG, in natural
// order of their paths (video2 before video10). Metadata and output nodes are
// left out. `devDir` is for tests.
std::vector<V4l2DeviceInfo> ListV4l2Devices(const std::string& devDir = "/dev");

// Streams from a device; asks for about width x height, MJPEG first (less
// bandwidth) when the device offers it, else YUYV. The device is opened with
// O_NONBLOCK and polled with a zero timeout, so Poll never waits.
std::unique_ptr<CameraStream> OpenV4l2Camera(const V4l2DeviceInfo& device, int width = 1280, int height = 720);

}  // namespace Platform
