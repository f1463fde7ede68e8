// Projects and undo on a painting of the size the drawing scene has: two
// 1024 x 1024 paint surfaces and a 1024 x 720 peeled-regions mask, painted
// with real sand strokes of the paint surface (a 64-pixel sand brush).
//
//   Save      the whole project: mask, both surfaces and the preview PNG
//   Load      validity check and read back into the surfaces
//   Take      a snapshot at the start of a stroke (nothing changed yet) and
//             at its end (the tiles the stroke touched)
//   Undo      an undo (snapshot for redo + apply), and a bare Apply
//   Memory    50 strokes on the undo stack, beside 50 full copies; and the
//             worst case, 50 strokes that each pour over a whole surface
//             (blocks beyond the 100 MB budget go to the scratch file)
//   Codec     the snapshot codec (LZ4 per 64 x 64 tile) on the painted
//             pixels, beside a plain memcpy of the same pixels and zlib
//             level 1 on the same tiles
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "painting/SandBrushTextures.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintProxy.h"
#include "painting/TexturePaintScript.h"
#include "painting/TexturePaintShaders.h"
#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/Project.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "projects/TiledPixelSnapshot.h"
#include "regions/ImageRegionFiller.h"
#include "scenes/DrawingSceneParts.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
namespace fs = std::filesystem;

namespace {

// Times saving, loading, undo and the snapshot codec on one painting that lives as long as the
// process. Every benchmark reaches the same Rig through TheRig, so strokes, peeled regions and
// undo steps left by one are the starting state of the next. Paint gets in through Stroke and
// Fill, or through loops that move the pen and force updates themselves, and EndPaintingStroke
// closes each stroke. The codec cases copy the painted pixels out first and work on the copies.
// Side is the width and height of both surfaces.
constexpr int Side = 1024;

struct Rig {
    // The root of everything this run writes: data, cache and pictures lie below it, and the
    // destructor deletes it whole.
    fs::path dir;
    std::unique_ptr<Engine> engine;
    std::vector<TexturePaintScript*> surfaces;
    TexturePaintInfluenceActor* pen = nullptr;
    Texture2D* mask = nullptr;
    ImageRegionFiller* filler = nullptr;
    ProjectUndoController* undo = nullptr;
    ProjectCoordinator* coordinator = nullptr;
    Drawing* drawing = nullptr;
    // A fixed seed and plain remainders, not library distributions, give the same strokes for the
    // same sequence of calls on every standard library.
    std::mt19937 rng{11};

    Rig() {
        SetLogSink([](LogLevel, const std::string&) {});
        // The process id keeps two runs at the same time apart. The removal that follows clears
        // what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("tivolanti-projectbench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The preference database is opened inside this directory further down, so it has to exist
        // by then.
        fs::create_directories(dir / "data");
        PathSettings paths;
        paths.dataDir = (dir / "data").string();
        paths.cacheDir = (dir / "cache").string();
        paths.picturesDir = (dir / "pictures").string();
        paths.contentDir = TIVOLANTI_DEFAULT_CONTENT_DIR;
        Paths::Configure(paths);
        PreferenceStore::Open((dir / "data/preferences.db").string());
        engine = std::make_unique<Engine>();
        AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
        drawing = albums->GetDrawing("vehicles_car");
        albums->SetCurrentDrawing(drawing);
        TexturePaintShaders::Register();
        {
            ConstructionScope scope;
            for (int i = 0; i < 2; ++i) {
                SceneObject& o = SceneObject::Create("Surface" + std::to_string(i));
                // Surface 0 sits at x = 0 and surface 1 at x = 30. They are 10 units wide, so a
                // pen working on one is far out of reach of the other. Stroke and the hand-written
                // stroke loops rely on the same spacing of 30.
                o.transform().SetPosition({30.0f * float(i), 0, 0});
                o.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(10, 10);
                auto& s = o.AddComponent<TexturePaintScript>();
                s.resolution = Side;
                s.colorUpdateFPS = 0;
                s.useColorDissipation = false;
                s.startingColor = Color::Clear();
                s.updateDelay = 0;
                surfaces.push_back(&s);
            }
            pen = &SceneObject::Create("Pen").AddComponent<TexturePaintInfluenceActor>();
            pen->colorDetails.useColorMaskTexture = true;
            pen->colorDetails.colorMaskTexture = SandBrushTextures::CreateBrush(64, 7);
            // With Side at 1024 a 64-pixel stamp is 64 / 1024 * 10 = 0.625 units wide, and
            // dividing by 1.8 gives a size of about 0.35.
            pen->colorDetails.colorSize = 64.0f / float(Side) * 10.0f / 1.8f;
            mask = AssetRegistry::Create<Texture2D>(1024, 720, "PeeledRegions");
            filler = &SceneObject::Create("Filler").AddComponent<ImageRegionFiller>();
            // The filler and Fill work on the same texture, so pixels set through mask are the
            // filler's own target.
            filler->targetTexture = mask;

            // The preview and the undo controller as the drawing scene wires them, over both surfaces.
            undo = &Tivolanti::Scenes::DrawingParts::ProjectObjects(surfaces, *filler);
            undo->ProjectTextureRenderer()->project->SetOriginalDrawing(drawing);
        }
        engine->RunFrames(20, 0.02f);
        coordinator = ProjectCoordinator::SharedCoordinator();
        // Four regions and twelve strokes, six on each surface, so that even the first benchmark
        // finds a used painting and a filled undo history.
        for (int i = 0; i < 4; ++i) Fill();
        for (int i = 0; i < 12; ++i) Stroke(i % 2);
    }
    ~Rig() {
        // The order matters: the engine closes while the store is still open and the log still
        // silent, then the store closes before the directory holding its database is deleted.
        engine.reset();
        PreferenceStore::Close();
        fs::remove_all(dir);
        SetLogSink(nullptr);
    }

    // A sand stroke across surface i, one stamp per brush width, as the
    // scene pours it; the first stamp takes the undo snapshot.
    void Stroke(int i) {
        // The remainder runs from 0 to 999, so z lies between -4 and 3.992. The wave added below
        // moves it by at most 0.6, which keeps the pen within 4.6 of the middle line.
        const float z = -4.0f + 8.0f * float(rng() % 1000u) / 1000.0f;
        const float x0 = 30.0f * float(i);
        // 25 stamps from -4.5 to 4.5 lie 9 / 24 = 0.375 units apart, about 38 pixels. That is less
        // than the 64-pixel stamp, so neighbours overlap and the stroke has no gaps.
        for (int k = 0; k <= 24; ++k) {
            pen->transform().SetPosition({x0 - 4.5f + 9.0f * float(k) / 24.0f, 0, z + 0.6f * std::sin(float(k) * 0.4f)});
            surfaces[size_t(i)]->ForceColorUpdate();
        }
        undo->EndPaintingStroke();
    }
    // A region peeled into the mask: a blob of the mask set, with the
    // filler's events around it.
    void Fill() {
        // The centre may be anywhere on the mask and the radius is 40 to 119, so the loops below
        // clip the square to the texture. With cx = 10 and r = 40, x runs from 0 to 49.
        const int cx = int(rng() % 1024u), cy = int(rng() % 720u), r = 40 + int(rng() % 80u);
        // Invoked before the first pixel changes, so a listener can still read the old mask.
        filler->WillFillRegion.Invoke(filler, 1);
        for (int y = std::max(0, cy - r); y < std::min(720, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(1024, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) mask->SetPixel32(x, y, {255, 255, 255, 255});
        mask->Apply();
        // Invoked after Apply, so a listener finds the region complete.
        filler->DidFillRegion.Invoke(filler, 1);
    }
};

Rig& TheRig() {
    // Built on the first call, which each benchmark makes before its loop, so the setup is not
    // timed. It stays until the process exits, also across the repeated calls the library makes to
    // settle on an iteration count.
    static Rig rig;
    return rig;
}

void BM_SaveProject(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        rig.coordinator->SaveProject(rig.drawing, rig.undo);
        benchmark::ClobberMemory();
    }
    // Adds up three files and counts the tex0 one twice. This form of file_size throws if a file
    // is missing, so it has to come after the loop has saved.
    state.counters["bytes"] = double(fs::file_size(rig.dir / "data/project_0_tex0.data") * 2 +
                                     fs::file_size(rig.dir / "data/project_0_col0.data") +
                                     fs::file_size(rig.dir / "data/project_0.png"));
}

void BM_LoadProject(benchmark::State& state) {
    Rig& rig = TheRig();
    // Saving first makes sure that the current name, read next, belongs to a project on disk.
    rig.coordinator->SaveProject(rig.drawing, rig.undo);
    const std::string name = rig.coordinator->CurrentProjectName();
    for (auto _ : state) {
        if (!rig.undo->IsProjectValid(name)) state.SkipWithError("the project is not valid");
        rig.undo->DeserializeStep(name);
    }
}

void BM_TakeStepAtStrokeStart(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        state.PauseTiming();
        // Stroke closes itself with EndPaintingStroke, so no paint is added between that and the
        // timed snapshot.
        rig.Stroke(int(rig.rng() % 2u));
        state.ResumeTiming();
        // The time includes putting the step on the history as well as taking it.
        rig.undo->AddStep(rig.undo->GetStep());
    }
}

void BM_TakeStepAtStrokeEnd(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        state.PauseTiming();
        const int i = int(rig.rng() % 2u);
        const float z = -4.0f + 8.0f * float(rig.rng() % 1000u) / 1000.0f;
        // The stroke is written out here because Stroke would call EndPaintingStroke itself,
        // inside the paused part, and that call is what this benchmark times. The path is a
        // straight line without the wave.
        for (int k = 0; k <= 24; ++k) {
            rig.pen->transform().SetPosition({30.0f * float(i) - 4.5f + 9.0f * float(k) / 24.0f, 0, z});
            rig.surfaces[size_t(i)]->ForceColorUpdate();
        }
        state.ResumeTiming();
        rig.undo->EndPaintingStroke();
    }
}

void BM_UndoStep(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        state.PauseTiming();
        if (!rig.undo->CanUndo()) rig.Stroke(0);
        state.ResumeTiming();
        rig.undo->UndoStep();
        state.PauseTiming();
        // Redoing outside the timing puts the undone step back, so the next pass has the same step
        // to undo and the history does not run empty.
        rig.undo->RedoStep();
        state.ResumeTiming();
    }
}

void BM_ApplyStep(benchmark::State& state) {
    Rig& rig = TheRig();
    rig.Stroke(1);
    // Taken between the two strokes, so a and b differ by the stroke on surface 0.
    auto a = rig.undo->GetStep();
    rig.Stroke(0);
    auto b = rig.undo->GetStep();
    bool flip = false;
    for (auto _ : state) {
        // Swapping the two states gives Apply real changes to make. The first pass applies b,
        // which is the state already shown, and from then on each pass crosses the difference
        // between a and b.
        rig.undo->Apply(flip ? a : b);
        flip = !flip;
    }
}

void BM_MemoryOfFiftySteps(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            // Indices 4, 9 and so on up to 49 peel a region, which makes 10 fills among 40
            // strokes, 20 strokes on each surface.
            if (i % 5 == 4)
                rig.Fill();
            else
                rig.Stroke(i % 2);
        }
    }
    // The uncompressed size of one step: 8,388,608 bytes for the surfaces and 2,949,120 for the
    // mask, together about 10.8 MB. Fifty such copies would take about 541 MB. The counter below
    // multiplies by the number of steps really held, not by a fixed 50.
    const double fullCopy = double(2 * Side * Side * 4 + 1024 * 720 * 4);
    state.counters["steps"] = double(rig.undo->Steps().size());
    state.counters["undo_MB"] = double(rig.undo->SnapshotMemoryBytes()) / (1024.0 * 1024.0);
    state.counters["full_copies_MB"] = fullCopy * double(rig.undo->Steps().size()) / (1024.0 * 1024.0);
}

// The worst a child can do to the undo history: every stroke pours over the
// whole of a surface, so every tile of it changes in every step.
void BM_MemoryOfFiftyWholeSurfaceSteps(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const int s = i % 2;
            // A surface gets its turn every second step, and i % 7 differs between i and i + 2, so
            // each pass pours a different red over the one before. Step 10, for example, has red
            // 3/7 and green 1/3.
            rig.pen->colorDetails.colorValue = Color(float(i % 7) / 7.0f, float(i % 3) / 3.0f, 0.5f, 1);
            // 18 rows from -4.8 to 4.8 lie about 0.56 units apart, less than the 0.625 of a stamp,
            // so no strip between rows stays unpainted. Odd rows run backwards, which saves the
            // pen a jump across the surface.
            for (int row = 0; row < 18; ++row)
                for (int k = 0; k <= 24; ++k) {
                    // Goes from -4.8 at k = 0 through 0 at k = 12 to 4.8 at k = 24. Half a stamp
                    // more, about 0.31, takes the paint past the edge at 5.
                    const float along = 9.6f * float(k) / 24.0f - 4.8f;
                    rig.pen->transform().SetPosition(
                        {30.0f * float(s) + (row % 2 ? -along : along), 0, -4.8f + 9.6f * float(row) / 17.0f});
                    rig.surfaces[size_t(s)]->ForceColorUpdate();
                }
            rig.undo->EndPaintingStroke();
        }
    }
    const double fullCopy = double(2 * Side * Side * 4 + 1024 * 720 * 4);
    state.counters["steps"] = double(rig.undo->Steps().size());
    state.counters["undo_MB"] = double(rig.undo->SnapshotMemoryBytes()) / (1024.0 * 1024.0);
    state.counters["full_copies_MB"] = fullCopy * double(rig.undo->Steps().size()) / (1024.0 * 1024.0);
    state.counters["spilled_MB"] = double(rig.undo->SpilledBytes()) / (1024.0 * 1024.0);
}

// The painted pixels of both surfaces and the mask, for the codec peers.
std::vector<std::vector<Color32>> PaintedPixels() {
    Rig& rig = TheRig();
    // The order is surface 0, surface 1, mask. WidthOf and HeightOf depend on it, because they
    // know an image only by its index.
    std::vector<std::vector<Color32>> images;
    for (auto* s : rig.surfaces)
        images.emplace_back(s->colorRenderTextureSource->Pixels().begin(), s->colorRenderTextureSource->Pixels().end());
    images.push_back(rig.mask->GetPixels32());
    return images;
}

int WidthOf(size_t i) { return i < 2 ? Side : 1024; }
// Index 2 is the mask with its 720 rows. Treating it as 1024 rows high would read past the end of
// its pixels.
int HeightOf(size_t i) { return i < 2 ? Side : 720; }

void BM_CodecSnapshotLz4Tiles(benchmark::State& state) {
    const auto images = PaintedPixels();
    size_t raw = 0, packed = 0;
    for (auto _ : state) {
        // Reset on each pass, so that after the loop both hold the totals of a single pass. The
        // byte count below multiplies by the iterations itself.
        raw = packed = 0;
        for (size_t i = 0; i < images.size(); ++i) {
            auto s = TiledPixelSnapshot::Take(images[i], WidthOf(i), HeightOf(i));
            raw += images[i].size() * 4;
            packed += s.CompressedBytes();
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = double(raw) / double(packed);
}

void BM_CodecPeerMemcpy(benchmark::State& state) {
    const auto images = PaintedPixels();
    std::vector<std::vector<Color32>> copies(images.size());
    size_t raw = 0;
    for (auto& i : images) raw += i.size() * 4;
    // Room for the largest image is reserved up front, so the resize in the timed loop does not
    // allocate.
    for (auto& c : copies) c.reserve(Side * Side);
    for (auto _ : state) {
        for (size_t i = 0; i < images.size(); ++i) {
            copies[i].resize(images[i].size());
            std::memcpy(copies[i].data(), images[i].data(), images[i].size() * 4);
        }
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = 1.0;
}

void BM_CodecPeerZlibLevel1Tiles(benchmark::State& state) {
    const auto images = PaintedPixels();
    constexpr int T = TiledPixelSnapshot::TileSize;
    // compressBound gives the largest output zlib can produce for a full tile, so the buffer also
    // suffices for tiles that do not shrink.
    std::vector<uint8_t> tile(T * T * 4), out(compressBound(T * T * 4));
    size_t raw = 0, packed = 0;
    for (auto _ : state) {
        raw = packed = 0;
        for (size_t i = 0; i < images.size(); ++i) {
            const int w = WidthOf(i), h = HeightOf(i);
            for (int ty = 0; ty < h; ty += T)
                for (int tx = 0; tx < w; tx += T) {
                    // Tiles at the right and bottom edge are cut to what is left. With 64-pixel
                    // tiles the mask's 720 rows make 11 full tiles and a last one of 16 rows.
                    const int tw = std::min(T, w - tx), th = std::min(T, h - ty);
                    // Rows of a tile lie w pixels apart in the image. They are packed tightly
                    // here, so that zlib gets one block of tw * th pixels.
                    for (int y = 0; y < th; ++y)
                        std::memcpy(tile.data() + size_t(y) * size_t(tw) * 4,
                                    images[i].data() + size_t(ty + y) * size_t(w) + size_t(tx), size_t(tw) * 4);
                    // Goes in as the buffer's capacity and comes back as the compressed size, so
                    // it must be set again for every tile.
                    uLongf n = uLongf(out.size());
                    compress2(out.data(), &n, tile.data(), uLong(tw * th * 4), 1);
                    packed += n;
                    raw += size_t(tw * th * 4);
                }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = double(raw) / double(packed);
}

void BM_CodecSnapshotRestore(benchmark::State& state) {
    const auto images = PaintedPixels();
    std::vector<TiledPixelSnapshot> snapshots;
    for (size_t i = 0; i < images.size(); ++i) snapshots.push_back(TiledPixelSnapshot::Take(images[i], WidthOf(i), HeightOf(i)));
    // Starting from copies gives each target its full size before Restore writes into it.
    std::vector<std::vector<Color32>> out = images;
    size_t raw = 0;
    for (auto& i : images) raw += i.size() * 4;
    for (auto _ : state)
        for (size_t i = 0; i < snapshots.size(); ++i) snapshots[i].Restore(out[i]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
}

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TakeStepAtStrokeStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeStepAtStrokeEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyStep)->Unit(benchmark::kMillisecond);
// One iteration is already fifty steps. More of them would add further steps to the shared history
// and blur the memory figures.
BENCHMARK(BM_MemoryOfFiftySteps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryOfFiftyWholeSurfaceSteps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CodecSnapshotLz4Tiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecPeerMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecPeerZlibLevel1Tiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecSnapshotRestore)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
