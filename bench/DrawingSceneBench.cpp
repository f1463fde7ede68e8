// Whole frames of the drawing scene while a pen pours, booted headless the
// way the program boots (Platform::Application with the real content): the
// project's sand surface, the loose-sand surface, the undo snapshots of each
// stroke's first stamp and the redraw of what changed (the peer is
// SceneBench's PaintPour, the painting demo's pouring frame), with the grains
// falling from the pen and the glitter moving while the finger is down, and
// the same frame without them (DrawingPourWithoutEffects). At 1280 x 800
// and 1920 x 1080, on one thread (the goal: 8 ms at 1280 x 800) and on one
// per core ("threads:0").
//
//   DrawingSceneBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "painting/DrawingGlitterAnimator.h"
#include "painting/DrawingPenParts.h"
#include "platform/core/Assets.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/graphics/Renderer.h"
#include "platform/storage/File.h"
#include "scenes/DrawingScene.h"
#include "scenes/PaintDemoScene.h"
#include "scenes/SharingHub.h"
#include "support/ProgramRun.h"

using namespace Platform;
using BenchSupport::PourRun;

namespace {

enum class Mode { DrawingPour, DrawingPourWithoutEffects, PaintDemoPour };

bool Boot(PourRun& run, Mode mode, int width, int height, int threads) {
    BenchSupport::BootOptions options{
        mode != Mode::PaintDemoPour ? Tivolanti::Scenes::DrawingSceneName : Tivolanti::Scenes::PaintDemoSceneName,
        width, height, threads};
    const auto registerScenes = [] {
        Tivolanti::Scenes::RegisterDrawingScene();
        Tivolanti::Scenes::RegisterPaintDemoScene();
    };
    // Loading, layout, the first routines, the project restore (and the drawing screen's pens wheel fanning out).
    options.settleFrames = mode != Mode::PaintDemoPour ? 100 : 30;
    if (!run.Boot("drawingbench", options, registerScenes, Tivolanti::Scenes::PaintDemoSceneName)) return false;
    if (mode != Mode::PaintDemoPour) {
        // The project's sand surface (the one with the sticky mask), not the loose sand.
        if (SceneObject* sand = SceneObject::Find("Sand")) run.surface = sand->GetComponent<TexturePaintScript>();
        // The pen never runs dry here: every measured frame pours.
        if (auto* filler = SceneObject::FindObjectOfType<DrawingSandPenFiller>()) filler->drainPerSecond = 0;
        // The peer: the same frame without the falling grains and the moving glitter.
        if (mode == Mode::DrawingPourWithoutEffects) {
            if (SceneObject* grains = SceneObject::Find("SandParticles")) grains->SetActive(false);
            if (auto* glitter = SceneObject::FindObjectOfType<DrawingGlitterAnimator>()) glitter->SetEnabled(false);
        }
    } else {
        run.surface = SceneObject::FindObjectOfType<TexturePaintScript>();
    }
    return run.StartPouring();
}

void BM_Scene(benchmark::State& state, Mode mode) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    PourRun* run = BenchSupport::PourSlot().Get(state, BenchSupport::PourKey{int(mode), width, height, threads},
                                                [&](PourRun& r) { return Boot(r, mode, width, height, threads); });
    if (!run) return;
    double drawn = 0;
    for (auto _ : state) {
        run->PourFrame();
        drawn += double(Renderer::Stats().damagePixels);
    }
    state.counters["drawn px"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = RenderThreads::Count();
    state.counters["sand px"] = run->PaintedPixels();
    state.counters["Mpix/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "threads"});
    for (int threads : {1, 0})
        for (auto [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}}) b->Args({w, h, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

BENCHMARK_CAPTURE(BM_Scene, DrawingPour, Mode::DrawingPour)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scene, DrawingPourWithoutEffects, Mode::DrawingPourWithoutEffects)->Apply(Sizes);

// The share picture: a 1024 x 720 painting, its line art and a frame
// composed on one core, encoded as JPEG and written to a file.
void BM_ShareRender(benchmark::State& state) {
    RenderThreads::SetCount(1);
    Engine engine;
    auto texture = [](int w, int h, uint32_t seed) {
        auto* t = AssetRegistry::Create<Texture2D>(w, h, "BenchTexture");
        std::vector<Color32> px(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            px[i] = Color32{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t((seed >> 4) & 0xff)};
        }
        t->SetPixels32(px);
        t->Apply();
        return t;
    };
    Texture2D* painting = texture(1024, 1024, 1);
    Texture2D* lines = texture(1024, 720, 2);
    Texture2D* frame = texture(1024, 720, 3);
    char pattern[] = "/tmp/tivolanti-sharebench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = std::string(pattern) + "/project_0_sharing.jpg";
    size_t bytes = 0;
    for (auto _ : state) {
        Texture2D* out = Tivolanti::Scenes::SharingTextureRenderer::Render(1024, 720, painting, lines, frame);
        const auto jpeg = out->EncodeToJPG(90);
        bytes = jpeg.size();
        if (!File::WriteAllBytes(path, jpeg)) state.SkipWithError("cannot write the picture");
        AssetRegistry::Delete(out);
    }
    state.counters["jpeg KiB"] = double(bytes) / 1024.0;
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    RenderThreads::SetCount(0);
}
BENCHMARK(BM_ShareRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunBenchmarks(argc, argv, [] { BenchSupport::PourSlot().Reset(); });
}
