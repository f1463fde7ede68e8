#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace Platform {

class Engine;

// The silent output of headless runs and tests: once per frame (the loop's
// input phase) it mixes as many frames as the frame's unscaled time holds and
// drops them, so sounds end, loop and stop exactly as they would on a device.
// The mixed samples can be kept for inspection.
class HeadlessAudioOutput : public AudioOutput {
public:
    explicit HeadlessAudioOutput(int sampleRate = 48000, int channels = 2);
    ~HeadlessAudioOutput() override;

    const char* Name() const override { return "silent"; }
    bool Start(AudioMixer& mixer) override;
    void Stop() override;
    void Attach() override;

    // Mixes `seconds` worth of frames now (the frame hook calls this).
    void Advance(double seconds);

    // Keeps every mixed sample (interleaved) until ClearCapture.
    void SetCapture(bool capture) { capture_ = capture; }
    const std::vector<float>& Captured() const { return captured_; }
    void ClearCapture() { captured_.clear(); }
    // Largest absolute sample of the last Advance.
    float LastPeak() const { return lastPeak_; }
    int64_t FramesMixed() const { return framesMixed_; }

private:
    void Hook(Engine& engine);
    void Unhook();
    AudioMixer* mixer_ = nullptr;
    int sampleRate_;
    int channels_;
    double carry_ = 0;  // fraction of a frame left from the last advance
    Engine* engine_ = nullptr;
    uint64_t hookId_ = 0;
    std::weak_ptr<int> hookAlive_;
    std::vector<float> scratch_;
    std::vector<float> captured_;
    bool capture_ = false;
    float lastPeak_ = 0;
    int64_t framesMixed_ = 0;
};

}  // namespace Platform
