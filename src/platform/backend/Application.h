#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/InputScript.h"
#include "platform/storage/InstanceLock.h"

namespace Platform {

class Engine;

struct ApplicationOptions {
    bool headless = false;
    int frames = -1;      // -1: until the window closes (headless: DefaultHeadlessFrames)
    float frameTime = 0;  // 0: measured in a window, 1/60 s headless
    std::string screenshot;
    int screenshotEvery = 0;  // also write every N-th frame beside the screenshot
    std::string inputScript;
    int width = 1280;
    int height = 800;
    bool fullscreen = false;
    std::string scene;  // empty: the first scene registered
    int threads = 0;    // 0: one per core, at most RenderThreads::DefaultThreads
    bool help = false;
    bool version = false;
    bool fullRedraw = false;  // draw every frame whole (a debug switch)
    // The folders given on the command line (empty: not given); Paths fills in the rest.
    std::string dataDir, contentDir, cacheDir, picturesDir;

    static constexpr int DefaultHeadlessFrames = 180;
};

// Boots the engine the way the program does (tests use it too): locations,
// the preference store, localisation, audio, renderer, input, a window or
// the headless backend, the scenes, the first scene; then runs the loop.
class Application {
public:
    // None, with the reason in `error`, for a command line that makes no sense.
    static std::optional<ApplicationOptions> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
    static std::string Usage(const std::string& program);
    // The program's version, from the build ("0.1.0").
    static const char* Version();

    using SceneRegistrar = std::function<void()>;
    explicit Application(ApplicationOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // False (with a log line) when the program cannot start.
    // defaultScene starts unless the command line names another.
    bool Boot(const SceneRegistrar& registerScenes, const std::string& defaultScene);
    // Runs frames until the count, a quit request or a closed window; the exit code.
    int Run();
    // Saves preferences and releases everything (also done by the destructor).
    void Shutdown();

    struct Summary {
        int frames = 0;
        std::string scene;
        std::string backend;  // "window" or "headless"
        Vector2Int screenSize{0, 0};
        std::string fallbackReason;            // why a window was asked for and not opened
        std::vector<std::string> screenshots;  // every picture written, in order
        bool screenshotFailed = false;
    };
    const Summary& summary() const { return summary_; }
    // The lines the program prints when it ends.
    std::string SummaryText() const;

    Engine& engine() { return *engine_; }
    Backend& backend() { return *backend_; }
    const ApplicationOptions& options() const { return options_; }

    // Writes the renderer's screen target as a PNG (creating the folder); false with a log line.
    static bool WriteScreenshot(const std::string& path);

private:
    void CreateBackend();
    void TakeScreenshot(const std::string& path);

    ApplicationOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Backend> backend_;
    std::optional<InputScript> script_;
    std::optional<InstanceLock> instanceLock_;  // one running copy per data folder
    Summary summary_;
    bool booted_ = false;
};

}  // namespace Platform
