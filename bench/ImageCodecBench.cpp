// PNG encode and decode of 2048 x 2048 pictures, against libpng at its default
// settings and with Paeth on every row (our writer's filter) in the same run.
// Counters: MB/s of raw RGBA pixels and the size of the encoded file.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/ImageCodec.h"

using Platform::Color32;
using Platform::Image;

namespace {

// Measures how fast two synthetic pictures are encoded to PNG and JPEG and decoded from PNG, with
// libpng timed on the same pixels as a yardstick. The first argument of every benchmark picks the
// picture: 0 is the line art, anything else the photo-like one. Each picture is made on first use
// and then shared, and the benchmarks fetch it before their timed loop, so making it is not
// measured. The two decode benchmarks both read bytes from our own encoder, so they differ only in
// the decoder. Each benchmark ends in Report, which turns the output size and the run time into
// counters.
constexpr int Side = 2048;

// White page with dark closed outlines (circles, boxes, rings), as a drawing's
// line art looks.
Image MakeLineArt() {
    Image image{Side, Side, std::vector<Color32>(size_t(Side) * Side, Color32{255, 255, 255, 255})};
    // The fixed seed draws the same shapes in every run, which keeps times and file sizes
    // comparable.
    std::mt19937 rng(7);
    // Shapes may reach past the border, so points outside are dropped here: a circle with cx 10
    // and r 40 starts its scan at x = -33.
    auto ink = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < Side && y < Side) image.pixels[size_t(y) * Side + x] = Color32{28, 24, 30, 255};
    };
    for (int s = 0; s < 60; ++s) {
        // Centres lie anywhere in the picture and radii run from 40 to 299.
        const int cx = int(rng() % Side), cy = int(rng() % Side), r = 40 + int(rng() % 260);
        if (s % 2 == 0) {
            for (int y = cy - r - 3; y <= cy + r + 3; ++y)
                for (int x = cx - r - 3; x <= cx + r + 3; ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    // Keeps pixels within 1.6 of the radius, a stroke about 3 pixels wide: with r
                    // = 40, distances 39, 40 and 41 are inked along an axis. The scan's margin of
                    // 3 leaves room for the outer half.
                    if (std::fabs(d - r) < 1.6) ink(x, y);
                }
        } else {
            // Three passes, one pixel apart, give the box sides the same 3-pixel width as the
            // circles.
            for (int t = -1; t <= 1; ++t)
                for (int i = -r; i <= r; ++i) {
                    ink(cx + i, cy - r + t), ink(cx + i, cy + r + t);
                    ink(cx - r + t, cy + i), ink(cx + r + t, cy + i);
                }
        }
    }
    return image;
}

// Smooth colour gradients with sensor-like noise.
Image MakePhotoLike() {
    Image image{Side, Side, std::vector<Color32>(size_t(Side) * Side)};
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const float u = float(x) / Side, v = float(y) / Side;
            // Every channel gets its own noise. The clamp must come before the cast, since
            // converting an out-of-range float to uint8_t is undefined: green falls to about 10
            // where the cosine is -1, and strong noise can push that below 0.
            auto q = [&](float f) { return uint8_t(std::clamp(f + noise(rng), 0.0f, 255.0f)); };
            image.pixels[size_t(y) * Side + x] =
                Color32{q(120 + 100 * std::sin(u * 5 + v * 2)), q(90 + 80 * std::cos(v * 4)), q(60 + 150 * u * v), 255};
        }
    return image;
}

const Image& LineArt() {
    static const Image image = MakeLineArt();
    return image;
}
const Image& PhotoLike() {
    static const Image image = MakePhotoLike();
    return image;
}
const Image& Picture(int which) { return which == 0 ? LineArt() : PhotoLike(); }

// Stops at the first pixel that is not opaque. Both pictures here are fully opaque, so all
// 4,194,304 pixels are read, and LibpngEncode does this inside the timed loop.
bool Opaque(const Image& image) {
    for (const Color32& c : image.pixels)
        if (c.a != 255) return false;
    return true;
}

// libpng with default compression and filters, given the same pixel format our
// writer picks (RGB for opaque pictures) so that only the coding differs.
// With `paethOnly`, libpng uses the Paeth filter on every row, as ours does,
// instead of trying each filter per row, at the same level 6 (zlib's).
std::vector<uint8_t> LibpngEncode(const Image& image, bool paethOnly = false) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so it has to be set before the writing
    // calls below. After an error the result is an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // libpng delivers the file in pieces; the pointer registered above leads back to the
            // output vector, where they are appended in order.
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    const bool opaque = Opaque(image);
    png_set_IHDR(png, info, image.width, image.height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (paethOnly) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_set_compression_level(png, 6);
    }
    png_write_info(png, info);
    // Rows in memory stay 8192 bytes long while the RGB file takes 6144 of each.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // strip alpha from the RGBA rows
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image.pixels.data() + size_t(y) * image.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool LibpngDecode(const std::vector<uint8_t>& bytes, std::vector<Color32>& pixels) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    // The simplified libpng API needs a zeroed struct with its version set before reading begins.
    // Reading the header fills in width and height, which size the buffer; the format is set in
    // between so that the output matches Color32's four bytes.
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
    img.format = PNG_FORMAT_RGBA;
    pixels.resize(size_t(img.width) * img.height);
    const bool ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr);
    png_image_free(&img);
    return ok;
}

void Report(benchmark::State& state, size_t outputBytes) {
    const double raw = double(Side) * Side * 4;
    // The rate counter multiplies by the iterations and divides by the elapsed time: 16.78 MB a
    // picture, 100 times in 2 s, gives about 839 MB/s.
    state.counters["MB/s"] = benchmark::Counter(raw / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["size_KB"] = double(outputBytes) / 1024.0;
    state.SetLabel(state.range(0) == 0 ? "line-art" : "photo-like");
}

void BM_EncodePng_Ours(benchmark::State& state) {
    const Image& image = Picture(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto png = Platform::EncodePng(image);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    Report(state, size);
}

// The other writer settings, to show why the defaults were chosen.
void BM_EncodePng_Setting(benchmark::State& state) {
    const Image& image = Picture(int(state.range(0)));
    Platform::PngEncodeSettings settings{int(state.range(2)), Platform::PngFilter(state.range(1))};
    size_t size = 0;
    for (auto _ : state) {
        auto png = Platform::EncodePng(image, settings);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    Report(state, size);
    static const char* names[] = {"none", "sub", "up", "paeth", "adaptive"};
    // Replaces the label set by Report, so it must come after that call. The filter argument
    // indexes the names and has to stay below 5.
    state.SetLabel(std::string(state.range(0) == 0 ? "line-art" : "photo-like") + " " + names[state.range(1)] +
                   " level " + std::to_string(state.range(2)));
}

void BM_EncodePng_Libpng(benchmark::State& state) {
    const Image& image = Picture(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto png = LibpngEncode(image);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    Report(state, size);
}

void BM_EncodePng_LibpngPaeth(benchmark::State& state) {
    const Image& image = Picture(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto png = LibpngEncode(image, true);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    Report(state, size);
}

void BM_DecodePng_Ours(benchmark::State& state) {
    const auto png = Platform::EncodePng(Picture(int(state.range(0))));
    for (auto _ : state) {
        auto image = Platform::DecodeImage(png);
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->pixels.data());
    }
    Report(state, png.size());
}

void BM_DecodePng_Libpng(benchmark::State& state) {
    const auto png = Platform::EncodePng(Picture(int(state.range(0))));
    // Kept outside the loop so that later passes reuse the buffer instead of allocating it again.
    std::vector<Color32> pixels;
    for (auto _ : state) {
        if (!LibpngDecode(png, pixels)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    Report(state, png.size());
}

void BM_EncodeJpeg(benchmark::State& state) {
    const Image& image = Picture(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        auto jpg = Platform::EncodeJpeg(image, 75);
        size = jpg.size();
        benchmark::DoNotOptimize(jpg.data());
    }
    Report(state, size);
}

}  // namespace

BENCHMARK(BM_EncodePng_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng_LibpngPaeth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Arguments are picture, filter and level in that order, giving 2 x 3 x 4 = 24 runs.
BENCHMARK(BM_EncodePng_Setting)->ArgsProduct({{0, 1}, {2, 3, 4}, {1, 2, 4, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
