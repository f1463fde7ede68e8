// The maker's save: the whole sequence through the screen (a press of the
// save button until the pair of files is written, the album reloaded and the
// drawing scene asked for), and its pixel work alone (processing pass drawn,
// binarised, thinned and, with a photo, marked; the high-definition pass
// drawn; both encoded). The panel holds six shapes. The peer in the same run
// is the bare thinning of the same processing pass (ImageThinning::Thin).
//
//   MakerBench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "catalogue/AlbumCoordinator.h"
#include "maker/DrawingMakerController.h"
#include "maker/DrawingMakerSave.h"
#include "maker/ImageThinning.h"
#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/ScriptedInput.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "scenes/ShellScenes.h"
#include "support/EngineSession.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace {

Vector2 CentreOf(const SceneObject& o) {
    Vector3 c[4];
    o.rectTransform()->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

// The maker screen headless with six shapes placed through taps; with a photo when asked.
struct MakerSession {
    BenchSupport::EngineSession session{"makerbench"};
    Engine* engine = session.engine.get();
    std::unique_ptr<ScriptedInput> input;
    DrawingMakerController* maker = nullptr;

    explicit MakerSession(bool photo) {
        input = std::make_unique<ScriptedInput>(*engine);
        if (photo) {
            auto* t = AssetRegistry::Create<Texture2D>(1028, 720, "BenchPhoto");
            AssetRegistry::SetPinned(t, true);
            auto px = t->Pixels();
            for (size_t i = 0; i < px.size(); ++i) px[i] = Color32(uint8_t(i % 200), 160, uint8_t(i / 4096 % 200), 255);
            AlbumCoordinator::SharedAlbumCoordinator()->SetBackgroundTexture(t);
        }
        SceneManager::LoadScene("DrawingMaker");
        for (int i = 0; i < 60; ++i) engine->Step(1.0f / 60);
        maker = SceneObject::FindObjectOfType<DrawingMakerController>();
        SceneObject* panel = SceneObject::Find("DrawingMaker")->FindChild("Content/Drawing");
        const char* shapes[] = {"fish", "cat", "bird", "snail", "butterfly", "turtle"};
        for (int k = 0; k < 6; ++k) {
            SceneObject* s = SceneObject::Find("DrawingMaker")->FindChild(
                std::string("Content/ShapeList/Viewport/Rows/animals/") + shapes[k] + "Cell/" + shapes[k]);
            if (!s) continue;
            input->Tap(CentreOf(*s));
            input->Tap(CentreOf(*panel) + Vector2{-250.0f + 100.0f * float(k), k % 2 ? 90.0f : -90.0f});
        }
    }
};

void BM_MakerSaveSequence(benchmark::State& state) {
    MakerSession session(state.range(0) != 0);
    if (!session.maker) {
        state.SkipWithError("no maker screen");
        return;
    }
    for (auto _ : state) {
        session.maker->SaveConfirmButtonWasPressed();
        // The sequence waits 0.1 s between its steps; frames of 0.1 s keep the timing about the work.
        int frames = 0;
        while (session.maker->AlreadySaving() && frames++ < 20) session.engine->Step(0.1f);
    }
    if (!session.maker->LastSaveError().empty()) state.SkipWithError(session.maker->LastSaveError().c_str());
    state.SetLabel(state.range(0) ? "photo" : "blank page");
}
BENCHMARK(BM_MakerSaveSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MakerSavePixels(benchmark::State& state) {
    using namespace DrawingMakerSave;
    MakerSession session(state.range(0) != 0);
    const bool photo = state.range(0) != 0;
    const Color32 blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    for (auto _ : state) {
        Picture render = RenderPanel(*session.maker->drawing, ProcessingWidth, ProcessingHeight, false, photo ? blue : white);
        Picture processing = ProcessingPicture(render, photo, blue);
        Picture hd = RenderPanel(*session.maker->drawing, HdWidth, HdHeight, true, white);
        benchmark::DoNotOptimize(processing.pixels.data());
        benchmark::DoNotOptimize(hd.pixels.data());
    }
    state.SetLabel(photo ? "photo" : "blank page");
}
BENCHMARK(BM_MakerSavePixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ThinProcessingPass_Peer(benchmark::State& state) {
    using namespace DrawingMakerSave;
    MakerSession session(false);
    Picture render = RenderPanel(*session.maker->drawing, ProcessingWidth, ProcessingHeight, false, {255, 255, 255, 255});
    std::vector<uint8_t> base(render.pixels.size());
    for (size_t i = 0; i < base.size(); ++i) {
        const Color32 c = render.pixels[i];
        base[i] = c.r >= BinariseThreshold && c.g >= BinariseThreshold && c.b >= BinariseThreshold ? 0 : 1;
    }
    for (auto _ : state) {
        std::vector<uint8_t> cells = base;
        ImageThinning::Thin(cells, ProcessingWidth, ProcessingHeight);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_ThinProcessingPass_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
