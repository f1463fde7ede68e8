// The paint surface's stamp cycle: one pen with a 64 x 64 sand brush whose
// stamp covers 64 x 64 target pixels, on targets of 512, 1024 and 2048
// pixels, through the rectangle path; full-target passes (what a GPU does,
// two passes over the whole target per stamp) are the peer. Also the fade
// pass on 1024 x 1024 and a cycle of 16 batched disc actors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "painting/SandBrushTextures.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintScript.h"
#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace {

// Times the paint surface by driving it directly inside the benchmark loop. Rig builds an engine
// with one surface and its actors, either a single pen or a number of discs, lets 20 frames pass
// and then attaches the mask. After that no engine frames run: a benchmark moves the actors and
// calls ForceColorUpdate, or calls DissipateColor alone. Each run builds its own Rig before its
// loop, so setup is not timed and no paint carries over.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    TexturePaintScript* surface = nullptr;
    std::vector<TexturePaintInfluenceActor*> actors;

    Rig(int side, bool fullTarget, int discs = 0, bool fading = false) {
        SetLogSink([](LogLevel, const std::string&) {});
        {
            ConstructionScope scope;
            SceneObject& o = SceneObject::Create("Surface");
            o.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(10, 10);
            surface = &o.AddComponent<TexturePaintScript>();
            // The pen's size further down is derived from this value, so that a stamp covers the
            // same number of pixels on each target: 64 / 1024 * 10 / 1.8 is about 0.35, and a side
            // of 2048 gives half of that.
            surface->resolution = side;
            surface->colorUpdateFPS = 0;
            surface->useColorDissipation = fading;
            surface->colorDissipation = 0.5f;
            surface->startingColor = Color::Clear();
            surface->updateDelay = 0;
            surface->fullTargetPasses = fullTarget;
            if (discs == 0) {
                auto& pen = SceneObject::Create("Pen").AddComponent<TexturePaintInfluenceActor>();
                pen.colorDetails.useColorMaskTexture = true;
                pen.colorDetails.colorMaskTexture = SandBrushTextures::CreateBrush(64, 7);
                pen.colorDetails.colorValue = {0.9f, 0.4f, 0.2f, 1};
                // 1.8 x size world units of a 10-unit surface = 64 target pixels.
                pen.colorDetails.colorSize = 64.0f / float(side) * 10.0f / 1.8f;
                actors.push_back(&pen);
            }
            for (int i = 0; i < discs; ++i) {
                auto& disc = SceneObject::Create("Disc").AddComponent<TexturePaintInfluenceActor>();
                disc.colorDetails.colorValue = {0.2f, 0.5f, 0.9f, 1};
                disc.colorDetails.colorSize = 0.25f;
                actors.push_back(&disc);
            }
        }
        // The construction scope has closed by now, with the fields set. The surface's material is
        // dereferenced for the mask only after these 0.4 simulated seconds.
        engine->RunFrames(20, 0.02f);
        // A peeled-regions mask of a drawing's size, as the scene wires it.
        auto* mask = AssetRegistry::Create<Texture2D>(1024, 720);
        for (Color32& c : mask->Pixels()) c = {255, 255, 255, 255};
        mask->Apply();
        surface->impulseLocationTexMat->SetTexture("stickyMask", mask);
    }
    ~Rig() {
        // Reset here, not left to member destruction after this body, so that anything the engine
        // logs while closing still meets the silent sink.
        engine.reset();
        SetLogSink(nullptr);
    }
    void Move(int i) {
        for (size_t k = 0; k < actors.size(); ++k) {
            // Actors follow one curve, each one unit of t ahead of the one before. Both
            // coordinates stay within 3.5 of the origin: i = 1 and k = 0 give t = 0.05, x about
            // 0.17 and z about 3.49.
            const float t = 0.05f * float(i) + float(k);
            actors[k]->transform().SetPosition({3.5f * std::sin(t), 0, 3.5f * std::cos(1.3f * t)});
        }
    }
};

void BM_StampCycle(benchmark::State& state, bool fullTarget) {
    Rig rig(static_cast<int>(state.range(0)), fullTarget);
    int i = 0;
    for (auto _ : state) {
        rig.Move(++i);
        rig.surface->ForceColorUpdate();
    }
    state.counters["stamps/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StampCycleRectangle(benchmark::State& state) { BM_StampCycle(state, false); }
void BM_StampCycleFullTargetPeer(benchmark::State& state) { BM_StampCycle(state, true); }

void BM_BatchedDiscsCycle(benchmark::State& state) {
    // A non-zero disc count leaves the pen out, so the 16 discs are the only actors.
    Rig rig(1024, false, 16);
    int i = 0;
    for (auto _ : state) {
        rig.Move(++i);
        rig.surface->ForceColorUpdate();
    }
}

void BM_Fade(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    // With zero discs the Rig still makes a pen, but the loop neither moves it nor forces an
    // update, so the fade is timed alone.
    Rig rig(side, false, 0, true);
    for (auto _ : state) rig.surface->DissipateColor();
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

}  // namespace

BENCHMARK(BM_StampCycleRectangle)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampCycleFullTargetPeer)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchedDiscsCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fade)->Arg(1024)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
