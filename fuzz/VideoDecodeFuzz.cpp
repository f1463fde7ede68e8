// libFuzzer target for the video demux and decode path: arbitrary bytes go in
// from memory (through the same custom reader the player uses for files), and
// every input must end as a refusal, an end or a decode error, with every
// frame inside the limits and the sound track inside its duration. Run with
// AddressSanitizer; build and run: see docs/video.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/video/VideoDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small limits keep each input quick; the checks are the same at any size.
    Platform::VideoLimits limits;
    limits.maxFileBytes = 1 << 20;
    limits.maxWidth = 640;
    limits.maxHeight = 480;
    limits.maxDurationSeconds = 20;
    limits.maxFrames = 200;
    if (int64_t(size) > limits.maxFileBytes) return 0;

    auto input = Platform::VideoInput::FromMemory({data, size});
    Platform::VideoDecoder decoder;
    decoder.SetThreadCount(1);
    if (decoder.Open(input, limits)) {
        std::vector<Platform::Color32> pixels;
        double t = 0;
        double last = -1;
        for (int step = 0; step < 400; ++step) {
            const int w = decoder.Width(), h = decoder.Height();
            if (w < 1 || h < 1 || w > limits.maxWidth || h > limits.maxHeight) std::abort();
            if (decoder.TakeNewFrame()) {
                pixels.resize(size_t(w) * size_t(h));
                decoder.ConvertTo(pixels);
            }
            if (decoder.FrameTime() < last || decoder.FrameTime() > limits.maxDurationSeconds) std::abort();
            last = decoder.FrameTime();
            const auto status = decoder.Advance(t);
            if (status != Platform::VideoDecoder::Status::Ok) break;
            t += 0.05;
        }
        // Going back to the start must work or fail cleanly, never crash.
        if (decoder.Rewind()) decoder.Advance(0.2);
    }

    std::string error;
    auto sound = Platform::DecodeSoundTrack(*input, limits, 48000, 2, &error);
    if (sound) {
        if (sound->channels != 2 || sound->frequency != 48000) std::abort();
        if (double(sound->Frames()) > (limits.maxDurationSeconds + 1) * 48000) std::abort();
    }
    return 0;
}
