#pragma once
// What the benchmarks that boot the real program share: a booted program on a
// temporary data folder (the way app/main.cpp boots it, headless), its frame,
// taps, the pour over a paint surface, frame-time counters and main().
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Toggle.h"

namespace BenchSupport {

constexpr float FrameSeconds = 1.0f / 60.0f;

inline std::string ContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

// The centre of a control on screen (canvas world space is screen pixels).
inline Platform::Vector2 CenterOf(const Platform::SceneObject& o) {
    Platform::Vector3 c[4];
    o.rectTransform()->GetWorldCorners(c);
    return Platform::Vector2(c[0] + c[2]) * 0.5f;
}

// The centre of a named button on screen: a user-interface control or a quad
// seen by the main camera; (-1, -1) when there is none.
inline Platform::Vector2 ObjectPoint(const char* name) {
    Platform::SceneObject* o = Platform::SceneObject::Find(name);
    if (!o) return {-1, -1};
    if (o->rectTransform()) return CenterOf(*o);
    if (!Platform::Camera::main()) return {-1, -1};
    const Platform::Vector3 s = Platform::Camera::main()->WorldToScreenPoint(o->transform().position());
    return {s.x, s.y};
}

// How the program is started: the same words as its command line.
struct BootOptions {
    std::string scene;
    int width = 1280, height = 800;
    int threads = 0;        // 0: the program's default, one render thread per core
    int settleFrames = 30;  // loading, layout, the first routines
};

// One booted program. Benchmarks keep it while Google Benchmark runs the same
// case again and replace it for another case.
struct ProgramRun {
    std::filesystem::path dir;
    std::unique_ptr<Platform::Application> app;
    std::string error;

    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    virtual ~ProgramRun() {
        app.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // What the program's loop does once: poll, step the engine (update, paint, render), present.
    void Frame() {
        app->backend().PollEvents();
        app->engine().Step(FrameSeconds);
        app->backend().Present();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Tap(Platform::Vector2 p) {
        Platform::InputSystem::InjectMouseMove(p);
        Platform::InputSystem::InjectMouseButton(0, true, p);
        Frame();
        Platform::InputSystem::InjectMouseButton(0, false, p);
        Frame();
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    // Boots on a fresh temporary data and cache folder; `registerScenes` adds the
    // scenes the program may open, `fallbackScene` is opened when `options.scene` is unknown.
    bool Boot(const std::string& tag, const BootOptions& options, const std::function<void()>& registerScenes,
              const std::string& fallbackScene) {
        std::string pattern = "/tmp/tivolanti-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data())) return Fail("no temporary directory");
        dir = pattern;
        std::vector<std::string> args = {"--headless",
                                         "--window",
                                         std::to_string(options.width) + "x" + std::to_string(options.height),
                                         "--scene",
                                         options.scene,
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--cache-dir",
                                         (dir / "cache").string(),
                                         "--content-dir",
                                         ContentDir()};
        if (options.threads > 0) args.insert(args.end(), {"--threads", std::to_string(options.threads)});
        std::string why;
        auto parsed = Platform::Application::ParseCommandLine(args, &why);
        if (!parsed) return Fail(why);
        app = std::make_unique<Platform::Application>(*parsed);
        if (!app->Boot(registerScenes, fallbackScene)) return Fail("the scene does not boot");
        Frames(options.settleFrames);
        return true;
    }
};

// A booted program with a paint surface the pen pours on.
struct PourRun : ProgramRun {
    TexturePaintScript* surface = nullptr;
    int frame = 0;

    // A point of the drawing on screen (uv 0..1 across the paint surface).
    Platform::Vector2 SurfacePoint(Platform::Vector2 uv) const {
        using Platform::Vector3;
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 s = Platform::Camera::main()->WorldToScreenPoint(
            surface->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z}));
        return {s.x, s.y};
    }
    // The pen's way over the drawing: a circle a quarter of the drawing
    // wide, about 5 screen pixels a frame at 1280 x 800.
    Platform::Vector2 PourPoint(int f) const {
        const float a = static_cast<float>(f) * 0.04f;
        return SurfacePoint({0.5f + 0.22f * std::cos(a), 0.5f + 0.22f * std::sin(a)});
    }
    // Peels the regions under the pen's way with the peeler (selected at the
    // start), picks the red pen, presses and pours for a second.
    bool StartPouring() {
        using Platform::InputSystem;
        if (!surface || !Platform::Camera::main()) return Fail("the scene has no paint surface or camera");
        constexpr int Peels = 16;
        for (int i = 0; i < Peels; ++i) Tap(PourPoint(static_cast<int>(std::lround(i * (6.2832 / 0.04) / Peels))));
        const Platform::Vector2 red = ObjectPoint("Red");
        if (red.x < 0) return Fail("the scene has no red pen");
        Tap(red);
        // A pen of the user interface is a toggle; the drawing scene's pens are quads.
        if (auto* pen = Platform::SceneObject::Find("Red")->GetComponent<Platform::UI::Toggle>(); pen && !pen->isOn)
            return Fail("the tap did not choose the red pen");
        InputSystem::InjectMouseMove(PourPoint(0));
        InputSystem::InjectMouseButton(0, true, PourPoint(0));
        Frame();
        for (frame = 1; frame < 60; ++frame) {
            InputSystem::InjectMouseMove(PourPoint(frame));
            Frame();
        }
        if (PaintedPixels() < 1000) return Fail("the pen pours no sand");
        return true;
    }
    // One more frame of pouring along the way.
    void PourFrame() {
        Platform::InputSystem::InjectMouseMove(PourPoint(frame++));
        Frame();
    }
    int PaintedPixels() const {
        int n = 0;
        if (auto* rt = dynamic_cast<const Platform::RenderTexture*>(surface->PaintTexture()))
            for (Platform::Color32 c : rt->Pixels()) n += c.a > 0;
        else if (auto* t = dynamic_cast<const Platform::Texture2D*>(surface->PaintTexture()))
            for (Platform::Color32 c : t->GetPixels32()) n += c.a > 0;
        return n;
    }
};

// The run of the case being measured, kept while Google Benchmark calls the
// same case again and replaced for another case.
template <class RunT, class Key>
struct RunSlot {
    std::unique_ptr<RunT> run;
    Key key{};

    // The kept run for `k`, or a new one booted by `boot(run)`; on failure the case is skipped with its error.
    template <class BootFn>
    RunT* Get(benchmark::State& state, const Key& k, BootFn&& boot) {
        if (run && key == k) return run.get();
        run.reset();
        run = std::make_unique<RunT>();
        key = k;
        if (!boot(*run)) {
            state.SkipWithError(run->error.c_str());
            run.reset();
            return nullptr;
        }
        return run.get();
    }
    void Reset() { run.reset(); }
};

// The kept run of the pouring benchmarks: (case, width, height, threads).
using PourKey = std::tuple<int, int, int, int>;
inline RunSlot<PourRun, PourKey>& PourSlot() {
    static RunSlot<PourRun, PourKey> slot;
    return slot;
}

// Per-frame wall-clock times of a case, reported as counters: the median,
// the 99th percentile, the slowest frame and how many passed 8 ms.
struct FrameTimes {
    std::vector<double> ms;
    void Add(double frameMs) { ms.push_back(frameMs); }
    void Report(benchmark::State& state) {
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        double total = 0;
        for (double t : ms) total += t;
        state.counters["mean_ms"] = total / double(ms.size());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
        state.counters["over8ms"] = double(ms.end() - std::upper_bound(ms.begin(), ms.end(), 8.0));
    }
};

// main() of a program benchmark: warnings and errors still reach the terminal,
// the per-boot lines do not; `teardown` takes the kept program down before
// the statics it uses go.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& teardown) {
    Platform::SetLogSink([](Platform::LogLevel level, const std::string& line) {
        if (level != Platform::LogLevel::Info) std::fprintf(stderr, "%s\n", line.c_str());
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (teardown) teardown();
    benchmark::Shutdown();
    return 0;
}

}  // namespace BenchSupport
