// One frame of a 1280 x 800 screen through the software raster: a full-screen
// textured background, four full-screen alpha-blended layers and 40
// widget-sized alpha-blended quads. pixman composites the same four layers
// in the same run as the peer (PIXMAN_OP_OVER on premultiplied a8r8g8b8).
// Our cases run on one thread, like the peer, on four and on one per core.
//
//   RenderBench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define HAVE_PIXMAN 1
#elif __has_include(<pixman-1/pixman.h>)
#include <pixman-1/pixman.h>
#define HAVE_PIXMAN 1
#endif

using namespace Platform;

namespace {

constexpr int W = 1280, H = 800;
constexpr int Layers = 4, Widgets = 40;
constexpr int WidgetW = 180, WidgetH = 72;

struct Pixels {
    int width = 0, height = 0;
    std::vector<Color32> data;
    RasterImage Image() const { return {data.data(), width, height, width, RasterWrap::Clamp, RasterWrap::Clamp}; }
};

Pixels Background() {
    Pixels p{1024, 640, std::vector<Color32>(1024 * 640)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.data[size_t(y * p.width + x)] = {uint8_t(x / 4), uint8_t(y / 3), uint8_t((x ^ y) & 255), 255};
    return p;
}

// Like the painting's layers: large clear areas, solid sand, soft edges.
Pixels Layer(int seed) {
    Pixels p{W, H, std::vector<Color32>(size_t(W) * H)};
    std::mt19937 rng{static_cast<uint32_t>(seed)};
    std::uniform_int_distribution<int> byte(0, 255);
    const float cx = W * (0.3f + 0.1f * seed), cy = H * (0.4f + 0.05f * seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float d = std::hypot(x - cx, y - cy) / 400.0f;
            const int a = std::clamp(int((1.4f - d) * 255), 0, 255);  // opaque core, soft ring, clear outside
            p.data[size_t(y * W + x)] = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(a)};
        }
    return p;
}

Pixels Widget(int seed) {
    Pixels p{128, 48, std::vector<Color32>(128 * 48)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool edge = x < 4 || y < 4 || x >= p.width - 4 || y >= p.height - 4;
            p.data[size_t(y * p.width + x)] = {uint8_t(40 * seed), 200, uint8_t(x * 2), uint8_t(edge ? 96 : 230)};
        }
    return p;
}

struct Scene {
    Pixels background = Background();
    std::vector<Pixels> layers, widgets;
    std::vector<Color32> screen = std::vector<Color32>(size_t(W) * H, Color32{0, 0, 0, 255});
    Scene() {
        for (int i = 0; i < Layers; ++i) layers.push_back(Layer(i));
        for (int i = 0; i < 4; ++i) widgets.push_back(Widget(i));
    }
    RasterTarget Target() { return {screen.data(), W, H, W}; }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void DrawBackground(Scene& s) {
    DrawState opaque;
    opaque.blend = BlendMode::Copy;
    Raster::DrawQuad(s.Target(), Rect(0, 0, W, H), s.background.Image(), Rect(0, 0, 1, 1), opaque);
}

void DrawLayers(Scene& s) {
    for (auto& layer : s.layers) Raster::DrawQuad(s.Target(), Rect(0, 0, W, H), layer.Image(), Rect(0, 0, 1, 1));
}

void DrawWidgets(Scene& s) {
    for (int i = 0; i < Widgets; ++i) {
        const float x = float((i % 8) * 158 + 8), y = float((i / 8) * 150 + 30);
        Raster::DrawQuad(s.Target(), Rect(x, y, WidgetW, WidgetH), s.widgets[size_t(i % 4)].Image(), Rect(0, 0, 1, 1));
    }
    // Text: glyph runs of the labels are drawn here once the user interface
    // renders text (Raster::DrawQuad from a glyph atlas, alpha-blended).
}

constexpr double FramePixels = double(W) * H * (1 + Layers) + double(Widgets) * WidgetW * WidgetH;

// Our cases run on one thread (like the peer), on four and on one per core ("threads:0").
struct UseThreads {
    explicit UseThreads(const benchmark::State& state) { RenderThreads::SetCount(int(state.range(0))); }
    ~UseThreads() { RenderThreads::SetCount(1); }
};
void Threads(benchmark::internal::Benchmark* b) { b->ArgName("threads")->Arg(1)->Arg(4)->Arg(0); }

void SetCounters(benchmark::State& state, double pixels) {
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Frame(benchmark::State& state) {
    const UseThreads threads(state);
    Scene& s = TheScene();
    for (auto _ : state) {
        DrawBackground(s);
        DrawLayers(s);
        DrawWidgets(s);
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, FramePixels);
}
BENCHMARK(BM_Frame)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Background(benchmark::State& state) {
    const UseThreads threads(state);
    Scene& s = TheScene();
    for (auto _ : state) {
        DrawBackground(s);
        benchmark::ClobberMemory();
    }
    SetCounters(state, double(W) * H);
}
BENCHMARK(BM_Background)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Layers(benchmark::State& state) {
    const UseThreads threads(state);
    Scene& s = TheScene();
    DrawBackground(s);
    for (auto _ : state) {
        DrawLayers(s);
        benchmark::ClobberMemory();
    }
    SetCounters(state, double(W) * H * Layers);
}
BENCHMARK(BM_Layers)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Widgets(benchmark::State& state) {
    const UseThreads threads(state);
    Scene& s = TheScene();
    for (auto _ : state) {
        DrawWidgets(s);
        benchmark::ClobberMemory();
    }
    SetCounters(state, double(Widgets) * WidgetW * WidgetH);
}
BENCHMARK(BM_Widgets)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SSE2 "over" kernel across one layer, clean and after each AVX kernel
// has blended one 180-pixel span (a tail of four: the case that once left
// the upper YMM state dirty). The times should match; "dirty" is XINUSE's
// upper-YMM bit right after the AVX kernel, where the CPU can report it.
#if defined(__x86_64__) && defined(__GNUC__)
bool CanReadXinuse() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
    return (a & (1u << 2)) != 0;
}
int UpperYmmInUse() {
    uint32_t lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo >> 2) & 1;
}
#else
bool CanReadXinuse() { return false; }
int UpperYmmInUse() { return 0; }
#endif

const Raster::SpanKernel* KernelNamed(const std::string& name) {
    for (const auto& k : Raster::SpanKernels())
        if (name == k.name) return &k;
    return nullptr;
}

void BM_Sse2OverAfter(benchmark::State& state, const char* before) {
    Scene& s = TheScene();
    const Raster::SpanKernel* sse2 = KernelNamed("over sse2");
    const Raster::SpanKernel* avx = before ? KernelNamed(before) : nullptr;
    if (!sse2 || (before && !avx)) {
        state.SkipWithError("the CPU has no such kernel");
        return;
    }
    const Pixels& layer = s.layers[0];
    std::vector<Color32> screen(size_t(W) * H, Color32{10, 20, 30, 255});
    std::vector<Color32> span(180, Color32{1, 2, 3, 255});
    int dirty = 0;
    const bool readable = CanReadXinuse();  // CPUID, slow in a virtual machine: once
    for (auto _ : state) {
        if (avx) {
            avx->run(span.data(), layer.data.data(), 180);
            dirty |= readable ? UpperYmmInUse() : 0;
        }
        for (int y = 0; y < H; ++y) sse2->run(screen.data() + size_t(y) * W, layer.data.data() + size_t(y) * W, W);
        benchmark::ClobberMemory();
    }
    if (readable) state.counters["dirty"] = dirty;
    SetCounters(state, double(W) * H);
}
BENCHMARK_CAPTURE(BM_Sse2OverAfter, clean, nullptr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sse2OverAfter, over_avx2, "over avx2")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sse2OverAfter, multiply_avx2, "multiply avx2")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef HAVE_PIXMAN
// The same four layers, premultiplied, composited by pixman onto an opaque screen.
void BM_PixmanLayers(benchmark::State& state) {
    Scene& s = TheScene();
    std::vector<std::vector<uint32_t>> layers;
    for (auto& layer : s.layers) {
        std::vector<uint32_t> argb(layer.data.size());
        for (size_t i = 0; i < argb.size(); ++i) {
            const Color32 c = layer.data[i];
            auto pm = [&](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
            argb[i] = (uint32_t(c.a) << 24) | (pm(c.r) << 16) | (pm(c.g) << 8) | pm(c.b);
        }
        layers.push_back(std::move(argb));
    }
    std::vector<uint32_t> screen(size_t(W) * H, 0xFF000000u);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, screen.data(), W * 4);
    std::vector<pixman_image_t*> srcs;
    for (auto& l : layers) srcs.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, l.data(), W * 4));
    for (auto _ : state) {
        for (auto* src : srcs) pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    for (auto* src : srcs) pixman_image_unref(src);
    pixman_image_unref(dst);
    SetCounters(state, double(W) * H * Layers);
}
BENCHMARK(BM_PixmanLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The same frame through the engine: a camera and mesh quads (background,
// four layers) drawn by the renderer, which takes the quad path for them.
void BM_RendererFrame(benchmark::State& state) {
    const UseThreads threads(state);
    Scene& s = TheScene();
    Engine engine;
    Renderer::SetScreenSize(W, H);
    auto texture = [](const Pixels& p) {
        auto* t = AssetRegistry::Create<Texture2D>(p.width, p.height);
        t->SetPixels32(p.data);
        t->wrapMode = TextureWrapMode::Clamp;
        t->Apply();
        return t;
    };
    SceneObject& camObject = SceneObject::Create("Camera");
    camObject.transform().SetPosition({0, 0, -10});
    Camera& cam = camObject.AddComponent<Camera>();
    cam.orthographic = true;
    cam.orthographicSize = H / 2.0f;
    cam.clearFlags = CameraClearFlags::Nothing;
    auto quad = [&](Texture2D* t, const char* shader, float z) {
        SceneObject& o = SceneObject::Create("Quad");
        o.transform().SetPosition({0, 0, z});
        o.AddComponent<MeshFilter>().mesh = Mesh::Quad(W, H);
        auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
        m->SetMainTexture(t);
        o.AddComponent<MeshRenderer>().SetSharedMaterial(m);
    };
    quad(texture(s.background), "Unlit/Texture", 10);
    for (int i = 0; i < Layers; ++i) quad(texture(s.layers[size_t(i)]), "Unlit/Transparent", float(5 - i));
    for (auto _ : state) {
        Renderer::RenderFrame();
        benchmark::ClobberMemory();
    }
    SetCounters(state, double(W) * H * (1 + Layers));
}
BENCHMARK(BM_RendererFrame)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
