#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/CameraDevice.h"
#include "platform/camera/VirtualCamera.h"

namespace Platform {

// Which cameras there are and how their pictures stand.
struct CameraSettings {
    // Listed first, in this order.
    std::vector<VirtualCameraConfig> virtualCameras;
    // V4L2 devices under /dev are listed after the virtual ones.
    bool hardwareCameras = true;
    // What a hardware camera cannot tell about itself: whether it faces the
    // user and how its picture is turned. `match` is the device's name or its
    // /dev path; the first matching entry applies.
    struct Device {
        std::string match;
        bool frontFacing = false;
        int rotation = 0;
        bool verticallyMirrored = false;
    };
    std::vector<Device> devices;

    // Reads the optional "virtualCamera" (an object, or an array of them),
    // "hardwareCameras" and "cameras" entries of a settings document; anything
    // else is ignored. Malformed values are skipped with one log line each.
    static CameraSettings FromJson(const std::string& text);
};

// The cameras of the machine. Everything runs on the main thread.
class CameraService {
public:
    // Lists the cameras now (hardware is looked at on every call, so a
    // camera plugged in or out shows up in the next list). Names are unique.
    static std::vector<CameraDevice> Devices();
    static std::optional<CameraDevice> FindDevice(const std::string& name);
    // A stream for the listed camera of that name; none (with one log line) when
    // there is no such camera.
    static std::unique_ptr<CameraStream> Open(const std::string& name, int width = 1280, int height = 720);

    // Replaces the settings (tests); otherwise they are read from
    // settings.json in the content directory on first use.
    static void Configure(CameraSettings settings);
    static const CameraSettings& Settings();
    // Forgets the settings: the next use reads the file again.
    static void Reset();
};

}  // namespace Platform
