#include "platform/camera/CameraFrameConverter.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

namespace Platform {

namespace {

// BT.601 studio range in 16.16 fixed point.
constexpr int kY = 76309;     // 1.164
constexpr int kRV = 104597;   // 1.596
constexpr int kGU = 25675;    // 0.392
constexpr int kGV = 53279;    // 0.813
constexpr int kBU = 132201;   // 2.017

inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline Color32 YuvPixel(int yTerm, int rv, int guv, int bu) {
    return Color32(Clamp8((yTerm + rv) >> 16), Clamp8((yTerm - guv) >> 16), Clamp8((yTerm + bu) >> 16), 255);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

bool ConvertYuyvToRgba(std::span<const uint8_t> data, int width, int height, int stride, CameraFrame& out,
                       std::string* error) {
    if (width < 1 || height < 1 || width > MaxCameraFrameDimension || height > MaxCameraFrameDimension) {
        SetError(error, "YUYV frame size out of range: " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    const size_t pairs = (size_t(width) + 1) / 2;
    const size_t rowBytes = pairs * 4;
    const size_t pitch = stride == 0 ? rowBytes : size_t(stride);
    if (stride < 0 || pitch < rowBytes) {
        SetError(error, "YUYV row of " + std::to_string(stride) + " bytes is shorter than " +
                            std::to_string(width) + " pixels");
        return false;
    }
    // The last row needs only its own pixels, not a whole stride.
    const size_t needed = pitch * size_t(height - 1) + rowBytes;
    if (data.size() < needed) {
        SetError(error, "YUYV frame of " + std::to_string(data.size()) + " bytes, " + std::to_string(needed) +
                            " needed for " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    const int fullPairs = width / 2;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = data.data() + pitch * size_t(row);
        // File rows run top first; textures bottom first.
        Color32* dst = out.pixels.data() + size_t(height - 1 - row) * size_t(width);
        for (int p = 0; p < fullPairs; ++p) {
            const int y0 = src[0] - 16, u = src[1] - 128, y1 = src[2] - 16, v = src[3] - 128;
            const int rv = kRV * v + 32768, guv = kGU * u + kGV * v - 32768, bu = kBU * u + 32768;
            dst[0] = YuvPixel(kY * y0, rv, guv, bu);
            dst[1] = YuvPixel(kY * y1, rv, guv, bu);
            src += 4;
            dst += 2;
        }
        if (width & 1) {
            const int y0 = src[0] - 16, u = src[1] - 128, v = src[3] - 128;
            dst[0] = YuvPixel(kY * y0, kRV * v + 32768, kGU * u + kGV * v - 32768, kBU * u + 32768);
        }
    }
    return true;
}

bool DecodeMjpegToRgba(std::span<const uint8_t> data, CameraFrame& out, std::string* error) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        SetError(error, "MJPEG frame without a JPEG start marker (" + std::to_string(data.size()) + " bytes)");
        return false;
    }
    struct Closer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    // One decompressor per thread: frames arrive on the main thread only, but a
    // converter must not share state with anything.
    thread_local std::unique_ptr<void, Closer> handle(tjInitDecompress());
    if (!handle) {
        SetError(error, "MJPEG decoder could not start");
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data.data(), (unsigned long)data.size(), &width, &height, &subsampling,
                            &colorspace) != 0) {
        SetError(error, std::string("MJPEG header: ") + tjGetErrorStr2(handle.get()));
        return false;
    }
    if (width < 1 || height < 1 || width > MaxCameraFrameDimension || height > MaxCameraFrameDimension) {
        SetError(error, "MJPEG frame size out of range: " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    // Decoded aside and swapped in, so a failure leaves `out` as it was and a
    // steady stream allocates nothing.
    thread_local std::vector<Color32> scratch;
    scratch.resize(size_t(width) * size_t(height));
    // Bottom-up gives texture row order directly. A warning (a truncated
    // frame) counts as an error: half a picture is not shown.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_FASTDCT | TJFLAG_STOPONWARNING;
    if (tjDecompress2(handle.get(), data.data(), (unsigned long)data.size(), reinterpret_cast<uint8_t*>(scratch.data()),
                      width, width * 4, height, TJPF_RGBA, flags) != 0) {
        SetError(error, std::string("MJPEG data: ") + tjGetErrorStr2(handle.get()));
        return false;
    }
    out.width = width;
    out.height = height;
    std::swap(out.pixels, scratch);
    return true;
}

}  // namespace Platform
