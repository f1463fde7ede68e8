#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/storage/Resources.h"

namespace Platform {

// The decoded samples of a clip: interleaved floats in -1..1. Immutable once
// shared, so the mixer's thread can read them without a lock; SetData swaps
// in a new block instead of writing into the old one.
//
// A streamed clip (music) holds no samples: each voice that plays it reads
// its file in blocks as the mixer pulls them (see AudioStreamReader).
struct AudioClipData {
    std::vector<float> samples;
    int channels = 1;
    int frequency = 44100;
    std::string streamPath;    // set for a streamed clip
    int64_t streamFrames = 0;  // its length, from the file's header
    bool IsStreamed() const { return !streamPath.empty(); }
    int64_t Frames() const {
        if (IsStreamed()) return streamFrames;
        return channels > 0 ? int64_t(samples.size()) / channels : 0;
    }
};

// Reads a streamed clip's file for one voice: a block of decoded frames at a
// time, seeking when playback jumps (a loop, SetTime). Not shared between
// threads; the mixer uses one per voice, under the voice's lock.
class AudioStreamReader {
public:
    static std::shared_ptr<AudioStreamReader> Open(const AudioClipData& data);
    ~AudioStreamReader();
    AudioStreamReader(const AudioStreamReader&) = delete;
    AudioStreamReader& operator=(const AudioStreamReader&) = delete;

    // The samples of one frame (channels floats); silence past the end or
    // after a read error.
    const float* Frame(int64_t frame);
    int Channels() const { return channels_; }
    // Held while a mix reads from it.
    std::mutex& Mutex() { return mutex_; }

    static constexpr int BlockFrames = 4096;

private:
    AudioStreamReader() = default;
    void Fill(int64_t frame);

    void* file_ = nullptr;  // SNDFILE
    int channels_ = 1;
    int64_t frames_ = 0;
    int64_t blockStart_ = 0;
    int64_t blockFrames_ = 0;
    std::vector<float> block_;
    std::vector<float> silence_;
    std::mutex mutex_;
};

// A sound asset: decoded once (libsndfile: WAV, OGG Vorbis, FLAC and what
// else it reads) into float samples, or, for music, streamed from its file.
// Create through the static functions so that the asset registry owns it.
//
// Decoded clips are sound effects: at most MaxEffectSeconds long, checked
// from the header and again while decoding, so a small, highly compressed
// file cannot fill memory. Longer sounds are streamed.
class AudioClip : public Object {
public:
    static constexpr int MaxEffectSeconds = 30;
    // Also bounds the decoded size whatever the rate: 30 s of 96 kHz stereo (22 MiB).
    static constexpr int64_t MaxEffectSamples = int64_t(MaxEffectSeconds) * 96000 * 2;
    static constexpr int MaxStreamSeconds = 4 * 3600;

    // Silence of lengthSamples frames; channels 1..8, frequency 1..384000.
    AudioClip(std::string name, int lengthSamples, int channels, int frequency);
    AudioClip(std::string name, std::shared_ptr<const AudioClipData> data);

    static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);
    // Decodes a file; none (with a log line) when it cannot be read or decoded.
    static AudioClip* Load(const std::string& path);
    static AudioClip* LoadFromMemory(std::span<const uint8_t> bytes, std::string name);
    // Opens a file to be streamed as it plays: only the header is read now.
    // None (with a log line) when it cannot be opened or its length is unknown.
    static AudioClip* LoadStreamed(const std::string& path);
    // Decodes bytes without making an asset; `error` gets the reason on failure.
    static std::shared_ptr<const AudioClipData> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);

    // Seconds.
    float length() const;
    // Length in sample frames (one sample per channel).
    int samples() const { return int(data_->Frames()); }
    int channels() const { return data_->channels; }
    int frequency() const { return data_->frequency; }

    bool IsStreamed() const { return data_->IsStreamed(); }

    // Interleaved samples from frame offsetSamples on; as many as fit in `out`
    // or remain (read from the file for a streamed clip). False when the
    // offset is outside the clip.
    bool GetData(std::span<float> out, int offsetSamples) const;
    // Writes interleaved samples from frame offsetSamples on (clipped to the
    // clip's length). Sounds already playing keep the samples they started with.
    // False for a streamed clip: its samples are its file's.
    bool SetData(std::span<const float> data, int offsetSamples);

    std::shared_ptr<const AudioClipData> Data() const { return data_; }

private:
    std::shared_ptr<const AudioClipData> data_;
};

// Clips from the content directory: "audio/sfx/pop" finds pop.ogg, pop.wav or
// pop.flac (a name with its extension is used as it is). Cached and pinned
// like textures. Clips under "audio/music/" are streamed; all others are
// effects, decoded whole within the effect cap.
template <>
AudioClip* Resources::Load<AudioClip>(std::string_view path);

}  // namespace Platform
