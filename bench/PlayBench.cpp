// Whole frames of the mini-games, booted headless the way the program boots:
// the sand challenge at its busiest (both pens held and streaming as fast as
// the rules allow, their grains meeting and destroying each other in the
// middle through the 2D triggers), the largest memory board turning all its
// cards over and over, and as peers the challenge waiting for its start
// button and the main menu. Frame times at 1280 x 800 (goal: 8 ms); the
// memory case also reports its slowest frame ("max_ms").
//
//   PlayBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/backend/Application.h"
#include "platform/core/Time.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "play/Challenge.h"
#include "play/PlayConfig.h"
#include "play/PlayMemory.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellScenes.h"

using namespace Platform;
using Tivolanti::UI::ChallengeCanvasController;
using Tivolanti::UI::ChallengePlayer;

namespace {

enum class Mode { ChallengeBusy, ChallengeWaiting, MemoryFlips, Menu };
constexpr float FrameSeconds = 1.0f / 60.0f;

std::string ContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

Vector2 CenterOf(const SceneObject& o) {
    Vector3 c[4];
    o.rectTransform()->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

struct Run {
    Mode mode{};
    std::filesystem::path dir;
    std::unique_ptr<Application> app;
    int frame = 0;
    std::string error;
    ChallengeCanvasController* match = nullptr;
    Vector2 pens[2];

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
    void TapAll(const std::vector<Vector2>& points, int firstFinger) {
        for (size_t i = 0; i < points.size(); ++i)
            InputSystem::InjectTouch(firstFinger + int(i), TouchPhase::Began, points[i]);
        Frame();
        for (size_t i = 0; i < points.size(); ++i)
            InputSystem::InjectTouch(firstFinger + int(i), TouchPhase::Ended, points[i]);
        Frame();
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    bool Boot(Mode m) {
        mode = m;
        char pattern[] = "/tmp/tivolanti-playbench-XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no temporary directory");
        dir = pattern;
        const char* scene = m == Mode::Menu ? "MainMenu" : m == Mode::MemoryFlips ? "MainMenu" : "Challenge";
        std::vector<std::string> args = {"--headless",
                                         "--window",
                                         "1280x800",
                                         "--scene",
                                         scene,
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--cache-dir",
                                         (dir / "cache").string(),
                                         "--content-dir",
                                         ContentDir()};
        std::string why;
        auto options = Application::ParseCommandLine(args, &why);
        if (!options) return Fail(why);
        app = std::make_unique<Application>(*options);
        if (!app->Boot([] { Tivolanti::Scenes::RegisterShellScenes(); }, "Challenge"))
            return Fail("the scene does not boot");
        Frames(60);
        if (m == Mode::Menu || m == Mode::ChallengeWaiting) {
            Frames(60);
            return true;
        }
        if (m == Mode::MemoryFlips) {
            auto* config = Tivolanti::Play::PlayConfig::DefaultConfig();
            const auto& tiles = config->TileDrawings();
            if (tiles.size() < 6) return Fail("fewer than six tiles");
            config->SelectedTileDrawings().clear();
            for (size_t i = 0; i < 6; ++i) config->SelectedTileDrawings().emplace_back(tiles[i]);
            SceneManager::LoadScene("PlayMemory");
            Frames(120);
            return true;
        }
        match = SceneObject::FindObjectOfType<ChallengeCanvasController>();
        if (!match) return Fail("no challenge");
        match->pointsToWin = 1000000;
        match->matchTime = 1e9f;
        TapAll({CenterOf(match->matchStartButton->sceneObject())}, 5);
        Frames(int((match->startingTime + 0.5f) * 60));
        if (!match->GameStarted()) return Fail("the match does not start");
        ChooseColours();
        for (int i = 0; i < 2; ++i) {
            ChallengePlayer* p = i == 0 ? match->playerOne.Get() : match->playerTwo.Get();
            pens[i] = CenterOf(p->shootingPen->sceneObject());
            InputSystem::InjectTouch(i, TouchPhase::Began, pens[i]);
        }
        Frame();
        Frames(120);  // the streams fill the space between the pens
        return true;
    }
    void ChooseColours() {
        std::vector<Vector2> points;
        for (ChallengePlayer* p : {match->playerOne.Get(), match->playerTwo.Get()})
            if (!p->shootingPen->CanShoot() && p->NeededColor())
                points.push_back(CenterOf(p->NeededColor()->sceneObject()));
        if (!points.empty()) TapAll(points, 2);
    }
    void Step() {
        ++frame;
        if (mode == Mode::ChallengeBusy) {
            for (int i = 0; i < 2; ++i)
                InputSystem::InjectTouch(i, TouchPhase::Moved, pens[i] + Vector2(0, (frame % 2) ? 3.0f : -3.0f));
            // The asked-for colour changes every few seconds: pick the new one at once.
            if (frame % 30 == 0) {
                for (ChallengePlayer* p : {match->playerOne.Get(), match->playerTwo.Get()})
                    if (!p->shootingPen->CanShoot() && p->NeededColor()) p->PenColorWasSelected(p->NeededColor());
            }
        } else if (mode == Mode::MemoryFlips && frame % 24 == 0) {
            auto* memory = SceneObject::FindObjectOfType<Tivolanti::UI::PlayMemoryController>();
            if (memory && memory->Root())
                for (auto& t : memory->Root()->tiles)
                    if (t && t->Texture()) t->SetAreCardsFrontFacing(!t->AreCardsFrontFacing());
        }
        Frame();
    }
    int Grains() const {
        int n = 0;
        for (ChallengePlayer* p : {match->playerOne.Get(), match->playerTwo.Get()})
            n += int(p->projectilesContainer->ChildCount());
        return n;
    }
};

std::unique_ptr<Run>& Current() {
    static std::unique_ptr<Run> run;
    return run;
}

void BM_Play(benchmark::State& state, Mode mode) {
    auto& run = Current();
    static Mode booted{};
    if (!run || booted != mode) {
        run.reset();
        run = std::make_unique<Run>();
        booted = mode;
        if (!run->Boot(mode)) {
            state.SkipWithError(run->error.c_str());
            run.reset();
            return;
        }
    }
    std::vector<double> times;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        run->Step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["max_ms"] = times.back();
        state.counters["p99_ms"] = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
        state.counters["over8ms"] = double(times.end() - std::upper_bound(times.begin(), times.end(), 8.0));
    }
    state.counters["threads"] = RenderThreads::Count();
    if (mode == Mode::ChallengeBusy) state.counters["grains"] = run->Grains();
}

void Options(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0); }

}  // namespace

BENCHMARK_CAPTURE(BM_Play, challenge_busiest, Mode::ChallengeBusy)->Apply(Options);
BENCHMARK_CAPTURE(BM_Play, memory_largest_board_flips, Mode::MemoryFlips)->Apply(Options);
BENCHMARK_CAPTURE(BM_Play, peer_challenge_waiting, Mode::ChallengeWaiting)->Apply(Options);
BENCHMARK_CAPTURE(BM_Play, peer_main_menu, Mode::Menu)->Apply(Options);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Current().reset();  // the program goes down before the statics it uses
    benchmark::Shutdown();
    return 0;
}
