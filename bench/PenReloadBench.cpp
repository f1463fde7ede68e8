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

using namespace Platform;
using Category = SandPenController::ColorCategory;

namespace {

enum class Mode { ReloadClip, Idle, Pour };

constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr double BudgetMs = 1000.0 / 60.0;

std::string ContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

struct Run {
    std::tuple<Mode, int> key;
    std::filesystem::path dir;
    std::unique_ptr<Application> app;
    Tivolanti::Scenes::DrawingRootController* painter = nullptr;
    Tivolanti::Scenes::DrawingCanvasRoot* canvas = nullptr;
    TexturePaintScript* surface = nullptr;
    int frame = 0;
    bool pressed = false;
    std::string error;

    ~Run() {
        app.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    void Frame() {
        app->backend().PollEvents();
        app->engine().Step(FrameSeconds);
        app->backend().Present();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    Vector2 SurfacePoint(Vector2 uv) const {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 s = Camera::main()->WorldToScreenPoint(
            surface->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z}));
        return {s.x, s.y};
    }
    Vector2 PourPoint(int f) const {
        const float a = static_cast<float>(f) * 0.04f;
        return SurfacePoint({0.5f + 0.22f * std::cos(a), 0.5f + 0.22f * std::sin(a)});
    }
    static Vector2 ObjectPoint(const char* name) {
        SceneObject* o = SceneObject::Find(name);
        if (!o) return {-1, -1};
        const Vector3 s = Camera::main()->WorldToScreenPoint(o->transform().position());
        return {s.x, s.y};
    }
    void Tap(Vector2 p) {
        InputSystem::InjectMouseMove(p);
        InputSystem::InjectMouseButton(0, true, p);
        Frame();
        InputSystem::InjectMouseButton(0, false, p);
        Frame();
    }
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
        char pattern[] = "/tmp/tivolanti-reloadbench-XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no temporary directory");
        dir = pattern;
        std::vector<std::string> args = {"--headless",
                                         "--window",
                                         "1280x800",
                                         "--scene",
                                         Tivolanti::Scenes::DrawingSceneName,
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--cache-dir",
                                         (dir / "cache").string(),
                                         "--content-dir",
                                         ContentDir()};
        if (threads > 0) args.insert(args.end(), {"--threads", std::to_string(threads)});
        std::string why;
        auto options = Application::ParseCommandLine(args, &why);
        if (!options) return Fail(why);
        app = std::make_unique<Application>(*options);
        if (!app->Boot([] { Tivolanti::Scenes::RegisterDrawingScene(); }, Tivolanti::Scenes::DrawingSceneName))
            return Fail("the scene does not boot");
        Frames(120);  // loading, the project restore, the wheels open
        painter = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingRootController>();
        canvas = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingCanvasRoot>();
        if (SceneObject* sand = SceneObject::Find("Sand")) surface = sand->GetComponent<TexturePaintScript>();
        if (!painter || !canvas || !surface || !Camera::main()) return Fail("the drawing scene is incomplete");
        const Vector2 red = ObjectPoint("Red");
        if (red.x < 0) return Fail("no red pen");
        Tap(red);
        if (mode == Mode::ReloadClip && !StartClip()) return Fail("the drained pen plays no clip");
        if (mode == Mode::Pour) {
            if (auto* filler = SceneObject::FindObjectOfType<DrawingSandPenFiller>()) filler->drainPerSecond = 0;
            Hold(true);
        }
        return true;
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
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
    SetLogSink([](LogLevel level, const std::string& line) {
        if (level != LogLevel::Info) std::fprintf(stderr, "%s\n", line.c_str());
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Current().reset();
    benchmark::Shutdown();
    return 0;
}
