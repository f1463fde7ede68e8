// The selection screens: swiping through the drawing pages of an album of 100
// drawings at 1280 x 800 (every frame timed: median, 99th percentile and the
// worst one; the peer is the same swipe drawn whole every frame), and building
// the pages of the child's album of 20 saved paintings: after a restart with the
// small preview copies kept on disk, after a restart without them (the peer:
// every painting decoded), with the copies still in memory, and the first
// build ever (decoded and written for the next run).
//
//   SelectionBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingSelectionController.h"
#include "catalogue/DrawingTextureCache.h"
#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectPreviewCache.h"
#include "foundation/PrefsSerializer.h"
#include "platform/Engine.h"
#include "platform/core/ThreadPool.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/ScaledCopies.h"
#include "projects/ProjectCoordinator.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellScenes.h"
#include "support/EngineSession.h"

using namespace Platform;
using Clock = std::chrono::steady_clock;
namespace Sel = Tivolanti::UI;
using Tivolanti::Drawings::AlbumCoordinator;

namespace {

// Ten drawings of the built-in albums, two from each of the first five (whatever the content calls them).
std::vector<std::string> Prefixes() {
    std::vector<std::string> out;
    for (auto* album : AlbumCoordinator::SharedAlbumCoordinator()->Albums()) {
        if (album->ContainsTiles() || album->MadeByUser()) continue;
        const auto& drawings = album->Drawings();
        for (size_t i = 0; i < drawings.size() && i < 2 && out.size() < 10; ++i)
            out.push_back(drawings[i]->TextureNamePrefix());
    }
    return out;
}

struct Session : BenchSupport::EngineSession {
    explicit Session(bool draw = true) : EngineSession("selectionbench", 1280, 800, draw) {
        Sel::ProjectPreviewCache::Clear();
    }
    Sel::DrawingSelectionController* Pages() { return SceneObject::FindObjectOfType<Sel::DrawingSelectionController>(); }
    // Opens the drawing pages and returns the CPU time of the frames until every entry shows its preview.
    double OpenPages() {
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSelectionSceneName);
        double spent = 0;
        for (int i = 0; i < 2000; ++i) {
            spent += Frame();
            auto* pages = Pages();
            if (!pages || pages->SettingUp()) continue;
            bool ready = true;
            for (auto* page : pages->Root()->Pages().Components())
                for (auto* e : page->DrawingEntries())
                    if (e->sceneObject().ActiveSelf() && !e->PreviewReady()) ready = false;
            if (ready) break;
        }
        return spent;
    }
};

// A content album of `count` drawings made current.
void MakeAlbum(int count) {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    const auto prefixes = Prefixes();
    ConstructionScope scope;
    SceneObject& o = SceneObject::Create("Hundred");
    DontDestroyOnLoad(o);
    auto& album = o.AddComponent<Tivolanti::Drawings::Album>();
    album.drawingsRoot = &o;
    album.albumName = "Hundred";
    for (int i = 0; i < count; ++i) {
        auto& d = SceneObject::Create("d" + std::to_string(i), &o).AddComponent<Drawing>();
        d.drawingName = "d" + std::to_string(i);
        d.textureNamePrefix = prefixes[size_t(i) % prefixes.size()];
    }
    albums->SetCurrentAlbum(&album);
}

void BM_SwipeDrawingPages100(benchmark::State& state) {
    const bool wholeFrames = state.range(0) != 0;
    // 0: the default; -1: one per hardware thread.
    RenderThreads::SetCount(state.range(1) < 0 ? ThreadPool::HardwareThreads() : int(state.range(1)));
    Session session;
    MakeAlbum(100);
    session.OpenPages();
    for (int i = 0; i < 60; ++i) session.Frame();
    Renderer::SetFullRedraw(wholeFrames);
    int phase = 0;
    BenchSupport::FrameTimes times;
    const auto copiesBefore = Platform::UI::ScaledCopies::CurrentStats();
    Vector2 pointer{1000, 400};
    for (auto _ : state) {
        // Swipe one page to the left, let it settle, then back; the pointer moves 26 px a frame.
        const int step = phase % 60;
        const bool left = (phase / 60) % 4 != 3;
        if (step == 0) InputSystem::InjectMouseButton(0, true, pointer = {left ? 1100.0f : 180.0f, 400});
        if (step > 0 && step <= 36) InputSystem::InjectMouseMove(pointer += Vector2(left ? -26 : 26, 0));
        if (step == 37) InputSystem::InjectMouseButton(0, false, pointer);
        ++phase;
        times.Add(session.Frame());
    }
    times.Report(state);
    const auto copies = Platform::UI::ScaledCopies::CurrentStats();
    state.counters["copied_draws"] = double(copies.drawsFromCopies - copiesBefore.drawsFromCopies) / double(phase);
    state.counters["copy_kpx"] = double(copies.keptPixels) / 1000.0;
    state.counters["threads_used"] = RenderThreads::Count();
    RenderThreads::SetCount(0);
}
BENCHMARK(BM_SwipeDrawingPages100)
    ->ArgNames({"whole_frames", "threads"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 0, -1}})
    ->Iterations(960)
    ->Unit(benchmark::kMillisecond);

// Twenty saved paintings of content drawings, each with a full-size preview.
void SavePaintings(int count) {
    PrefsSerializer record;
    record.SetKey(Tivolanti::Drawings::ProjectCoordinator::SavedProjectsPrefsKey);
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    const std::string data = Paths::PersistentDataPath();
    const std::vector<uint8_t> pixel = {1, 2, 3, 4};
    const auto prefixes = Prefixes();
    for (int i = 0; i < count; ++i) {
        const std::string project = "project_" + std::to_string(i);
        Drawing* drawing = albums->GetDrawing(prefixes[size_t(i) % prefixes.size()]);
        Texture2D* picture = drawing ? drawing->CompleteOrHdDrawing() : nullptr;
        if (!picture) continue;
        File::WriteAllBytes(data + "/" + project + ".png", picture->EncodeToPNG());
        File::WriteAllBytes(data + "/" + project + "_col0.data", pixel);
        // One pixel file per surface, as the drawing screen saves them.
        for (int k = 0; k < Tivolanti::Scenes::DrawingParts::ProjectSurfaceCount; ++k)
            File::WriteAllBytes(data + "/" + project + "_tex" + std::to_string(k) + ".data", pixel);
        record.AddEntry(project, drawing->DrawingName());
    }
    record.Serialize();
}

// How the build finds the previews: after a restart with the small copies kept
// on disk, after a restart without them (every painting decoded: the peer),
// still in memory from an earlier build, and the first build ever (decoded,
// and the copies written for the next run).
enum BuildCase { RestartStoredCopies = 0, RestartNoStoredCopies = 1, InMemory = 2, FirstEver = 3 };

void BM_BuildChildsAlbum20(benchmark::State& state) {
    const auto build = BuildCase(state.range(0));
    // Without drawing: the build alone; with it: the build plus the screen's entry fade, drawn whole each frame.
    Session session(state.range(1) != 0);
    Sel::ProjectPreviewCache::SetStoredCopiesEnabled(build != RestartNoStoredCopies);
    SavePaintings(20);
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    Tivolanti::Drawings::ProjectCoordinator::InstallProjectLink();
    albums->UserDrawingsAlbum()->ReloadDrawings();
    albums->SetCurrentAlbum(albums->UserDrawingsAlbum());
    if (albums->UserDrawingsAlbum()->Drawings().size() != 20) state.SkipWithError("the child's album is not 20 drawings");
    session.OpenPages();  // also keeps the small copies on disk when they are on
    if (build != InMemory && Sel::ProjectPreviewCache::Decodes() == 0)
        state.SkipWithError("no saved painting was shown");
    uint64_t decodes = 0, stored = 0;
    for (auto _ : state) {
        if (build != InMemory) {
            // A new run: nothing decoded in memory, neither the previews nor the drawings' own pictures.
            state.PauseTiming();
            Sel::ProjectPreviewCache::Clear();
            Sel::PreviewThumbnails::Clear();
            Tivolanti::Drawings::DrawingTextureCache::SharedCache()->Clear();
            if (build == FirstEver) std::filesystem::remove_all(session.dir / "cache" / "previews");
            state.ResumeTiming();
        }
        const uint64_t before = Sel::ProjectPreviewCache::Decodes(),
                       storedBefore = Sel::ProjectPreviewCache::StoredCopiesRead();
        // The album reloads its list as it does after every save, then the pages are built.
        albums->UserDrawingsAlbum()->ReloadDrawings();
        const double ms = session.OpenPages();
        decodes = Sel::ProjectPreviewCache::Decodes() - before;
        stored = Sel::ProjectPreviewCache::StoredCopiesRead() - storedBefore;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["decodes"] = double(decodes);
    state.counters["stored_reads"] = double(stored);
    Sel::ProjectPreviewCache::SetStoredCopiesEnabled(true);
}
BENCHMARK(BM_BuildChildsAlbum20)
    ->ArgNames({"case", "drawn"})
    ->ArgsProduct({{RestartStoredCopies, RestartNoStoredCopies, InMemory, FirstEver}, {0, 1}})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
