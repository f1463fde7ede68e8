// Conversion of one camera frame to RGBA at 1280 x 720, as a webcam sends it
// in either of its formats. Goal: at most 5 ms a frame on one core, so that a
// 30 fps preview leaves most of the frame to the game.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/camera/CameraFrameConverter.h"
#include "platform/graphics/ImageCodec.h"

using namespace Platform;

namespace {

constexpr int W = 1280, H = 720;

// A camera-like picture: smooth shading with some edges.
Image Scene() {
    Image img;
    img.width = W, img.height = H;
    img.pixels.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool edge = ((x / 80) + (y / 80)) % 2 == 0;
            img.pixels[size_t(y) * W + x] =
                Color32(uint8_t(x * 255 / W), uint8_t(edge ? 200 : 60), uint8_t(128 + 100 * std::sin(y * 0.02)), 255);
        }
    return img;
}

std::vector<uint8_t> YuyvFrame() {
    std::vector<uint8_t> data(size_t(W) * H * 2);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2) {
            uint8_t* p = data.data() + (size_t(y) * W + x) * 2;
            p[0] = uint8_t(16 + (x * 219) / W), p[1] = uint8_t(y % 256), p[2] = uint8_t(16 + ((x + 1) * 219) / W),
            p[3] = uint8_t(255 - y % 256);
        }
    return data;
}

void BM_YuyvToRgba1280x720(benchmark::State& state) {
    const std::vector<uint8_t> data = YuyvFrame();
    CameraFrame frame;
    for (auto _ : state) {
        ConvertYuyvToRgba(data, W, H, W * 2, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_YuyvToRgba1280x720)->Unit(benchmark::kMillisecond);

void BM_MjpegToRgba1280x720(benchmark::State& state) {
    // Webcams send 4:2:2 or 4:2:0 at middling quality; the encoder here makes 4:2:0.
    const std::vector<uint8_t> jpeg = EncodeJpeg(Scene(), static_cast<int>(state.range(0)));
    CameraFrame frame;
    for (auto _ : state) {
        DecodeMjpegToRgba(jpeg, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["bytes"] = double(jpeg.size());
}
BENCHMARK(BM_MjpegToRgba1280x720)->Arg(75)->Arg(95)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
