/*
 * Turns PNG and JPEG bytes into RGBA pixels and back, using spng, turbojpeg and libdeflate. The
 * format is chosen by the first bytes, and header sizes are checked against limits before pixel
 * memory is allocated. OpenPng does this for both the one-step decoder and ImageDecoder, which is
 * started once, stepped until it reports true, and then emptied with Take. The PNG encoder filters
 * the rows itself, compresses them in one call and wraps the result in chunks. A failed decode
 * gives no image and a message; a failed encode gives an empty vector and a log line.
 */
#include "platform/graphics/ImageCodec.h"

#include <libdeflate.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/Log.h"

// GCC vectorises only at -O3 unless asked per function; clang does at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#define VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define VECTORIZE
#endif

namespace Platform {
namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A deflate stream expands at most 1032 times; a PNG whose header asks for
// more raw bytes than that cannot be whole, so it is refused before the
// pixel buffer is allocated. The slack covers headers and tiny images.
constexpr uint64_t MaxDeflateRatio = 1032;
constexpr uint64_t PngSlackBytes = 1 << 20;

// JPEG has no such hard bound (arithmetic coding and progressive end-of-band
// runs can be very dense), so take a ratio far beyond any real picture:
// ordinary JPEGs hold 2 to 200 pixels per byte.
constexpr uint64_t MaxJpegPixelsPerByte = 1024;
constexpr uint64_t JpegSlackPixels = 4u << 20;

std::string SpngError(int code) { return spng_strerror(code); }

// The bytes are widened before shifting, because a top byte of 0x80 or more shifted by 24 would
// overflow a signed int.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks the chunk lengths up to a whole IEND chunk. A decoder can finish the
// pixels of a file whose end is missing; such a file was cut and is refused,
// before any pixel memory is allocated.
bool PngChunksComplete(const uint8_t* data, size_t size) {
    // Starts after the 8-byte signature, so `size` must be at least 8; both paths that lead here
    // have tested IsPng first. Otherwise the unsigned `size - at` would wrap.
    size_t at = 8;
    while (size - at >= 12) {
        const uint32_t length = Be32(data + at);
        // A chunk takes 12 bytes (length, type and checksum) plus its data. Checking the length
        // against what is left keeps `at` from passing `size`. Example: an IHDR at 8 holds 13
        // bytes, so the next chunk starts at 8 + 12 + 13 = 33.
        if (length > 0x7FFFFFFFu || size - at - 12 < length) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);
    }
    return false;
}

std::string TooManyPixels(const char* format, uint64_t width, uint64_t height, uint64_t maxPixels) {
    return std::string(format) + ": refusing a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels (more than the " + std::to_string(maxPixels) + " pixels allowed here)";
}

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// A decoder for the file with its header checked against every limit; none
// (the reason in `error`) before any pixel memory is allocated.
SpngContext OpenPng(const uint8_t* data, size_t size, std::string& error, uint64_t maxPixels, spng_ihdr& ihdr) {
    SpngContext ctx(spng_ctx_new(0), &spng_ctx_free);
    // Returned by each failing check below, while `ctx` frees the decoder on the way out. It needs
    // the deleter spelled out because a unique_ptr with a function pointer as deleter has no
    // default constructor.
    SpngContext none(nullptr, &spng_ctx_free);
    if (!ctx) {
        error = "PNG: cannot create a decoder";
        return none;
    }
    spng_set_image_limits(ctx.get(), MaxImageDimension, MaxImageDimension);
    // Ancillary chunks (text, ICC profiles) are never needed; keep them small.
    spng_set_chunk_limits(ctx.get(), 64u << 20, 8u << 20);
    // A wrong checksum in a critical chunk fails the file; an ancillary chunk with one is merely
    // dropped.
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
    int err = spng_set_png_buffer(ctx.get(), data, size);
    if (!err) err = spng_get_ihdr(ctx.get(), &ihdr);
    // When spng itself refuses the size, the message takes the numbers straight from the file:
    // width is at byte 16 (8 signature, 4 length, 4 type) and height at 20.
    if (err == SPNG_EUSER_WIDTH || err == SPNG_EUSER_HEIGHT) {
        error = "PNG: refusing a picture of " + std::to_string(Be32(data + 16)) + " x " +
                std::to_string(Be32(data + 20)) + " pixels (more than " + std::to_string(MaxImageDimension) +
                " on a side)";
        return none;
    }
    if (err) {
        error = "PNG: cannot read the header: " + SpngError(err);
        return none;
    }
    if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > MaxImageDimension || ihdr.height > MaxImageDimension) {
        error = "PNG: refusing a picture of " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) +
                " pixels";
        return none;
    }
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    if (uint64_t(ihdr.width) * ihdr.height > maxPixels) {
        error = TooManyPixels("PNG", ihdr.width, ihdr.height, maxPixels);
        return none;
    }
    if (!PngChunksComplete(data, size)) {
        error = "PNG: the file is cut short (no complete IEND chunk in " + std::to_string(size) + " bytes)";
        return none;
    }
    int channels = 1;
    switch (ihdr.color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR:
            channels = 3;
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            channels = 2;
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            channels = 4;
            break;
        // Greyscale and palette images store one sample per pixel.
        default:
            channels = 1;
            break;
    }
    // Bits are rounded up to whole bytes, plus one filter byte per row. Ten pixels at 1 bit give
    // (10 + 7) / 8 = 2, plus 1, so 3 bytes; 100 RGB pixels at 8 bits give 301.
    const uint64_t rowBytes = (uint64_t(ihdr.width) * channels * ihdr.bit_depth + 7) / 8 + 1;
    const uint64_t rawBytes = rowBytes * ihdr.height;
    // For a file of 100 bytes the limit is 100 * 1032 + 1048576 = 1151776 raw bytes.
    if (rawBytes > uint64_t(size) * MaxDeflateRatio + PngSlackBytes) {
        error = "PNG: header promises " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) +
                " pixels, more than " + std::to_string(size) + " bytes can hold";
        return none;
    }
    size_t outSize = 0;
    err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &outSize);
    // The callers size their buffers as width * height * 4, so a decoder that expects another size
    // must not get through.
    if (err || outSize != size_t(ihdr.width) * ihdr.height * 4) {
        error = "PNG: unsupported format: " + SpngError(err);
        return none;
    }
    return ctx;
}

std::optional<Image> DecodePng(const uint8_t* data, size_t size, std::string& error, uint64_t maxPixels) {
    spng_ihdr ihdr{};
    SpngContext ctx = OpenPng(data, size, error, maxPixels, ihdr);
    if (!ctx) return std::nullopt;
    const size_t outSize = size_t(ihdr.width) * ihdr.height * 4;
    int err = 0;
    Image image;
    image.width = int(ihdr.width);
    image.height = int(ihdr.height);
    image.pixels.resize(size_t(ihdr.width) * ihdr.height);
    // Writes straight into the pixel vector, which already has its full size. The TRNS flag turns
    // a transparency chunk into alpha values.
    err = spng_decode_image(ctx.get(), image.pixels.data(), outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) {
        error = "PNG: cannot decode: " + SpngError(err);
        return std::nullopt;
    }
    return image;
}

// Owns one turbojpeg handle for a scope, so early returns need no cleanup. Copying is disabled
// because two owners would destroy the same handle twice. Creation can fail, so users must test
// `handle` before using it.
struct TurboHandle {
    tjhandle handle;
    explicit TurboHandle(bool compress) : handle(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TurboHandle() {
        if (handle) tjDestroy(handle);
    }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
};

std::optional<Image> DecodeJpeg(const uint8_t* data, size_t size, std::string& error, uint64_t maxPixels) {
    TurboHandle tj(false);
    if (!tj.handle) {
        error = "JPEG: cannot create a decoder";
        return std::nullopt;
    }
    // turbojpeg takes the size as unsigned long, which has only 32 bits on some platforms; a
    // larger size would be cut by the casts below.
    if (size > 0xFFFFFFFFu) {
        error = "JPEG: file too large";
        return std::nullopt;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Reads the header only, so the limits below apply before any pixels are allocated.
    if (tjDecompressHeader3(tj.handle, data, (unsigned long)size, &width, &height, &subsampling, &colorspace) != 0) {
        error = std::string("JPEG: cannot read the header: ") + tjGetErrorStr2(tj.handle);
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > MaxImageDimension || height > MaxImageDimension) {
        error = "JPEG: refusing a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return std::nullopt;
    }
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > maxPixels) {
        error = TooManyPixels("JPEG", uint64_t(width), uint64_t(height), maxPixels);
        return std::nullopt;
    }
    // A 100-byte file may claim at most 100 * 1024 + 4194304 = 4296704 pixels.
    if (pixels > uint64_t(size) * MaxJpegPixelsPerByte + JpegSlackPixels) {
        error = "JPEG: header promises " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than " + std::to_string(size) + " bytes can hold";
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(pixels);
    // Warnings (such as a premature end of data) count as failures: a cut
    // file would otherwise come back half grey.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_NOREALLOC;
    // A pitch of width * 4 leaves no gap between rows, as Image expects. The scan limit makes
    // progressive files with an extreme number of scans fail instead of taking very long.
    if (tjDecompress2(tj.handle, data, (unsigned long)size, reinterpret_cast<unsigned char*>(image.pixels.data()),
                      width, width * 4, height, TJPF_RGBA, flags) != 0) {
        error = std::string("JPEG: cannot decode: ") + tjGetErrorStr2(tj.handle);
        return std::nullopt;
    }
    return image;
}

// The encoders read raw rows from the vector, so its length must be exactly width * height. The
// sign checks come first because a negative size cast to size_t would become huge.
bool IsWellFormed(const Image& image, const char* what) {
    if (image.width <= 0 || image.height <= 0 || image.width > MaxImageDimension || image.height > MaxImageDimension ||
        image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        LogError(std::string(what) + ": cannot encode a malformed image of " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " with " + std::to_string(image.pixels.size()) + " pixels");
        return false;
    }
    return true;
}

// ---- PNG writer -----------------------------------------------------------

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
    PutU32(out, uint32_t(length));
    // An index, not a pointer, because the inserts below may move the vector's memory.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    // IEND has no data and passes a null pointer, so the insert is skipped for it.
    if (length) out.insert(out.end(), data, data + length);
    // The checksum covers the type and the data but not the length field, hence length + 4 bytes
    // from the type on.
    PutU32(out, libdeflate_crc32(0, out.data() + typeAt, length + 4));
}

// Each filter reads the unfiltered row and its predecessor only, so the loops
// carry no dependency and vectorise.
VECTORIZE void FilterSub(const uint8_t* __restrict row, size_t n, int bpp, uint8_t* __restrict out) {
    // The first pixel has no left neighbour, so its bytes are stored unchanged. `n` must be at
    // least `bpp`, which holds for rows of one pixel or more.
    for (int i = 0; i < bpp; ++i) out[i] = row[i];
    // Differences wrap modulo 256, and a reader undoes this by adding modulo 256: 10 after 20 is
    // stored as 246.
    for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(row[i] - row[i - bpp]);
}

VECTORIZE void FilterUp(const uint8_t* __restrict row, const uint8_t* __restrict prior, size_t n,
                        uint8_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(row[i] - prior[i]);
}

// Branch-free Paeth predictor in 16-bit lanes, so that it vectorises (it took
// a third of the encode time otherwise).
VECTORIZE void FilterPaeth(const uint8_t* __restrict row, const uint8_t* __restrict prior, size_t n, int bpp,
                           uint8_t* __restrict out) {
    // For the first pixel, left and upper-left count as 0, which makes the predictor choose the
    // byte above.
    for (int i = 0; i < bpp; ++i) out[i] = uint8_t(row[i] - prior[i]);
    const uint8_t* left = row;
    const uint8_t* upLeft = prior;
    // Row, prior and out move one pixel ahead while `left` and `upLeft` stay at the row starts, so
    // the same index i reaches the current byte and its neighbours.
    row += bpp, prior += bpp, out += bpp, n -= bpp;
    for (size_t i = 0; i < n; ++i) {
        const int16_t a = left[i], b = prior[i], c = upLeft[i];
        // Distances of a, b and c from the estimate a + b - c, simplified so that it is not
        // computed itself. With a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is chosen. The
        // largest value, 510, fits in 16 bits.
        const int16_t pa = int16_t(std::abs(b - c));
        const int16_t pb = int16_t(std::abs(a - c));
        const int16_t pc = int16_t(std::abs(a + b - 2 * c));
        // Ties must go to a, then b, then c, as the PNG format demands; with < in place of <=
        // readers would rebuild other pixels.
        const int16_t ab = pa <= pb ? a : b;
        const int16_t pab = pa <= pb ? pa : pb;
        out[i] = uint8_t(row[i] - (pab <= pc ? ab : c));
    }
}

// Sum of the filtered bytes read as signed values: the classic estimate of
// how well a row will compress.
VECTORIZE uint64_t SignedSum(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // Small negative differences count as small: 246 reads as -10 and adds 10.
        const int v = int8_t(bytes[i]);
        sum += unsigned(v < 0 ? -v : v);
    }
    return sum;
}

// Joins the alpha values of a block with AND, which stays 255 only if all of them are 255. There
// is no exit inside a block, so that the inner loop vectorises; the test between blocks still
// stops early on an image with transparency.
VECTORIZE bool AllOpaque(const Color32* pixels, size_t n) {
    constexpr size_t Block = 4096;
    for (size_t at = 0; at < n; at += Block) {
        uint8_t all = 255;
        for (size_t i = at, end = std::min(n, at + Block); i < end; ++i) all &= pixels[i].a;
        if (all != 255) return false;
    }
    return true;
}

// Alpha is dropped here, so the encoder calls this only after AllOpaque has returned true.
VECTORIZE void PackRgb(const uint8_t* __restrict rgba, size_t width, uint8_t* __restrict rgb) {
    for (size_t x = 0; x < width; ++x) {
        rgb[x * 3 + 0] = rgba[x * 4 + 0];
        rgb[x * 3 + 1] = rgba[x * 4 + 1];
        rgb[x * 3 + 2] = rgba[x * 4 + 2];
    }
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) {
    return data && size >= sizeof(PngSignature) && std::memcmp(data, PngSignature, sizeof(PngSignature)) == 0;
}

// Tests the start-of-image marker and the first byte of the marker that must follow it.
bool IsJpeg(const uint8_t* data, size_t size) {
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<Image> DecodeImage(const uint8_t* data, size_t size, std::string* error, uint64_t maxPixels) {
    std::string message;
    std::optional<Image> image;
    if (!data || size == 0)
        message = "Image: no data to decode";
    else if (IsPng(data, size))
        image = DecodePng(data, size, message, maxPixels);
    else if (IsJpeg(data, size))
        image = DecodeJpeg(data, size, message, maxPixels);
    else
        message = "Image: neither PNG nor JPEG (" + std::to_string(size) + " bytes)";
    // The message goes to the caller's string if there is one and to the log otherwise. On success
    // the string is left as it was.
    if (!image) {
        if (error)
            *error = message;
        else
            LogWarning(message);
    }
    return image;
}

std::vector<uint8_t> EncodePng(const Image& image) { return EncodePng(image, PngEncodeSettings{}); }

std::vector<uint8_t> EncodePng(const Image& image, const PngEncodeSettings& settings) {
    if (!IsWellFormed(image, "PNG")) return {};
    const size_t width = size_t(image.width), height = size_t(image.height);
    const Color32* pixels = image.pixels.data();

    // Opaque images are stored as RGB, which saves a quarter of the raw bytes; a single pixel with
    // alpha below 255 makes the whole file RGBA.
    const bool opaque = AllOpaque(pixels, image.pixels.size());
    const int bpp = opaque ? 3 : 4;
    const size_t stride = width * bpp;

    // The filtered scanlines (one filter byte + stride each) for one deflate call.
    const size_t filteredSize = height * (stride + 1);
    // Left uninitialised because the loop below writes each filter byte and each row in full.
    auto filtered = std::make_unique_for_overwrite<uint8_t[]>(filteredSize);
    std::vector<uint8_t> rowA(stride), rowB(stride, 0);  // packed current and prior rows (prior starts as zeros)
    // Room for three candidate rows (Sub, Up, Paeth), needed only when the filter is chosen per
    // row.
    std::vector<uint8_t> trial(settings.filter == PngFilter::Adaptive ? stride * 3 : 0);
    uint8_t* cur = rowA.data();
    uint8_t* prior = rowB.data();
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(pixels + y * width);
        if (opaque) {
            PackRgb(src, width, cur);
        } else {
            std::memcpy(cur, src, stride);
        }
        uint8_t* out = filtered.get() + y * (stride + 1);
        PngFilter filter = settings.filter;
        if (filter == PngFilter::Adaptive) {
            // Try the three filters that matter for pictures and keep the one
            // whose output looks smallest; the first row has no prior row.
            uint8_t* sub = trial.data();
            uint8_t* up = sub + stride;
            uint8_t* paeth = up + stride;
            FilterSub(cur, stride, bpp, sub);
            uint64_t best = SignedSum(sub, stride);
            const uint8_t* chosen = sub;
            // These are the PNG format's filter numbers: 1 Sub, 2 Up, 4 Paeth. They must match the
            // row chosen, or a reader would undo the wrong filter.
            uint8_t type = 1;
            // Above the first row everything counts as zero, so Up would leave the row unfiltered
            // and Paeth would equal Sub; trying them gains little.
            if (y > 0) {
                FilterUp(cur, prior, stride, up);
                const uint64_t upSum = SignedSum(up, stride);
                // The strict comparison keeps the earlier filter on a tie: Sub before Up, Up
                // before Paeth.
                if (upSum < best) best = upSum, chosen = up, type = 2;
                FilterPaeth(cur, prior, stride, bpp, paeth);
                const uint64_t paethSum = SignedSum(paeth, stride);
                if (paethSum < best) best = paethSum, chosen = paeth, type = 4;
            }
            out[0] = type;
            std::memcpy(out + 1, chosen, stride);
        } else {
            // A fixed Up or Paeth setting is replaced by Sub for the first row only; None is
            // respected.
            if (y == 0 && filter != PngFilter::None) filter = PngFilter::Sub;
            switch (filter) {
                case PngFilter::None:
                    out[0] = 0;
                    std::memcpy(out + 1, cur, stride);
                    break;
                case PngFilter::Sub:
                    out[0] = 1;
                    FilterSub(cur, stride, bpp, out + 1);
                    break;
                case PngFilter::Up:
                    out[0] = 2;
                    FilterUp(cur, prior, stride, out + 1);
                    break;
                default:
                    out[0] = 4;
                    FilterPaeth(cur, prior, stride, bpp, out + 1);
                    break;
            }
        }
        // The unfiltered row just packed becomes the prior of the next one without a copy, and the
        // older buffer is overwritten.
        std::swap(cur, prior);
    }

    // libdeflate accepts levels 0 to 12 here and returns no compressor for others, so the setting
    // is clamped.
    const int level = std::clamp(settings.compressionLevel, 0, 12);
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor) {
        LogError("PNG: cannot create a compressor");
        return {};
    }
    // The buffer has the worst-case size, so a result of 0, which means the output did not fit, is
    // not expected and is treated as a failure.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    auto zlib = std::make_unique_for_overwrite<uint8_t[]>(bound);
    const size_t zlibSize = libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, zlib.get(), bound);
    if (zlibSize == 0) {
        LogError("PNG: compression failed");
        return {};
    }
    // Frees the raw rows before the file is put together, so that the two large buffers do not add
    // to the peak.
    filtered.reset();

    std::vector<uint8_t> png;
    constexpr size_t IdatChunk = 1u << 20;  // readers with chunk limits expect moderate IDATs
    // Each chunk costs 12 bytes beyond its data. The division counts the full IDATs, and the 64
    // cover the rest: signature 8, IHDR 25, a last partial IDAT 12 and IEND 12, in all 57.
    png.reserve(zlibSize + zlibSize / IdatChunk * 12 + 64);
    png.insert(png.end(), PngSignature, PngSignature + 8);
    uint8_t ihdr[13];
    for (int i = 0; i < 4; ++i) {
        // Both sizes are stored with the high byte first: a width of 300 becomes 0, 0, 1, 44.
        ihdr[i] = uint8_t(width >> (24 - 8 * i));
        ihdr[4 + i] = uint8_t(height >> (24 - 8 * i));
    }
    ihdr[8] = 8;               // bit depth
    ihdr[9] = opaque ? 2 : 6;  // truecolour, with alpha when needed
    // Compression method, filter method and interlacing, where 0 means the standard methods and no
    // interlacing.
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    PutChunk(png, "IHDR", ihdr, sizeof ihdr);
    // Cuts the one zlib stream anywhere, as readers join the IDATs again. 2.5 MiB become chunks of
    // 1, 1 and 0.5 MiB.
    for (size_t at = 0; at < zlibSize; at += IdatChunk)
        PutChunk(png, "IDAT", zlib.get() + at, std::min(IdatChunk, zlibSize - at));
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
    if (!IsWellFormed(image, "JPEG")) return {};
    TurboHandle tj(true);
    if (!tj.handle) {
        LogError("JPEG: cannot create an encoder");
        return {};
    }
    // A null buffer tells turbojpeg to allocate the output itself; it then has to be released with
    // tjFree, not with free or delete.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // JPEG has no alpha, so that channel is lost. Colour is stored at half resolution in both
    // directions (4:2:0), and the quality is clamped to the accepted 1 to 100.
    const int rc = tjCompress2(tj.handle, reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width,
                               image.width * 4, image.height, TJPF_RGBA, &buffer, &length, TJSAMP_420,
                               std::clamp(quality, 1, 100), 0);
    std::vector<uint8_t> out;
    if (rc == 0)
        out.assign(buffer, buffer + length);
    else
        LogError(std::string("JPEG: cannot encode: ") + tjGetErrorStr2(tj.handle));
    // Runs after success and failure alike, once the bytes have been copied out; tjFree accepts
    // null.
    tjFree(buffer);
    return out;
}

// ---- decoding a few rows at a time -------------------------------------------------

struct ImageDecoder::State {
    // The PNG decoder reads from this memory without copying it, so it must stay unchanged while
    // `ctx` lives. Being declared before `ctx`, it is also destroyed after it.
    std::vector<uint8_t> bytes;
    uint64_t maxPixels = MaxImagePixels;
    SpngContext ctx{nullptr, &spng_ctx_free};
    Image image;
    // Number of rows decoded so far, and so the index of the next one.
    int row = 0;
    bool whole = false;  // JPEG or interlaced PNG: decoded in one step
    bool finished = false;
    // Empty means no failure; Failed and Take rely on that.
    std::string error;
};

ImageDecoder::ImageDecoder() : state_(std::make_unique<State>()) {}
ImageDecoder::~ImageDecoder() = default;

std::unique_ptr<ImageDecoder> ImageDecoder::Start(std::vector<uint8_t> bytes, std::string* error, uint64_t maxPixels) {
    std::unique_ptr<ImageDecoder> decoder(new ImageDecoder());
    State& s = *decoder->state_;
    // The bytes must be in their final place before OpenPng, which hands their address to the
    // decoder.
    s.bytes = std::move(bytes);
    s.maxPixels = maxPixels;
    std::string why;
    if (s.bytes.empty()) {
        why = "Image: no data to decode";
    } else if (IsPng(s.bytes.data(), s.bytes.size())) {
        spng_ihdr ihdr{};
        s.ctx = OpenPng(s.bytes.data(), s.bytes.size(), why, maxPixels, ihdr);
        // Interlaced files deliver their rows in several passes rather than once from top to
        // bottom, so they cannot be taken row by row. The decoder has done its part by checking
        // the header and is dropped; Step will open the file again.
        if (s.ctx && ihdr.interlace_method != SPNG_INTERLACE_NONE) {
            s.ctx.reset();
            s.whole = true;
        } else if (s.ctx) {
            // With no output buffer and the progressive flag, this call only prepares the decoder
            // for spng_decode_row.
            const int err =
                spng_decode_image(s.ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
            if (err) {
                why = "PNG: cannot decode: " + SpngError(err);
                s.ctx.reset();
            } else {
                s.image.width = int(ihdr.width);
                s.image.height = int(ihdr.height);
                // Reserved, not filled: the memory is touched row by row as
                // it is decoded, so that no step pays for all of it.
                s.image.pixels.reserve(size_t(ihdr.width) * ihdr.height);
            }
        }
    } else if (IsJpeg(s.bytes.data(), s.bytes.size())) {
        // Nothing but the first bytes has been checked at this point, so a damaged JPEG gets
        // through Start and fails in Step.
        s.whole = true;
    } else {
        why = "Image: neither PNG nor JPEG (" + std::to_string(s.bytes.size()) + " bytes)";
    }
    // Success leaves either a decoder or the `whole` flag set; with neither, `why` holds the
    // reason. Unlike DecodeImage, this does not log when the caller gave no string.
    if (!s.ctx && !s.whole) {
        if (error) *error = why;
        return nullptr;
    }
    return decoder;
}

// Returns true once there is nothing left to do, which includes failure, so the caller has to ask
// Failed or Take afterwards. The deadline is tested after a batch of rows, so each call makes
// progress even if the time is already up.
bool ImageDecoder::Step(std::chrono::steady_clock::time_point deadline) {
    State& s = *state_;
    if (s.finished) return true;
    if (s.whole) {
        // Runs to the end whatever the deadline. The message lands in the state's `error` rather
        // than in the log.
        auto image = DecodeImage(s.bytes.data(), s.bytes.size(), &s.error, s.maxPixels);
        if (image) s.image = std::move(*image);
        s.finished = true;
        return true;
    }
    const size_t rowBytes = size_t(s.image.width) * 4;
    // The clock is read every few rows: a row of a large picture costs microseconds.
    constexpr int RowsPerCheck = 8;
    while (s.row < s.image.height) {
        for (int n = 0; n < RowsPerCheck && s.row < s.image.height; ++n) {
            // Adds one row within the capacity reserved in Start, so the pixels decoded before it
            // are not moved.
            s.image.pixels.resize(size_t(s.row + 1) * s.image.width);
            const int err =
                spng_decode_row(s.ctx.get(), s.image.pixels.data() + size_t(s.row) * s.image.width, rowBytes);
            ++s.row;
            // spng reports the last row with this code, so it is a success. Setting `row` to the
            // height ends both loops.
            if (err == SPNG_EOI) {
                s.row = s.image.height;
                s.image.pixels.resize(size_t(s.image.width) * s.image.height);
            } else if (err) {
                s.error = "PNG: cannot decode: " + SpngError(err);
                s.finished = true;
                s.ctx.reset();
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (s.row < s.image.height) return false;
    s.finished = true;
    // The decoder goes before the bytes it reads from; the order of these two lines matters.
    s.ctx.reset();
    s.bytes = {};
    return true;
}

bool ImageDecoder::Done() const { return state_->finished; }
bool ImageDecoder::Failed() const { return state_->finished && !state_->error.empty(); }
const std::string& ImageDecoder::Error() const { return state_->error; }
// Images decoded in one step have no partial progress, so they count 0 rows until they are
// finished.
int ImageDecoder::RowsDecoded() const {
    return state_->whole ? (state_->finished ? state_->image.height : 0) : state_->row;
}

// Moves the pixels out, so call it once; a second call would still return an image, but without
// its pixels. Before the end or after a failure it returns nothing.
std::optional<Image> ImageDecoder::Take() {
    if (!state_->finished || !state_->error.empty()) return std::nullopt;
    return std::move(state_->image);
}

}  // namespace Platform
