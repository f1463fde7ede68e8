#pragma once
// Writes small sound files with libsndfile, so decoding is tested against
// files made by an independent encoder.
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace TestSupport {

// Interleaved frames of a sine per channel (channel c at freq * (c + 1)).
inline std::vector<float> SineFrames(int frames, int channels, int rate, float freq, float amplitude) {
    std::vector<float> out(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i) * channels + c] = amplitude * std::sin(2.0f * 3.14159265f * freq * (c + 1) * i / rate);
    return out;
}

// False when libsndfile refuses the format.
inline bool WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<float>& samples) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

}  // namespace TestSupport
