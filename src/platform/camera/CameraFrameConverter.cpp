#include "platform/camera/CameraFrameConverter.h"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace Platform {

static_assert(std::endian::native == std::endian::little, "pixels are composed as little-endian words");

namespace {

// BT.601 studio range: 16.16 fixed-point terms per sample value, looked up
// rather than multiplied, and a clamp table indexed by the 8-bit result plus
// an offset that covers every overshoot the terms can give.
struct YuvTables {
    int y[256], rv[256], gu[256], gv[256], bu[256];
    uint8_t clamp[1024];
    static constexpr int ClampOffset = 384;
    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            y[i] = 76309 * (i - 16) + 32768;  // 1.164, with rounding
            rv[i] = 104597 * (i - 128);       // 1.596
            gu[i] = 25675 * (i - 128);        // 0.392
            gv[i] = 53279 * (i - 128);        // 0.813
            bu[i] = 132201 * (i - 128);       // 2.017
        }
        for (int i = 0; i < 1024; ++i) clamp[i] = uint8_t(std::clamp(i - ClampOffset, 0, 255));
    }
};
const YuvTables& Tables() {
    static const YuvTables tables;
    return tables;
}

// Written as one 32-bit store (bytes r, g, b, a in memory order).
inline void YuvPixel(Color32* dst, const YuvTables& t, int yTerm, int rv, int guv, int bu) {
    const uint8_t* c = t.clamp + YuvTables::ClampOffset;
    const uint32_t v = uint32_t(c[(yTerm + rv) >> 16]) | uint32_t(c[(yTerm - guv) >> 16]) << 8 |
                       uint32_t(c[(yTerm + bu) >> 16]) << 16 | 0xFF000000u;
    *dst = std::bit_cast<Color32>(v);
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
        SetError(error, "YUYV row of " + std::to_string(stride) + " bytes is shorter than " + std::to_string(width) +
                            " pixels");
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
    const YuvTables& t = Tables();
    const int fullPairs = width / 2;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = data.data() + pitch * size_t(row);
        // File rows run top first; textures bottom first.
        Color32* dst = out.pixels.data() + size_t(height - 1 - row) * size_t(width);
        for (int p = 0; p < fullPairs; ++p) {
            const int u = src[1], v = src[3];
            const int rv = t.rv[v], guv = t.gu[u] + t.gv[v], bu = t.bu[u];
            YuvPixel(dst, t, t.y[src[0]], rv, guv, bu);
            YuvPixel(dst + 1, t, t.y[src[2]], rv, guv, bu);
            src += 4;
            dst += 2;
        }
        if (width & 1) {
            const int u = src[1], v = src[3];
            YuvPixel(dst, t, t.y[src[0]], t.rv[v], t.gu[u] + t.gv[v], t.bu[u]);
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
