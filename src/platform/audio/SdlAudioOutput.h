#pragma once
#include <cstdint>

#include "platform/audio/AudioOutput.h"

namespace Platform {

// Plays the mix on the default SDL audio device. SDL calls back on its own
// thread, which pulls from the mixer; that is the engine's only thread.
class SdlAudioOutput : public AudioOutput {
public:
    explicit SdlAudioOutput(int sampleRate = 48000, int bufferFrames = 1024);
    ~SdlAudioOutput() override;

    const char* Name() const override { return "SDL"; }
    bool Start(AudioMixer& mixer) override;
    void Stop() override;
    bool Audible() const override { return device_ != 0; }

private:
    static void Callback(void* user, uint8_t* stream, int length);
    AudioMixer* mixer_ = nullptr;
    int sampleRate_;
    int bufferFrames_;
    int channels_ = 2;
    uint32_t device_ = 0;
    bool subsystem_ = false;
};

}  // namespace Platform
