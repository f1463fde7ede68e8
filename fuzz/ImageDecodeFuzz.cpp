// libFuzzer target for the PNG and JPEG decoder: every input must come back
// as none or as a well-formed picture, without reading past the input (run
// with AddressSanitizer), and the decoder that works a few rows at a time must
// agree with the whole decode. Build and run: see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/graphics/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Platform::SetLogSink([](Platform::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto image = Platform::DecodeImage(data, size);
    std::optional<Platform::Image> stepped;
    if (auto decoder = Platform::ImageDecoder::Start(std::vector<uint8_t>(data, data + size))) {
        // A deadline in the past: the least work a step does, many steps.
        while (!decoder->Step(std::chrono::steady_clock::time_point{})) {
        }
        stepped = decoder->Take();
    }
    if (image.has_value() != stepped.has_value()) std::abort();
    if (image && (stepped->width != image->width || stepped->pixels != image->pixels)) std::abort();
    if (!image) return 0;
    if (image->width <= 0 || image->height <= 0 || image->width > Platform::MaxImageDimension ||
        image->height > Platform::MaxImageDimension ||
        image->pixels.size() != size_t(image->width) * size_t(image->height))
        std::abort();
    // Small pictures go round the encoder too: what decodes must re-encode and decode the same.
    if (image->pixels.size() <= 64 * 64) {
        auto again = Platform::DecodeImage(Platform::EncodePng(*image));
        if (!again || again->pixels != image->pixels) std::abort();
    }
    return 0;
}
