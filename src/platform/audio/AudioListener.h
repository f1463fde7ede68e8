#pragma once
#include "platform/scene/Component.h"

namespace Platform {

// The ears of the scene. There is no positional sound, so the listener only
// carries the global volume and pause switch, which work with or without one.
class AudioListener : public Component {
public:
    static float volume();
    static void SetVolume(float volume);  // 0..1, scales everything
    static bool pause();
    static void SetPause(bool pause);  // silences everything, keeping every sound where it is
};

}  // namespace Platform
