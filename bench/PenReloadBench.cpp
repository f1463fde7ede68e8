// Whole frames of the drawing scene while the pen reload popup plays the
// packaged promotional clip over it (goal: no frame over 16.7 ms), booted
// headless the way the program boots (Platform::Application, real content).
// The peer, in the same run, is the same screen with nothing on it, and the
// same screen while a pen pours. Per-frame times are kept: the report gives
// the mean (the iteration time), the slowest frame, the 99th percentile and
// the frames over 16.7 ms. At 1280 x 800 on one thread and on one per core
// ("threads:0").
//
//   PenReloadBench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "painting/DrawingPenParts.h"
#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "projects/SandFillLevelsSerializer.h"
#include "scenes/DrawingCanvasRoot.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/PenSandReloadController.h"
#include "support/ProgramRun.h"

using namespace Platform;
using Category = SandPenController::ColorCategory;

namespace {

enum class Mode { ReloadClip, Idle, Pour };

constexpr double BudgetMs = 1000.0 / 60.0;


struct Run : BenchSupport::PourRun {
    std::tuple<Mode, int> key;
    Tivolanti::Scenes::DrawingRootController* painter = nullptr;
    Tivolanti::Scenes::DrawingCanvasRoot* canvas = nullptr;
    bool pressed = false;

    void Hold(bool down) {
        if (down == pressed) return;
        InputSystem::InjectMouseButton(0, down, PourPoint(frame));
        pressed = down;
    }
    Tivolanti::Drawings::PenSandReloadController* Popup() const { return canvas ? canvas->PenReloadPopup() : nullptr; }
    bool ClipPlaying() const {
        auto* p = Popup();
        return canvas && canvas->PenReloadPopupOpen() && p && p->IsVideoPlaying();
    }
    // Pours with a nearly empty red pen until it runs dry and the popup's clip is on show.
    bool StartClip() {
        Tivolanti::Drawings::SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.055f);
        for (int i = 0; i < 600 && !ClipPlaying(); ++i) {
            Hold(!canvas->PenReloadPopupOpen());
            InputSystem::InjectMouseMove(PourPoint(frame++));
            Frame();
        }
        Hold(false);
        return ClipPlaying();
    }

    bool Boot(Mode mode, int threads) {
        BenchSupport::BootOptions options;
        options.scene = Tivolanti::Scenes::DrawingSceneName;
        options.threads = threads;
        options.settleFrames = 120;  // loading, the project restore, the wheels open
        if (!ProgramRun::Boot("reloadbench", options, [] { Tivolanti::Scenes::RegisterDrawingScene(); },
                              Tivolanti::Scenes::DrawingSceneName))
            return false;
        painter = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingRootController>();
        canvas = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingCanvasRoot>();
        if (SceneObject* sand = SceneObject::Find("Sand")) surface = sand->GetComponent<TexturePaintScript>();
        if (!painter || !canvas || !surface || !Camera::main()) return Fail("the drawing scene is incomplete");
        const Vector2 red = BenchSupport::ObjectPoint("Red");
        if (red.x < 0) return Fail("no red pen");
        Tap(red);
        if (mode == Mode::ReloadClip && !StartClip()) return Fail("the drained pen plays no clip");
        if (mode == Mode::Pour) {
            if (auto* filler = SceneObject::FindObjectOfType<DrawingSandPenFiller>()) filler->drainPerSecond = 0;
            Hold(true);
        }
        return true;
    }
};

std::unique_ptr<Run>& Current() {
    static std::unique_ptr<Run> run;
    return run;
}

void BM_DrawingFrame(benchmark::State& state, Mode mode) {
    const int threads = static_cast<int>(state.range(0));
    auto& run = Current();
    const auto key = std::make_tuple(mode, threads);
    if (!run || run->key != key) {
        run.reset();
        run = std::make_unique<Run>();
        run->key = key;
        if (!run->Boot(mode, threads)) {
            state.SkipWithError(run->error.c_str());
            run.reset();
            return;
        }
    }
    std::vector<double> ms;
    ms.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        // The clip ends after 15 s: the next drain brings it again (the
        // review request is off without a store page), outside the timing.
        if (mode == Mode::ReloadClip && !run->ClipPlaying()) {
            state.PauseTiming();
            run->Frames(90);
            const bool again = run->StartClip();
            state.ResumeTiming();
            if (!again) {
                state.SkipWithError("the clip did not come again");
                break;
            }
        }
        if (mode == Mode::Pour) InputSystem::InjectMouseMove(run->PourPoint(run->frame++));
        const auto start = std::chrono::steady_clock::now();
        run->Frame();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ms.push_back(took);
        state.SetIterationTime(took / 1000.0);
    }
    if (ms.empty()) return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["max ms"] = sorted.back();
    state.counters["p99 ms"] = sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
    state.counters["over 16.7"] = double(std::count_if(ms.begin(), ms.end(), [](double t) { return t > BudgetMs; }));
    state.counters["threads"] = RenderThreads::Count();
    // What the frames showed: the strokes poured so far, the clip's time.
    state.counters["strokes"] = run->painter->StrokeCount();
    if (auto* popup = run->Popup(); popup && popup->IntroVideoPlayer())
        state.counters["clip s"] = popup->IntroVideoPlayer()->Time();
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads"});
    for (int threads : {1, 0}) b->Args({threads});
    // 600 frames: ten seconds of the 15 s clip in each repetition.
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);
}

BENCHMARK_CAPTURE(BM_DrawingFrame, ReloadClip, Mode::ReloadClip)->Apply(Cases);
BENCHMARK_CAPTURE(BM_DrawingFrame, Idle, Mode::Idle)->Apply(Cases);
BENCHMARK_CAPTURE(BM_DrawingFrame, Pour, Mode::Pour)->Apply(Cases);

}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunBenchmarks(argc, argv, [] { Current().reset(); });
}
