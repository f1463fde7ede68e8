#pragma once

namespace Platform {

class AudioMixer;

// Where the mixed sound goes. One output is current (AudioSettings); it pulls
// samples from the mixer at its own pace.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual const char* Name() const = 0;
    // Sets the mixer's format and starts pulling; false when the device cannot be used.
    virtual bool Start(AudioMixer& mixer) = 0;
    virtual void Stop() = 0;
    // Called when a sound starts: an output driven by the frame loop hooks
    // into the current engine here (tests make a new engine per case).
    virtual void Attach() {}
    // True when a real device plays the sound.
    virtual bool Audible() const { return false; }
};

}  // namespace Platform
