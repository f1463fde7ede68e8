// A peel on a 2048 x 2048 drawing: the region goes into the all-peeled mask,
// the current-peel mask is cleared and gets the region. Measured against one
// plain pass over a mask of the same size in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../tests/regions/LineArt.h"
#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"

namespace {

constexpr int kSide = 2048;
constexpr double kPassBytes = double(kSide) * kSide * 4;

struct Drawing {
    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* all = nullptr;
    ImageRegionFiller* current = nullptr;
    ImageRegionPicker* picker = nullptr;
    int largest = 0, median = 0;

    Drawing(int shapes, uint32_t seed) {
        const LineArt::Picture pic = LineArt::Drawing(kSide, kSide, shapes, seed);
        auto* image = Platform::AssetRegistry::Create<Platform::Texture2D>(kSide, kSide);
        std::memcpy(image->Pixels().data(), pic.rgba.data(), pic.rgba.size());
        Platform::ConstructionScope scope;
        auto& o = Platform::SceneObject::Create("Drawing");
        processor = &o.AddComponent<ImageRegionProcessor>();
        processor->minRegionSize = 20;
        processor->SetImage(image);
        all = &AddFiller(o);
        current = &AddFiller(o);
        picker = &o.AddComponent<ImageRegionPicker>();
        picker->processor = processor;
        picker->filler = all;
        picker->peeledRegionFiller = current;
        picker->pickerPixelSize = 20;

        const RegionLabeling* labeling = processor->Labeling();
        std::vector<std::pair<int, int>> bySize;
        for (int r = 1; r <= labeling->LastRegionIndex(); ++r)
            if (labeling->RegionSize(r) > 0) bySize.push_back({labeling->RegionSize(r), r});
        std::sort(bySize.begin(), bySize.end());
        largest = bySize.back().second;
        median = bySize[bySize.size() / 2].second;
    }
    ImageRegionFiller& AddFiller(Platform::SceneObject& o) {
        auto& f = o.AddComponent<ImageRegionFiller>();
        f.processor = processor;
        f.targetTexture = Platform::AssetRegistry::Create<Platform::Texture2D>(1, 1);
        f.maxBorderSize = 3;
        f.filledRegionColor = Platform::Color::White();
        return f;
    }
};

// A busy page (many small regions) and a sparse one (a large background).
// The engine lives in main.
Drawing& TheDrawing(bool sparse = false) {
    static Drawing busy(300, 2), few(12, 5);
    return sparse ? few : busy;
}

// Bytes a peel must write at least: the cleared mask and the region's
// covered pixels in both masks.
double PeelBytes(Drawing& d, int region) {
    d.picker->PickRegion(region);
    size_t covered = 0;
    const Platform::Color32 white(255, 255, 255, 255);
    for (Platform::Color32 c : d.current->TargetTexture()->GetPixels32()) covered += c == white;
    return kPassBytes + 2.0 * double(covered) * 4;
}

void BM_Peel(benchmark::State& state, bool sparse, bool largest) {
    Drawing& d = TheDrawing(sparse);
    const int region = largest ? d.largest : d.median;
    const double bytes = PeelBytes(d, region);
    for (auto _ : state) {
        d.picker->PickRegion(region);
        benchmark::ClobberMemory();
    }
    state.counters["regionPixels"] = d.processor->Labeling()->RegionSize(region);
    state.counters["GB/s"] = benchmark::Counter(bytes * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
    state.counters["passBytes"] = bytes / kPassBytes;
}

// The parts of a peel on the sparse page's background.
void BM_FillOnly(benchmark::State& state) {
    Drawing& d = TheDrawing(true);
    for (auto _ : state) {
        d.all->FillRegion(d.largest);
        benchmark::ClobberMemory();
    }
}
void BM_ResetOnly(benchmark::State& state) {
    Drawing& d = TheDrawing(true);
    for (auto _ : state) {
        d.current->ResetRegions();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetOnly)->Unit(benchmark::kMillisecond);

// One full write pass over a 2048 x 2048 mask at memset speed, the unit of
// the peel's budget: in cache (one mask) and from memory (two masks in turn,
// as a peel touches).
void BM_OneMaskPass(benchmark::State& state) {
    const size_t masks = size_t(state.range(0));
    std::vector<std::vector<Platform::Color32>> mask(masks, std::vector<Platform::Color32>(size_t(kSide) * kSide));
    uint8_t v = 0;
    size_t i = 0;
    for (auto _ : state) {
        std::vector<Platform::Color32>& m = mask[i++ % masks];
        std::memset(static_cast<void*>(m.data()), v++, m.size() * sizeof(Platform::Color32));
        benchmark::ClobberMemory();
    }
    state.counters["GB/s"] =
        benchmark::Counter(kPassBytes * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

// One plain read pass over one mask of that size: every pixel compared with
// the fill colour (what a fill that read the mask first would pay at least).
// Pixels compared as 32-bit words, so the loop is vectorised like the fill's.
void BM_OneMaskCompare(benchmark::State& state) {
    const std::vector<uint32_t> mask(size_t(kSide) * kSide, 0x00FFFFFFu);
    const uint32_t white = 0xFFFFFFFFu;
    for (auto _ : state) {
        uint32_t same = 0;
        for (const uint32_t c : mask) same += c == white;
        benchmark::DoNotOptimize(same);
    }
    state.counters["GB/s"] =
        benchmark::Counter(kPassBytes * double(state.iterations()) / 1e9, benchmark::Counter::kIsRate);
}

// What the picker asks once per candidate of a touch.
void BM_IsRegionFilled(benchmark::State& state) {
    Drawing& d = TheDrawing();
    const RegionLabeling* labeling = d.processor->Labeling();
    int r = 1, filled = 0;
    for (auto _ : state) {
        filled += d.all->IsRegionFilled(r);
        if (++r > labeling->LastRegionIndex()) r = 1;
    }
    benchmark::DoNotOptimize(filled);
}

BENCHMARK(BM_OneMaskPass)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMaskCompare)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peel, BusyPageLargestRegion, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peel, BusyPageMedianRegion, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peel, SparsePageBackground, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsRegionFilled);

}  // namespace

int main(int argc, char** argv) {
    Platform::Engine engine;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
