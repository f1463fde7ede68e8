#pragma once
#include <memory>
#include <string>

#include "platform/camera/CameraFrameConverter.h"

namespace Platform {

// One camera as the platform lists it.
struct CameraDevice {
    std::string name;            // unique in the list; what a CameraTexture is pointed at
    bool isFrontFacing = false;  // faces the user (from the settings for hardware cameras)
    int rotation = 0;            // degrees the picture must turn to stand upright (settings)
    bool verticallyMirrored = false;
};

// A running camera. Poll never blocks: it hands over the newest frame that
// arrived since the last call, if any.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    // False with one log line when the camera cannot start.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // True when `frame` now holds a new picture; `unscaledSeconds` is the frame time.
    virtual bool Poll(CameraFrame& frame, float unscaledSeconds) = 0;
    // The camera went away (unplugged, driver error) and stopped by itself.
    virtual bool Lost() const { return false; }
};

}  // namespace Platform
