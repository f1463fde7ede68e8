// libFuzzer target for the camera frame converters: a frame from a driver or a
// file is outside input. Every input must convert to a well-formed frame or be
// refused, without reading past it (run with AddressSanitizer). The first byte
// picks the converter; for YUYV the next five give width, height and stride.
// Build and run: see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/camera/CameraFrameConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Platform::CameraFrame frame;
    bool ok;
    if (data[0] & 1) {
        if (size < 6) return 0;
        const int width = data[1] | (data[2] & 0x0F) << 8;  // up to 4095
        const int height = data[3] | (data[4] & 0x0F) << 8;
        const int stride = data[5] == 0 ? 0 : width * 2 + (data[5] - 1) * 2 - 16;  // shorter and longer rows
        ok = Platform::ConvertYuyvToRgba({data + 6, size - 6}, width, height, stride, frame);
    } else {
        ok = Platform::DecodeMjpegToRgba({data + 1, size - 1}, frame);
    }
    if (!ok) {
        if (frame.width != 0 || !frame.pixels.empty()) std::abort();  // a refusal leaves the frame alone
        return 0;
    }
    if (frame.width < 1 || frame.height < 1 || frame.width > Platform::MaxCameraFrameDimension ||
        frame.height > Platform::MaxCameraFrameDimension ||
        frame.pixels.size() != size_t(frame.width) * size_t(frame.height))
        std::abort();
    for (const Platform::Color32& p : frame.pixels)
        if (p.a != 255) std::abort();
    return 0;
}
