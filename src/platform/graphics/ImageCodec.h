#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {

// A decoded picture in file order: row 0 is the TOP row, pixels are 8-bit RGBA,
// row-major without padding. Textures keep the opposite order (see Texture2D).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
};

// The largest side a decoded or encoded picture may have.
inline constexpr int MaxImageDimension = 16384;
// The most pixels a decode may allocate unless the caller asks for fewer.
inline constexpr uint64_t MaxImagePixels = uint64_t(MaxImageDimension) * MaxImageDimension;
// Built-in pictures (drawings, interface art) are far smaller; the cap keeps a
// small file that decodes to gigabytes out of start-up (64 MiB of RGBA).
inline constexpr uint64_t MaxContentPicturePixels = uint64_t(4096) * 4096;

// PNG or JPEG, told apart by the signature. Anything else, a truncated file,
// a header that promises more pixels than the data can hold, or a side over
// MaxImageDimension gives none and one log line, or, when `error` is given,
// the reason there instead (for callers that name the file in their own
// line). Never reads past `size`. A header with more than maxPixels pixels
// is refused before any pixel memory is allocated.
std::optional<Image> DecodeImage(const uint8_t* data, size_t size, std::string* error = nullptr,
                                 uint64_t maxPixels = MaxImagePixels);
inline std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                                        uint64_t maxPixels = MaxImagePixels) {
    return DecodeImage(bytes.data(), bytes.size(), error, maxPixels);
}

// Decodes a picture a few rows at a time, so that a large one can be spread
// over frames (the first call of Step does the header's work at once). PNGs
// decode row by row; JPEGs and interlaced PNGs decode whole in their first
// step. The same checks and caps as DecodeImage.
class ImageDecoder {
public:
    // None, with the reason in `error`, for data that is neither format or
    // whose header breaks a limit.
    static std::unique_ptr<ImageDecoder> Start(std::vector<uint8_t> bytes, std::string* error = nullptr,
                                               uint64_t maxPixels = MaxImagePixels);
    ~ImageDecoder();
    // Decodes until the picture is done or the deadline has passed (checked
    // every few rows); true once finished, successfully or not.
    bool Step(std::chrono::steady_clock::time_point deadline);
    bool Done() const;
    bool Failed() const;
    const std::string& Error() const;
    int RowsDecoded() const;
    // The picture, once done without an error (then the decoder is empty).
    std::optional<Image> Take();

private:
    ImageDecoder();
    struct State;
    std::unique_ptr<State> state_;
};

bool IsPng(const uint8_t* data, size_t size);
bool IsJpeg(const uint8_t* data, size_t size);

// Scanline filter of the PNG writer. Adaptive tries Sub, Up and Paeth per row
// and keeps the one with the smallest sum of signed bytes.
enum class PngFilter { None, Sub, Up, Paeth, Adaptive };

struct PngEncodeSettings {
    int compressionLevel = 6;  // libdeflate level, 0..12
    PngFilter filter = PngFilter::Paeth;
};

// 8-bit RGBA PNG, or RGB when every pixel is opaque. The defaults favour speed
// over the smallest file (see docs/storage.md). Empty on a malformed image.
std::vector<uint8_t> EncodePng(const Image& image);
std::vector<uint8_t> EncodePng(const Image& image, const PngEncodeSettings& settings);

// Baseline JPEG, 4:2:0; alpha is dropped. Quality is clamped to 1..100.
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality = 75);

}  // namespace Platform
