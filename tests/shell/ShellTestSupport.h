/*
 * Gives the shell tests a complete program run in one process. The constructor sets up what
 * outlasts a restart (frozen clock, paths, settings), while Boot and Shutdown create and destroy
 * what belongs to a single run (preference store, engine, opener, input). Tests call StartProgram,
 * usually followed by GoToMenu, and move time on by stepping frames of 1/60 second. The wall clock
 * is separate from those frames and moves when a test advances it.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/AppSettings.h"
#include "platform/Engine.h"
#include "platform/core/Clock.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/ScriptedInput.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "scenes/ShellScenes.h"
#include "support/EngineFixture.h"

namespace ShellTest {

// The environment variable wins over the directory compiled in, so the same binary can run against
// content in another place.
inline std::string RealContent() {
    const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR");
    return dir ? dir : TIVOLANTI_DEFAULT_CONTENT_DIR;
}

// The shell's screens in a headless engine that can be restarted on the same
// data, with a recording opener and the project's content.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        // Freezing happens here and not in Boot, so days added by a test are still counted after
        // Restart.
        Platform::Clock::Freeze(std::chrono::system_clock::time_point(std::chrono::seconds(1781517600)));
        Platform::PathSettings paths;
        paths.dataDir = (dir.Path() / "data").string();
        paths.cacheDir = (dir.Path() / "cache").string();
        paths.picturesDir = (dir.Path() / "pictures").string();
        // Content comes from the project, while the data, cache and picture paths lie in the
        // temporary directory, so tests write nothing into each other's data.
        paths.contentDir = RealContent();
        Platform::Paths::Configure(paths);
        Tivolanti::Application::AppSettings settings;
        settings.websiteUrl = "https://tivolanti.example/home";
        settings.privacyPolicyUrl = "https://tivolanti.example/privacy";
        settings.helpUrl = "https://tivolanti.example/help/{language}/{chapter}";
        settings.mainMenuLoadDelay = 0.2f;
        settings.introVideoReplayCooldownDays = 7;
        Tivolanti::Application::AppSettings::SetCurrent(settings);
        // Comes last because the engine and scenes start with the paths and settings configured
        // above.
        Boot();
    }
    ~ShellFixture() override {
        // The run ends before the global toolkit, settings and clock are put back, so nothing that
        // is being torn down sees them change.
        Shutdown();
        Platform::DesktopToolkit::Reset();
        Tivolanti::Application::AppSettings::Reset();
        Platform::Clock::SetSource(nullptr);
    }

    void Boot() {
        Platform::PreferenceStore::Open((dir.Path() / "data" / "preferences.db").string());
        engine = std::make_unique<Platform::Engine>();
        Platform::Renderer::SetScreenSize(1280, 800);
        Platform::Localization::Load(Platform::Localization::DefaultPath());
        Platform::Localization::SetCurrentLanguage("English");
        // The local variable hides the member of the same name. The raw pointer has to be taken
        // before the move, since the toolkit owns the opener afterwards. Each Boot installs a new
        // one, so the list of opened addresses starts empty after a restart.
        auto opener = std::make_unique<Platform::RecordingUrlOpener>();
        this->opener = opener.get();
        Platform::DesktopToolkit::SetOpener(std::move(opener));
        input = std::make_unique<Platform::ScriptedInput>(*engine);
        Tivolanti::Scenes::RegisterShellScenes();
    }
    void Shutdown() {
        // The input was built on a reference to the engine and so goes first. The store closes
        // last, when no component is left to use it.
        input.reset();
        engine.reset();
        Platform::PreferenceStore::Close();
    }
    // Ends this run and starts the program again on the same data.
    void Restart() {
        Shutdown();
        Boot();
    }
    void StartProgram() { Platform::SceneManager::LoadScene(Tivolanti::Scenes::StartSceneName); }

    void StepSeconds(float seconds) {
        // Steps whole frames until the sum reaches `seconds`, so the time run can exceed the
        // request by up to about a frame. Zero or less steps nothing.
        for (float t = 0; t < seconds; t += 1.0f / 60) engine->Step(1.0f / 60);
    }
    // Steps until the scene of that name is loaded (at most `seconds`).
    bool RunUntilScene(const std::string& name, float seconds = 5) {
        // The limit is a number of frames, cut to a whole number: the default 5 seconds gives 300.
        // The result is false when they run out.
        return engine->RunUntil(
            [&] {
                auto* s = Platform::SceneManager::GetActiveScene();
                return s && s->Name() == name;
            },
            int(seconds * 60), 1.0f / 60);
    }
    // After StartProgram: on to the menu, skipping the intro with a tap when it is due.
    bool GoToMenu() {
        // Waits up to 180 frames, three seconds, for either scene. The result is not needed,
        // because the final wait for the menu decides success.
        engine->RunUntil([&] { return ActiveScene() == "Intro" || ActiveScene() == "MainMenu"; }, 180, 1.0f / 60);
        if (ActiveScene() == "Intro") {
            StepSeconds(0.2f);
            input->Tap({640, 400});
        }
        return RunUntilScene("MainMenu", 6);
    }
    std::string ActiveScene() const {
        auto* s = Platform::SceneManager::GetActiveScene();
        return s ? s->Name() : "";
    }
    // The screen point at the middle of a widget.
    static Platform::Vector2 CenterOf(const Platform::SceneObject& o) {
        Platform::Vector3 c[4];
        o.rectTransform()->GetWorldCorners(c);
        // Corners 0 and 2 lie opposite each other, so their mean is the centre: (100, 200) and
        // (300, 260) give (200, 230).
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    static Platform::SceneObject* FindPath(const std::string& root, const std::string& path) {
        // The root is found by name and the rest of the path below it. Either part missing gives
        // null, so callers check before they tap.
        Platform::SceneObject* r = Platform::SceneObject::Find(root);
        return r ? r->FindChild(path) : nullptr;
    }
    void Tap(const Platform::SceneObject& o) { input->Tap(CenterOf(o)); }

    // Declared first and therefore destroyed last, after everything that may keep files in it.
    TestSupport::TempDir dir{"tivolanti-shell"};
    std::unique_ptr<Platform::Engine> engine;
    std::unique_ptr<Platform::ScriptedInput> input;
    // Not owned, and replaced at each Boot, so a copy kept across Restart would dangle.
    Platform::RecordingUrlOpener* opener = nullptr;
    // Built before the constructor's body runs, so it also collects the lines logged during Boot.
    TestSupport::LogCapture log;
};

}  // namespace ShellTest
