#pragma once
// A headless engine on a temporary data folder with the real content, the
// preferences, the localisation and the program's screens: what benchmarks
// that drive one screen directly (without booting the whole program) start from.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "platform/Engine.h"
#include "platform/graphics/Renderer.h"
#include "platform/localization/Localization.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "scenes/ShellScenes.h"

namespace BenchSupport {

struct EngineSession {
    std::filesystem::path dir;
    std::unique_ptr<Platform::Engine> engine;

    // `draw`: with the renderer installed; `beforeEngine` runs once the
    // preferences are open, before the engine starts (answered questions and the like).
    explicit EngineSession(const std::string& tag, int width = 1280, int height = 800, bool draw = true,
                           const std::function<void()>& beforeEngine = {}) {
        using namespace Platform;
        dir = std::filesystem::temp_directory_path() / ("tivolanti-" + tag + "-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        PathSettings paths;
        paths.dataDir = (dir / "data").string();
        paths.cacheDir = (dir / "cache").string();
        paths.picturesDir = (dir / "pictures").string();
        paths.contentDir = ContentDir();
        Paths::Configure(paths);
        std::filesystem::create_directories(dir / "data", ec);
        PreferenceStore::Open((dir / "data" / "preferences.db").string());
        if (beforeEngine) beforeEngine();
        engine = std::make_unique<Engine>();
        if (draw) Renderer::Install(*engine);
        Renderer::SetScreenSize(width, height);
        Localization::Load(Localization::DefaultPath());
        Tivolanti::Scenes::RegisterShellScenes();
    }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    ~EngineSession() {
        Platform::Renderer::SetFullRedraw(false);
        engine.reset();
        Platform::PreferenceStore::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // One frame of `seconds`; answers its wall-clock time in milliseconds.
    double Frame(float seconds = FrameSeconds) {
        const auto t0 = std::chrono::steady_clock::now();
        engine->Step(seconds);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    void Frames(int n, float seconds = FrameSeconds) {
        for (int i = 0; i < n; ++i) engine->Step(seconds);
    }
};

}  // namespace BenchSupport
