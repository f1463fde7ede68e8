/*
 * Stands in for a sound device by pulling samples from the mixer at the pace of the frame loop.
 * Start sets the mixer's format and calls Attach, which hooks Advance into the current engine.
 * Attach can be repeated: it keeps a live hook on the same engine and otherwise moves it.
 */
#include "platform/audio/HeadlessAudioOutput.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Time.h"

namespace Platform {

HeadlessAudioOutput::HeadlessAudioOutput(int sampleRate, int channels)
    : sampleRate_(std::max(sampleRate, 1)), channels_(std::clamp(channels, 1, 8)) {}

HeadlessAudioOutput::~HeadlessAudioOutput() { Stop(); }

bool HeadlessAudioOutput::Start(AudioMixer& mixer) {
    mixer_ = &mixer;
    mixer.SetFormat(sampleRate_, channels_);
    carry_ = 0;
    Attach();
    return true;
}

void HeadlessAudioOutput::Stop() {
    Unhook();
    mixer_ = nullptr;
}

void HeadlessAudioOutput::Attach() {
    Engine* current = Engine::Current();
    if (!mixer_ || !current) return;
    if (engine_ == current && !hookAlive_.expired()) return;
    Unhook();
    Hook(*current);
}

void HeadlessAudioOutput::Hook(Engine& engine) {
    // The token dies with the engine's hook list, which tells a later Attach
    // that this engine is gone even if a new one sits at the same address.
    auto token = std::make_shared<int>(0);
    // Only a weak reference stays here; the hook's lambda holds the strong one.
    hookAlive_ = token;
    engine_ = &engine;
    hookId_ = engine.AddHook(Engine::Phase::Input, [this, token] { Advance(Time::unscaledDeltaTime()); });
}

void HeadlessAudioOutput::Unhook() {
    // An expired token means the engine's hook is gone, so engine_ may dangle and is not touched.
    if (engine_ && !hookAlive_.expired()) engine_->RemoveHook(hookId_);
    engine_ = nullptr;
    hookId_ = 0;
    hookAlive_.reset();
}

void HeadlessAudioOutput::Advance(double seconds) {
    lastPeak_ = 0;
    // Written as a negation so that NaN is refused too.
    if (!mixer_ || !(seconds > 0)) return;
    // At 48000 Hz, 0.01671 s hold 802.08 frames: 802 are mixed and 0.08 is carried over, so
    // rounding does not add up.
    const double exact = carry_ + seconds * sampleRate_;
    int64_t frames = int64_t(std::floor(exact));
    carry_ = exact - double(frames);
    constexpr int Chunk = 4096;
    scratch_.resize(size_t(Chunk) * size_t(channels_));
    while (frames > 0) {
        const int n = int(std::min<int64_t>(frames, Chunk));
        mixer_->Mix(scratch_.data(), n);
        const size_t count = size_t(n) * size_t(channels_);
        for (size_t i = 0; i < count; ++i) lastPeak_ = std::max(lastPeak_, std::fabs(scratch_[i]));
        if (capture_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.begin() + long(count));
        frames -= n;
        framesMixed_ += n;
    }
}

}  // namespace Platform
