/*
 * Forwards the global volume and pause switch to the mixer from AudioSettings; the listener stores
 * nothing, so the mixer's clamping applies to what volume returns.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"

namespace Platform {

float AudioListener::volume() { return AudioSettings::Mixer().MasterVolume(); }
void AudioListener::SetVolume(float volume) { AudioSettings::Mixer().SetMasterVolume(volume); }
bool AudioListener::pause() { return AudioSettings::Mixer().Paused(); }
void AudioListener::SetPause(bool pause) { AudioSettings::Mixer().SetPaused(pause); }

}  // namespace Platform
