#pragma once
#include <cstdint>
#include <memory>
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
struct AudioClipData {
    std::vector<float> samples;
    int channels = 1;
    int frequency = 44100;
    int64_t Frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// A sound asset: decoded once (libsndfile: WAV, OGG Vorbis, FLAC and what
// else it reads) into float samples. Create through the static functions so
// that the asset registry owns it.
class AudioClip : public Object {
public:
    // Silence of lengthSamples frames; channels 1..8, frequency 1..384000.
    AudioClip(std::string name, int lengthSamples, int channels, int frequency);
    AudioClip(std::string name, std::shared_ptr<const AudioClipData> data);

    static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);
    // Decodes a file; none (with a log line) when it cannot be read or decoded.
    static AudioClip* Load(const std::string& path);
    static AudioClip* LoadFromMemory(std::span<const uint8_t> bytes, std::string name);
    // Decodes bytes without making an asset; `error` gets the reason on failure.
    static std::shared_ptr<const AudioClipData> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);

    // Seconds.
    float length() const;
    // Length in sample frames (one sample per channel).
    int samples() const { return int(data_->Frames()); }
    int channels() const { return data_->channels; }
    int frequency() const { return data_->frequency; }

    // Interleaved samples from frame offsetSamples on; as many as fit in `out`
    // or remain. False when the offset is outside the clip.
    bool GetData(std::span<float> out, int offsetSamples) const;
    // Writes interleaved samples from frame offsetSamples on (clipped to the
    // clip's length). Sounds already playing keep the samples they started with.
    bool SetData(std::span<const float> data, int offsetSamples);

    std::shared_ptr<const AudioClipData> Data() const { return data_; }

private:
    std::shared_ptr<const AudioClipData> data_;
};

// Clips from the content directory: "audio/sfx/pop" finds pop.ogg, pop.wav or
// pop.flac (a name with its extension is used as it is). Cached and pinned
// like textures.
template <>
AudioClip* Resources::Load<AudioClip>(std::string_view path);

}  // namespace Platform
