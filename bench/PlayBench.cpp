// Whole frames of the mini-games, booted headless the way the program boots:
// the sand challenge at its busiest (both pens held and streaming as fast as
// the rules allow, their grains meeting and destroying each other in the
// middle through the 2D triggers), the largest memory board turning all its
// cards over and over, and as peers the challenge waiting for its start
// button and the main menu. Frame times at 1280 x 800 (goal: 8 ms); the
// memory case also reports its slowest frame ("max_ms").
//
//   PlayBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <chrono>
#include <vector>

#include "platform/core/Time.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/scene/Scene.h"
#include "play/Challenge.h"
#include "play/PlayConfig.h"
#include "play/PlayMemory.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellScenes.h"
#include "support/ProgramRun.h"

using namespace Platform;
using BenchSupport::CenterOf;
using Tivolanti::UI::ChallengeCanvasController;
using Tivolanti::UI::ChallengePlayer;

namespace {

enum class Mode { ChallengeBusy, ChallengeWaiting, MemoryFlips, Menu };

struct Run : BenchSupport::ProgramRun {
    Mode mode{};
    int frame = 0;
    ChallengeCanvasController* match = nullptr;
    Vector2 pens[2];

    void TapAll(const std::vector<Vector2>& points, int firstFinger) {
        for (size_t i = 0; i < points.size(); ++i)
            InputSystem::InjectTouch(firstFinger + int(i), TouchPhase::Began, points[i]);
        Frame();
        for (size_t i = 0; i < points.size(); ++i)
            InputSystem::InjectTouch(firstFinger + int(i), TouchPhase::Ended, points[i]);
        Frame();
    }
    bool Boot(Mode m) {
        mode = m;
        const char* scene = m == Mode::Menu ? "MainMenu" : m == Mode::MemoryFlips ? "MainMenu" : "Challenge";
        BenchSupport::BootOptions options{scene};
        options.settleFrames = 60;
        if (!ProgramRun::Boot(
                "playbench", options, [] { Tivolanti::Scenes::RegisterShellScenes(); }, "Challenge"))
            return false;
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

BenchSupport::RunSlot<Run, Mode>& Slot() {
    static BenchSupport::RunSlot<Run, Mode> slot;
    return slot;
}

void BM_Play(benchmark::State& state, Mode mode) {
    Run* run = Slot().Get(state, mode, [&](Run& r) { return r.Boot(mode); });
    if (!run) return;
    BenchSupport::FrameTimes times;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        run->Step();
        times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    times.Report(state);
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
    // The program goes down before the statics it uses.
    return BenchSupport::RunBenchmarks(argc, argv, [] { Slot().Reset(); });
}
