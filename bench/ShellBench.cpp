// The shell's screens: start-up to the first rendered main-menu frame (from
// an empty engine for a returning user: preferences, localisation, the start
// scene, the menu scene's build and one render) and one frame of the menu at
// 1280 x 800 and 1920 x 1080. The engine's demo screen renders in the same
// run as the peer: another full screen of cards, text and pictures.
//
//   ShellBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "analytics/ConsentController.h"
#include "foundation/AppSettings.h"
#include "foundation/PrefsSerializer.h"
#include "platform/Engine.h"
#include "platform/core/Clock.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "scenes/DemoScene.h"
#include "scenes/ShellScenes.h"
#include "support/EngineSession.h"

using namespace Platform;

namespace {

// A headless engine on a temporary data folder; consent already answered so
// the menu shows without its question.
struct Session : BenchSupport::EngineSession {
    explicit Session(int w, int h)
        : EngineSession("shellbench", w, h, true,
                        [] { Mervanta::Utilities::Privacy::ConsentController::SetConsentGiven(false); }) {
        Tivolanti::Scenes::RegisterDemoScene();
    }
    bool Reached(const std::string& scene) {
        auto* s = SceneManager::GetActiveScene();
        return s && s->Name() == scene;
    }
};

void BM_StartUpToFirstMenuFrame(benchmark::State& state) {
    Tivolanti::Application::AppSettings settings;
    settings.mainMenuLoadDelay = 0;
    for (auto _ : state) {
        Tivolanti::Application::AppSettings::SetCurrent(settings);
        Session session(1280, 800);
        // A returning user within the intro's cooldown: the start scene, then the menu.
        PrefsSerializer intro;
        intro.SetKey("IntroVideoPlay");
        intro.AddEntry("LastPlayed", Clock::ShortDate(Clock::Today()));
        intro.Serialize();
        SceneManager::LoadScene(Tivolanti::Scenes::StartSceneName);
        int frames = 0;
        while (!session.Reached("MainMenu") && frames++ < 600) session.engine->Step(1.0f / 60);
        session.engine->Step(1.0f / 60);
        benchmark::DoNotOptimize(Renderer::ScreenTarget().Pixels().data());
        state.PauseTiming();
        if (!session.Reached("MainMenu")) state.SkipWithError("the menu was not reached");
        state.ResumeTiming();
    }
    Tivolanti::Application::AppSettings::Reset();
}
BENCHMARK(BM_StartUpToFirstMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void Frame(benchmark::State& state, const char* scene) {
    Session session(int(state.range(0)), int(state.range(1)));
    SceneManager::LoadScene(scene);
    for (int i = 0; i < 90; ++i) session.engine->Step(1.0f / 60);  // entry animations done
    for (auto _ : state) session.engine->Step(1.0f / 60);
}

void BM_MainMenuFrame(benchmark::State& state) { Frame(state, Tivolanti::Scenes::MainMenuSceneName); }
void BM_DemoFrame_Peer(benchmark::State& state) { Frame(state, Tivolanti::Scenes::DemoSceneName); }
BENCHMARK(BM_MainMenuFrame)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrame_Peer)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
