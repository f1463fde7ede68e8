// Whole frames of the real scenes, booted headless the way the program boots
// (Platform::Application with the real content): the painting demo while a
// pen pours (a pressed pointer moving along a circle over the drawing, one
// step per frame) and while nothing moves, and the demo screen (its sand rain
// always moves). Each at 1280 x 800, 1920 x 1080 and 2560 x 1440, on one
// thread, on four and on one per core (the default, "threads:0"). A frame is
// what the program's loop does: poll, step the engine (update, paint,
// render), present; so the figures follow whatever the engine draws or skips.
//
//   SceneBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <tuple>

#include "platform/graphics/RenderThreads.h"
#include "scenes/DemoScene.h"
#include "scenes/PaintDemoScene.h"
#include "support/ProgramRun.h"

using namespace Platform;
using BenchSupport::PourRun;

namespace {

enum class Mode { Pour, Idle, Demo };

bool Boot(PourRun& run, Mode mode, int width, int height, int threads) {
    const BenchSupport::BootOptions options{
        mode == Mode::Demo ? Tivolanti::Scenes::DemoSceneName : Tivolanti::Scenes::PaintDemoSceneName, width, height,
        threads};
    const auto registerScenes = [] {
        Tivolanti::Scenes::RegisterDemoScene();
        Tivolanti::Scenes::RegisterPaintDemoScene();
    };
    if (!run.Boot("scenebench", options, registerScenes, Tivolanti::Scenes::DemoSceneName)) return false;
    if (mode == Mode::Demo) return true;
    run.surface = SceneObject::FindObjectOfType<TexturePaintScript>();
    if (!run.surface || !Camera::main()) return run.Fail("the painting demo has no paint surface or camera");
    if (mode == Mode::Idle) {
        run.Frames(120);  // every fade and tween ends
        return true;
    }
    return run.StartPouring();
}

void BM_Scene(benchmark::State& state, Mode mode) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    PourRun* run = BenchSupport::PourSlot().Get(state, BenchSupport::PourKey{int(mode), width, height, threads},
                                                [&](PourRun& r) { return Boot(r, mode, width, height, threads); });
    if (!run) return;
    for (auto _ : state) {
        if (mode == Mode::Pour)
            run->PourFrame();
        else
            run->Frame();
    }
    state.counters["threads"] = RenderThreads::Count();
    state.counters["Mpix/s"] =
        benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "threads"});
    for (int threads : {1, 4, 0})
        for (auto [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}, std::pair{2560, 1440}})
            b->Args({w, h, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

BENCHMARK_CAPTURE(BM_Scene, PaintPour, Mode::Pour)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scene, PaintIdle, Mode::Idle)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Scene, Demo, Mode::Demo)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunBenchmarks(argc, argv, [] { BenchSupport::PourSlot().Reset(); });
}
