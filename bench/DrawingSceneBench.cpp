// Whole frames of the drawing scene while a pen pours, booted headless the
// way the program boots (Platform::Application with the real content): the
// project's sand surface, the loose-sand surface, the undo snapshots of each
// stroke's first stamp and the redraw of what changed (the peer is
// SceneBench's PaintPour, the painting demo's pouring frame). At 1280 x 800
// and 1920 x 1080, on one thread (the goal: 8 ms at 1280 x 800) and on one
// per core ("threads:0").
//
//   DrawingSceneBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "painting/DrawingPenParts.h"
#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/backend/Application.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "scenes/DrawingScene.h"
#include "scenes/SharingHub.h"
#include "platform/core/Assets.h"
#include "platform/storage/File.h"
#include "scenes/PaintDemoScene.h"

using namespace Platform;

namespace {

enum class Mode { DrawingPour, PaintDemoPour };

constexpr float FrameSeconds = 1.0f / 60.0f;

std::string ContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

// One booted program; kept while the benchmark runs the same case again
// (Google Benchmark calls a case several times), replaced for another case.
struct Run {
    std::tuple<Mode, int, int, int> key;
    std::filesystem::path dir;
    std::unique_ptr<Application> app;
    TexturePaintScript* surface = nullptr;
    int frame = 0;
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

    // A point of the drawing on screen (uv 0..1 across the paint surface).
    Vector2 SurfacePoint(Vector2 uv) const {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 s = Camera::main()->WorldToScreenPoint(
            surface->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z}));
        return {s.x, s.y};
    }
    // The centre of a button on screen: a user-interface control (the
    // painting demo's pens) or a quad of the drawing scene.
    static Vector2 ObjectPoint(const char* name) {
        SceneObject* o = SceneObject::Find(name);
        if (!o) return {-1, -1};
        if (o->rectTransform()) {
            Vector3 corners[4];
            o->rectTransform()->GetWorldCorners(corners);
            return Vector2(corners[0] + corners[2]) * 0.5f;
        }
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
    // The pen's way over the drawing: a circle a quarter of the drawing
    // wide, about 5 screen pixels a frame at 1280 x 800.
    Vector2 PourPoint(int f) const {
        const float a = static_cast<float>(f) * 0.04f;
        return SurfacePoint({0.5f + 0.22f * std::cos(a), 0.5f + 0.22f * std::sin(a)});
    }

    bool Boot(Mode mode, int width, int height, int threads) {
        char pattern[] = "/tmp/tivolanti-drawingbench-XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no temporary directory");
        dir = pattern;
        std::vector<std::string> args = {
            "--headless",
            "--window",
            std::to_string(width) + "x" + std::to_string(height),
            "--scene",
            mode == Mode::DrawingPour ? Tivolanti::Scenes::DrawingSceneName : Tivolanti::Scenes::PaintDemoSceneName,
            "--data-dir",
            (dir / "data").string(),
            "--cache-dir",
            (dir / "cache").string(),
            "--content-dir",
            ContentDir()};
        // 0 stands for the program's default: one thread per core.
        if (threads > 0) args.insert(args.end(), {"--threads", std::to_string(threads)});
        std::string why;
        auto options = Application::ParseCommandLine(args, &why);
        if (!options) return Fail(why);
        app = std::make_unique<Application>(*options);
        const auto registerScenes = [] {
            Tivolanti::Scenes::RegisterDrawingScene();
            Tivolanti::Scenes::RegisterPaintDemoScene();
        };
        if (!app->Boot(registerScenes, Tivolanti::Scenes::PaintDemoSceneName)) return Fail("the scene does not boot");
        // Loading, layout, the first routines, the project restore (and the drawing screen's pens wheel fanning out).
        Frames(mode == Mode::DrawingPour ? 100 : 30);
        if (mode == Mode::DrawingPour) {
            // The project's sand surface (the one with the sticky mask), not the loose sand.
            if (SceneObject* sand = SceneObject::Find("Sand")) surface = sand->GetComponent<TexturePaintScript>();
            // The pen never runs dry here: every measured frame pours.
            if (auto* filler = SceneObject::FindObjectOfType<DrawingSandPenFiller>()) filler->drainPerSecond = 0;
        } else {
            surface = SceneObject::FindObjectOfType<TexturePaintScript>();
        }
        if (!surface || !Camera::main()) return Fail("the scene has no paint surface or camera");
        // Peel the regions under the pen's way with the peeler (selected at
        // start), pick red, press and keep pouring.
        constexpr int Peels = 16;
        for (int i = 0; i < Peels; ++i) Tap(PourPoint(static_cast<int>(std::lround(i * (6.2832 / 0.04) / Peels))));
        const Vector2 red = ObjectPoint("Red");
        if (red.x < 0) return Fail("the painting demo has no red pen");
        Tap(red);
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
    int PaintedPixels() const {
        int n = 0;
        if (auto* rt = dynamic_cast<const RenderTexture*>(surface->PaintTexture()))
            for (Color32 c : rt->Pixels()) n += c.a > 0;
        else if (auto* t = dynamic_cast<const Texture2D*>(surface->PaintTexture()))
            for (Color32 c : t->GetPixels32()) n += c.a > 0;
        return n;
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

void BM_Scene(benchmark::State& state, Mode mode) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    auto& run = Current();
    const auto key = std::make_tuple(mode, width, height, threads);
    if (!run || run->key != key) {
        run.reset();
        run = std::make_unique<Run>();
        run->key = key;
        if (!run->Boot(mode, width, height, threads)) {
            state.SkipWithError(run->error.c_str());
            run.reset();
            return;
        }
    }
    for (auto _ : state) {
        InputSystem::InjectMouseMove(run->PourPoint(run->frame++));
        run->Frame();
    }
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
    // Warnings and errors still reach the terminal; the per-boot lines do not.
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
