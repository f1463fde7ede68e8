// Thinning of the maker's processing pictures, with OpenCV's Zhang-Suen
// thinning (contrib's ximgproc) on the same pictures in the same run. The
// two visit neighbours in a different order, so their lines differ slightly;
// only the time compares. Ours is timed from texture to texture (reading the
// pixels and writing the result included), the peer on a ready 8-bit matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>

#include "maker/ImageThinning.h"
#include "platform/core/Assets.h"

#if __has_include(<opencv2/ximgproc.hpp>) && defined(TIVOLANTI_HAVE_XIMGPROC)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/ximgproc.hpp>
#pragma GCC diagnostic pop
#define TIVOLANTI_BENCH_XIMGPROC 1
#endif

using namespace Platform;

namespace {

constexpr Color32 Black{0, 0, 0, 255}, White{255, 255, 255, 255};

// A picture as the processing pass leaves it after binarising: black outlines
// of placed shapes (ellipses, boxes and stars, some overlapping) on white,
// `line` pixels wide; `scale` 1 is the 512 x 360 pass.
std::vector<uint8_t> Shapes(int width, int height, float line, unsigned seed) {
    std::vector<uint8_t> cells(size_t(width) * height, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    const float s = width / 512.0f;
    for (int k = 0; k < 9; ++k) {
        const float cx = u(rng) * width, cy = u(rng) * height;
        const float rx = (30 + u(rng) * 70) * s, ry = (30 + u(rng) * 70) * s;
        const float angle = u(rng) * 3.14159f;
        const int kind = k % 3;
        const float ca = std::cos(angle), sa = std::sin(angle);
        for (int y = std::max(0, int(cy - 110 * s)); y < std::min(height, int(cy + 110 * s)); ++y)
            for (int x = std::max(0, int(cx - 110 * s)); x < std::min(width, int(cx + 110 * s)); ++x) {
                const float dx = x - cx, dy = y - cy;
                const float lx = ca * dx + sa * dy, ly = -sa * dx + ca * dy;
                float d;  // distance-like from the outline, in pixels
                if (kind == 0) {
                    const float r = std::sqrt((lx / rx) * (lx / rx) + (ly / ry) * (ly / ry));
                    d = std::abs(r - 1) * std::min(rx, ry);
                } else if (kind == 1) {
                    d = std::abs(std::max(std::abs(lx) - rx, std::abs(ly) - ry));
                } else {
                    const float r = std::sqrt(lx * lx + ly * ly), a = std::atan2(ly, lx);
                    const float edge = rx * (0.65f + 0.35f * std::cos(5 * a));
                    d = std::abs(r - edge);
                }
                if (d <= line * 0.5f) cells[size_t(y) * width + x] = 1;
            }
    }
    return cells;
}

// The worst case: everything black but one small hole, which grows one ring
// per sub-iteration until only the picture's frame is left.
std::vector<uint8_t> BlackWithHole(int width, int height) {
    std::vector<uint8_t> cells(size_t(width) * height, 1);
    for (int y = height / 2 - 1; y <= height / 2; ++y)
        for (int x = width / 2 - 1; x <= width / 2; ++x) cells[size_t(y) * width + x] = 0;
    return cells;
}

struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> (*make)(int, int);
};

const Case kCases[] = {
    {"Shapes512x360", 512, 360, [](int w, int h) { return Shapes(w, h, 4, 7); }},
    {"BlackWithHole512x360", 512, 360, BlackWithHole},
    {"Shapes2048x1440", 2048, 1440, [](int w, int h) { return Shapes(w, h, 16, 7); }},
    {"BlackWithHole2048x1440", 2048, 1440, BlackWithHole},
};

const std::vector<uint8_t>& CellsOf(size_t i) {
    static std::map<size_t, std::vector<uint8_t>> cache;
    auto it = cache.find(i);
    if (it == cache.end()) it = cache.emplace(i, kCases[i].make(kCases[i].width, kCases[i].height)).first;
    return it->second;
}

void BM_ZhangSuenThinning(benchmark::State& state, size_t i) {
    const Case& c = kCases[i];
    const auto& cells = CellsOf(i);
    auto* texture = AssetRegistry::Create<Texture2D>(c.width, c.height);
    for (size_t k = 0; k < cells.size(); ++k) texture->Pixels()[k] = cells[k] ? Black : White;
    for (auto _ : state) {
        Texture2D* thinned = ImageThinning::ZhangSuenThinning(*texture);
        benchmark::DoNotOptimize(thinned->GetPixels32().data());
        Object::DestroyImmediate(thinned);
    }
    std::vector<uint8_t> grid = cells;
    const auto stats = ImageThinning::Thin(grid, c.width, c.height);
    state.counters["passes"] = stats.passes;
    Object::DestroyImmediate(texture);
}

// The thinning alone, without reading the texture and writing the result.
void BM_ThinGrid(benchmark::State& state, size_t i) {
    const Case& c = kCases[i];
    const auto& cells = CellsOf(i);
    std::vector<uint8_t> grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid = cells;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ImageThinning::Thin(grid, c.width, c.height).passes);
    }
}

#ifdef TIVOLANTI_BENCH_XIMGPROC
void BM_OpenCVThinning(benchmark::State& state, size_t i) {
    const Case& c = kCases[i];
    const auto& cells = CellsOf(i);
    cv::Mat src(c.height, c.width, CV_8UC1);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) src.at<uint8_t>(y, x) = cells[size_t(y) * c.width + x] ? 255 : 0;
    cv::Mat dst;
    for (auto _ : state) {
        cv::ximgproc::thinning(src, dst, cv::ximgproc::THINNING_ZHANGSUEN);
        benchmark::DoNotOptimize(dst.data);
    }
}
#endif

const bool registered = [] {
    for (size_t i = 0; i < std::size(kCases); ++i) {
        benchmark::RegisterBenchmark((std::string("BM_ZhangSuenThinning/") + kCases[i].name).c_str(),
                                     BM_ZhangSuenThinning, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_ThinGrid/") + kCases[i].name).c_str(), BM_ThinGrid, i)
            ->Unit(benchmark::kMillisecond);
#ifdef TIVOLANTI_BENCH_XIMGPROC
        benchmark::RegisterBenchmark((std::string("BM_OpenCVThinning/") + kCases[i].name).c_str(), BM_OpenCVThinning, i)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
