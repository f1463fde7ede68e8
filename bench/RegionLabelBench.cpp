// Labelling of line art into regions, with OpenCV's connected components on
// the same binarised picture as the peer (4-connectivity, 32-bit labels).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/regions/LineArt.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "regions/RegionLabeling.h"

#if __has_include(<opencv2/imgproc.hpp>)
// OpenCV's headers mix enumerations in arithmetic, which C++20 warns about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#define TIVOLANTI_HAVE_OPENCV 1
#endif

namespace {

constexpr int kMinRegionSize = 20;

struct NamedPicture {
    const char* name;
    LineArt::Picture (*make)();
};

const NamedPicture kPictures[] = {
    {"Drawing1024x768", [] { return LineArt::Drawing(1024, 768, 120, 1); }},
    {"Drawing2048", [] { return LineArt::Drawing(2048, 2048, 300, 2); }},
    // One-pixel lines every 3 pixels: 2 x 2 cells, the most runs and regions.
    {"Grid1024x768", [] { return LineArt::Grid(1024, 768, 3); }},
    {"Grid2048", [] { return LineArt::Grid(2048, 2048, 3); }},
    // Graph paper: lines every 8 pixels.
    {"GraphPaper2048", [] { return LineArt::Grid(2048, 2048, 8); }},
    {"Spiral1024x768", [] { return LineArt::Spiral(1024, 768, 2); }},
    {"Spiral2048", [] { return LineArt::Spiral(2048, 2048, 2); }},
    {"Specks1024x768", [] { return LineArt::Specks(1024, 768, 20000, 3); }},
    {"Specks2048", [] { return LineArt::Specks(2048, 2048, 100000, 4); }},
};

const LineArt::Picture& PictureAt(size_t i) {
    static std::map<size_t, LineArt::Picture> cache;
    auto it = cache.find(i);
    if (it == cache.end()) it = cache.emplace(i, kPictures[i].make()).first;
    return it->second;
}

void SetPixelCounters(benchmark::State& state, const LineArt::Picture& pic) {
    const double pixels = double(pic.width) * double(pic.height);
    state.counters["Mpix/s"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// The processor's way: it keeps one labelling object for its lifetime, so a
// new image of the same size reuses the working memory of the last one, as the
// peer writes into a label image made before its loop.
void BM_RegionLabeling(benchmark::State& state, size_t picture) {
    const LineArt::Picture& pic = PictureAt(picture);
    RegionLabeling labeling;
    labeling.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
    for (auto _ : state) {
        labeling.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
        benchmark::DoNotOptimize(labeling.PixelRegions().data());
    }
    state.counters["regions"] = labeling.RegionCount();
    SetPixelCounters(state, pic);
}

// Hands the memory freed so far back to the system, so that the next
// allocations are fresh pages and not the pages of the last object.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A first labelling in a new object every time: all working memory is fresh
// pages (the processor pays this once, on its first image).
void BM_ColdStartLabeling(benchmark::State& state, size_t picture) {
    const LineArt::Picture& pic = PictureAt(picture);
    int regions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReturnFreedMemory();
        state.ResumeTiming();
        RegionLabeling labeling;
        labeling.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
        benchmark::DoNotOptimize(labeling.PixelRegions().data());
        regions = labeling.RegionCount();
    }
    state.counters["regions"] = regions;
    SetPixelCounters(state, pic);
}

#if TIVOLANTI_HAVE_OPENCV
// The peer's input: the same picture binarised, paintable 255.
cv::Mat Binarised(const LineArt::Picture& pic) {
    cv::Mat binary(pic.height, pic.width, CV_8U);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) binary.at<uint8_t>(y, x) = pic.Paintable(x, y) ? 255 : 0;
    return binary;
}

// A label image on fresh pages (mapped now, unmapped with this object, so no
// allocator can hand back pages already touched), advised for huge pages as
// our large arrays are.
class FreshLabelImage {
public:
    FreshLabelImage(int width, int height) {
        constexpr size_t kHugePage = size_t(2) << 20;
        const size_t bytes = size_t(width) * size_t(height) * sizeof(int32_t);
        const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        mapped_ = rounded + kHugePage;
        memory_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory_ == MAP_FAILED) {
            memory_ = nullptr;
            return;
        }
        void* aligned =
            reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(memory_) + kHugePage - 1) & ~(kHugePage - 1));
        madvise(aligned, rounded, MADV_HUGEPAGE);
        labels_ = cv::Mat(height, width, CV_32S, aligned);
    }
    ~FreshLabelImage() {
        if (memory_) munmap(memory_, mapped_);
    }
    FreshLabelImage(const FreshLabelImage&) = delete;
    FreshLabelImage& operator=(const FreshLabelImage&) = delete;
    bool Valid() const { return memory_ != nullptr; }
    cv::Mat& Labels() { return labels_; }

private:
    void* memory_ = nullptr;
    size_t mapped_ = 0;
    cv::Mat labels_;
};

void BM_OpenCVConnectedComponents(benchmark::State& state, size_t picture, int threads) {
    const LineArt::Picture& pic = PictureAt(picture);
    const cv::Mat binary = Binarised(pic);
    cv::Mat labels(pic.height, pic.width, CV_32S);
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(threads);
    state.counters["threads"] = cv::getNumThreads();
    int count = 0;
    for (auto _ : state) {
        count = cv::connectedComponents(binary, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    }
    cv::setNumThreads(previousThreads);
    state.counters["regions"] = count;
    SetPixelCounters(state, pic);
}

// The peer of ColdStartLabeling/: its label image is fresh pages every time.
// Its own working buffers are left to its allocator.
void BM_OpenCVColdOutput(benchmark::State& state, size_t picture) {
    const LineArt::Picture& pic = PictureAt(picture);
    const cv::Mat binary = Binarised(pic);
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReturnFreedMemory();
        state.ResumeTiming();
        FreshLabelImage output(pic.width, pic.height);
        if (!output.Valid()) {
            state.SkipWithError("mmap failed");
            break;
        }
        count = cv::connectedComponents(binary, output.Labels(), 4, CV_32S);
        benchmark::DoNotOptimize(output.Labels().data);
    }
    cv::setNumThreads(previousThreads);
    state.counters["regions"] = count;
    SetPixelCounters(state, pic);
}

// The four labellings above, interleaved in every iteration: on a machine
// whose speed drifts, the ratios of totals from the same iterations compare
// like with like better than figures taken seconds apart.
void BM_Paired(benchmark::State& state, size_t picture) {
    using Clock = std::chrono::steady_clock;
    const LineArt::Picture& pic = PictureAt(picture);
    const cv::Mat binary = Binarised(pic);
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    RegionLabeling warm;
    warm.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
    cv::Mat labels(pic.height, pic.width, CV_32S);
    double ours = 0, oursCold = 0, peer = 0, peerCold = 0;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        warm.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
        benchmark::DoNotOptimize(warm.PixelRegions().data());
        const auto t1 = Clock::now();
        cv::connectedComponents(binary, labels, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
        const auto t2 = Clock::now();
        // Handing memory back belongs to neither side: outside every timed region.
        state.PauseTiming();
        ReturnFreedMemory();
        state.ResumeTiming();
        const auto t3 = Clock::now();
        {
            RegionLabeling cold;
            cold.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
            benchmark::DoNotOptimize(cold.PixelRegions().data());
        }
        const auto t4 = Clock::now();
        state.PauseTiming();
        ReturnFreedMemory();
        state.ResumeTiming();
        const auto t5 = Clock::now();
        {
            FreshLabelImage output(pic.width, pic.height);
            if (!output.Valid()) {
                state.SkipWithError("mmap failed");
                break;
            }
            cv::connectedComponents(binary, output.Labels(), 4, CV_32S);
            benchmark::DoNotOptimize(output.Labels().data);
        }
        const auto t6 = Clock::now();
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
        oursCold += seconds(t3, t4);
        peerCold += seconds(t5, t6);
    }
    cv::setNumThreads(previousThreads);
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = 1e3 * ours / n;
    state.counters["opencv_ms"] = 1e3 * peer / n;
    state.counters["ours_cold_ms"] = 1e3 * oursCold / n;
    state.counters["opencv_cold_ms"] = 1e3 * peerCold / n;
    state.counters["warm/opencv"] = ours / peer;
    state.counters["cold/opencv_cold"] = oursCold / peerCold;
    state.counters["cold/opencv"] = oursCold / peer;
}
#endif

// The processing images of the content's drawings (1024 x 720 and 720 x
// 1024), decoded once; each iteration labels the next one, so a figure is the
// mean over all of them.
const std::vector<LineArt::Picture>& ContentDrawings() {
    static const std::vector<LineArt::Picture> drawings = [] {
        std::vector<LineArt::Picture> out;
        const std::string dir = std::string(TIVOLANTI_DEFAULT_CONTENT_DIR) + "/Textures/Drawings";
        for (const std::string& path : Platform::File::List(dir, "*.png")) {
            const std::string name = path.substr(path.find_last_of('/') + 1);
            if (name.ends_with("_bol.png") || name.ends_with("_col.png") || name.ends_with("_hd.png")) continue;
            const auto bytes = Platform::File::ReadAllBytes(path, Platform::File::MaxPictureBytes);
            if (!bytes) continue;
            const auto image = Platform::DecodeImage(*bytes);
            if (!image) continue;
            LineArt::Picture picture(image->width, image->height);
            std::memcpy(picture.rgba.data(), image->pixels.data(), picture.rgba.size());
            out.push_back(std::move(picture));
        }
        return out;
    }();
    return drawings;
}

void SetDrawingCounters(benchmark::State& state, size_t count) {
    state.counters["drawings"] = double(count);
    state.counters["Mpix/s"] =
        benchmark::Counter(1024.0 * 720.0 * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_ContentDrawings(benchmark::State& state) {
    const auto& drawings = ContentDrawings();
    if (drawings.empty()) {
        state.SkipWithError("no content drawings");
        return;
    }
    RegionLabeling labeling;
    for (const LineArt::Picture& pic : drawings) labeling.Label(pic.Data(), pic.width, pic.height, 64);
    size_t i = 0;
    for (auto _ : state) {
        const LineArt::Picture& pic = drawings[i++ % drawings.size()];
        labeling.Label(pic.Data(), pic.width, pic.height, 64);
        benchmark::DoNotOptimize(labeling.PixelRegions().data());
    }
    SetDrawingCounters(state, drawings.size());
}

#if TIVOLANTI_HAVE_OPENCV
void BM_OpenCVContentDrawings(benchmark::State& state) {
    const auto& drawings = ContentDrawings();
    if (drawings.empty()) {
        state.SkipWithError("no content drawings");
        return;
    }
    // A label image per drawing, made before the loop: one shared image would
    // be reallocated whenever the orientation changes.
    std::vector<cv::Mat> binary, labels;
    for (const LineArt::Picture& pic : drawings) {
        binary.push_back(Binarised(pic));
        labels.emplace_back(pic.height, pic.width, CV_32S);
        cv::connectedComponents(binary.back(), labels.back(), 4, CV_32S);
    }
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % binary.size();
        cv::connectedComponents(binary[k], labels[k], 4, CV_32S);
        benchmark::DoNotOptimize(labels[k].data);
    }
    cv::setNumThreads(previousThreads);
    SetDrawingCounters(state, drawings.size());
}
#endif

// Touch queries of the picker's size over a picture rich in regions.
void BM_TouchQuery(benchmark::State& state, size_t picture) {
    const LineArt::Picture& pic = PictureAt(picture);
    RegionLabeling labeling;
    labeling.Label(pic.Data(), pic.width, pic.height, kMinRegionSize);
    std::mt19937 rng(1);
    std::vector<std::pair<int, int>> points(1024);
    for (auto& p : points) p = {int(rng() % uint32_t(pic.width)), int(rng() % uint32_t(pic.height))};
    std::vector<ImageRegionPickData> candidates;
    size_t i = 0, total = 0;
    for (auto _ : state) {
        const auto& p = points[i++ % points.size()];
        labeling.TouchCandidates(p.first, p.second, int(state.range(0)), candidates);
        total += candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = double(total) / double(std::max<int64_t>(1, state.iterations()));
}

const int kRegistered = [] {
    for (size_t i = 0; i < std::size(kPictures); ++i) {
        const std::string name = kPictures[i].name;
        benchmark::RegisterBenchmark(("Labeling/" + name).c_str(), BM_RegionLabeling, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ColdStartLabeling/" + name).c_str(), BM_ColdStartLabeling, i)
            ->Unit(benchmark::kMillisecond);
#if TIVOLANTI_HAVE_OPENCV
        benchmark::RegisterBenchmark(("OpenCV1Thread/" + name).c_str(), BM_OpenCVConnectedComponents, i, 1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OpenCVDefaultThreads/" + name).c_str(), BM_OpenCVConnectedComponents, i,
                                     cv::getNumThreads())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OpenCVColdOutput/" + name).c_str(), BM_OpenCVColdOutput, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Paired/" + name).c_str(), BM_Paired, i)->Unit(benchmark::kMillisecond);
#endif
    }
    // The game's own minimum region size for its drawings.
    benchmark::RegisterBenchmark("Labeling/ContentDrawings", BM_ContentDrawings)->Unit(benchmark::kMillisecond);
#if TIVOLANTI_HAVE_OPENCV
    benchmark::RegisterBenchmark("OpenCV1Thread/ContentDrawings", BM_OpenCVContentDrawings)
        ->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark("TouchQuery/Drawing2048", BM_TouchQuery, size_t(1))->Arg(20);
    benchmark::RegisterBenchmark("TouchQuery/GraphPaper2048", BM_TouchQuery, size_t(4))->Arg(20);
    benchmark::RegisterBenchmark("TouchQuery/Specks2048", BM_TouchQuery, size_t(8))->Arg(20);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
