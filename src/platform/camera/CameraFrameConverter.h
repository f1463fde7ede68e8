#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {

// Camera frames are outside input: a driver or a file may hand over any bytes.
// The converters check sizes against the data before reading, never read past
// it, and refuse frames larger than this on either side.
inline constexpr int MaxCameraFrameDimension = 4096;

// A converted frame in texture row order (bottom row first), 8-bit RGBA, opaque.
struct CameraFrame {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
};

// Packed YUV 4:2:2 (Y0 U Y1 V per two pixels, top row first), BT.601 with
// studio range, as webcams send it. `stride` is the bytes per row (0: packed,
// 2 x width rounded up to whole pairs). An odd width uses the last pair's
// first pixel. False (and `out` unchanged) with the reason in `error` when the
// size is out of range or the data is shorter than stride x height.
bool ConvertYuyvToRgba(std::span<const uint8_t> data, int width, int height, int stride, CameraFrame& out,
                       std::string* error = nullptr);

// One motion-JPEG frame through libjpeg-turbo. Webcams often leave out the
// Huffman tables; the standard ones are then used. False (and `out` unchanged)
// with the reason in `error` for data that is not a whole JPEG or decodes to a
// side outside 1..MaxCameraFrameDimension.
bool DecodeMjpegToRgba(std::span<const uint8_t> data, CameraFrame& out, std::string* error = nullptr);

}  // namespace Platform
