#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace Platform {

// Sums the playing voices into the output format: each voice is resampled
// (linear interpolation) from its clip's rate times its pitch to the output
// rate, scaled by its volume and the master volume, and the sum is clamped to
// -1..1. The only part of the engine that another thread touches: the SDL
// output's callback calls Mix, the main thread everything else. The lock is
// held only to copy voice state in and out, never while mixing.
class AudioMixer {
public:
    using VoiceId = uint32_t;

    struct VoiceSettings {
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool mute = false;
    };

    AudioMixer(int sampleRate = 48000, int channels = 2);

    void SetFormat(int sampleRate, int channels);
    int SampleRate() const;
    int Channels() const;

    // Starts a voice at `startSeconds` into the clip; 0 when there is nothing to play.
    VoiceId Play(std::shared_ptr<const AudioClipData> data, const VoiceSettings& settings, double startSeconds = 0);
    void Stop(VoiceId id);
    void StopAll();
    void SetPaused(VoiceId id, bool paused);
    void SetSettings(VoiceId id, const VoiceSettings& settings);
    void SetPosition(VoiceId id, double seconds);

    // A voice is live from Play until it ends (a clip that does not loop) or is stopped.
    bool IsLive(VoiceId id) const;
    bool IsPaused(VoiceId id) const;
    // Seconds into the clip; 0 for a voice that is not live.
    double Position(VoiceId id) const;
    int LiveVoiceCount() const;

    void SetMasterVolume(float volume);
    float MasterVolume() const;
    // A paused mixer outputs silence and keeps every voice where it is.
    void SetPaused(bool paused);
    bool Paused() const;

    // Writes `frames` frames of interleaved output, replacing what `out` held.
    void Mix(float* out, int frames);

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClipData> data;
        std::shared_ptr<AudioStreamReader> stream;  // for a streamed clip: this voice's reader
        VoiceSettings settings;
        double position = 0;  // in clip frames
        bool paused = false;
        bool ended = false;
        uint64_t revision = 0;  // bumped by every change from the main thread
    };
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    static void MixVoice(Voice& voice, float* out, int frames, int outChannels, int outRate, float gain);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<Voice> working_;  // the audio thread's copy, reused to avoid allocating there
    VoiceId nextId_ = 1;
    int sampleRate_;
    int channels_;
    float masterVolume_ = 1.0f;
    bool paused_ = false;
};

}  // namespace Platform
