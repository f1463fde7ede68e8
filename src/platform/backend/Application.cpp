/*
 * Takes the program from its command line through a frame loop to a closing summary.
 * ParseCommandLine fills the options; Boot resolves the directories, takes the instance lock,
 * brings up the engine and its services and loads the first scene; Run then steps frames until a
 * limit, a quit request or the input script ends them. Run does nothing unless Boot succeeded.
 * Shutdown, which the destructor also calls, takes everything down in an order that lets scene
 * components still save. The summary is filled along the way and turned into text at the end.
 */
#include "platform/backend/Application.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/Engine.h"
#include "platform/audio/AudioSettings.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/SdlBackend.h"
#include "platform/core/Log.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"

namespace Platform {
namespace {

bool HasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The whole string must be a number: "30" gives 30, while "30x", "+30", an empty string and a
// value too large for an int give nothing.
std::optional<int> ParseInt(const std::string& s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& s) {
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan", which the last test refuses.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "shots/run.png", frame 30 -> "shots/run-00030.png".
std::string NumberedPath(const std::string& path, int frame) {
    std::filesystem::path p(path);
    char number[16];
    // The width pads but does not cut: frame 30 gives "-00030" and frame 123456 gives "-123456".
    std::snprintf(number, sizeof number, "-%05d", frame);
    std::string ext = p.extension().string();
    if (ext.empty()) ext = ".png";
    return (p.parent_path() / (p.stem().string() + number + ext)).string();
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    // If the path cannot be resolved, it comes back as it was given.
    return ec ? path : abs.lexically_normal().string();
}

// How long an idle window sleeps at most before it steps a frame again.
constexpr float IdleWakeSeconds = 0.05f;
// How long nothing must change before the window starts sleeping.
constexpr float IdleAfterSeconds = 0.25f;

}  // namespace

std::optional<ApplicationOptions> Application::ParseCommandLine(const std::vector<std::string>& args,
                                                                std::string* error) {
    ApplicationOptions o;
    // When value() fills this it returns nothing, and each caller then fails at once, so the text
    // cannot slip into the message of a later option.
    std::string optionAsValue;  // the option that stood where a value was expected
    auto fail = [&](std::string why) -> std::optional<ApplicationOptions> {
        if (!optionAsValue.empty()) why += " (found the option '" + optionAsValue + "' instead)";
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Only long options split, and at the first '=': "--scene=a=b" gives the flag "--scene"
        // and the value "a=b".
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // The next argument, unless it is itself an option: "--screenshot --data-dir x"
        // is a missing value, not a file named "--data-dir".
        auto value = [&]() -> std::optional<std::string> {
            // An inline value is taken as it stands, even if it begins with two dashes, and uses
            // up no further argument.
            if (inlineValue) return inlineValue;
            // Moving i on makes the outer loop skip the value. One dash is allowed, so "--frames
            // -5" reads -5 here and is then refused by the range check.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) return args[++i];
            if (i + 1 < args.size()) optionAsValue = args[i + 1];
            return std::nullopt;
        };
        // A switch tested with this takes no value: "--headless=1" matches no branch and ends as
        // an unknown option.
        auto flagOnly = [&]() { return !inlineValue; };
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version" && flagOnly()) {
            o.version = true;
        } else if (flag == "--headless" && flagOnly()) {
            o.headless = true;
        } else if (flag == "--full-redraw" && flagOnly()) {
            o.fullRedraw = true;
        } else if (flag == "--fullscreen" && flagOnly()) {
            o.fullscreen = true;
        } else if (flag == "--frames" || flag == "--screenshot-every") {
            auto v = value();
            auto n = v ? ParseInt(*v) : std::nullopt;
            // Zero is a valid frame count: the loop then steps nothing. For --screenshot-every it
            // is refused, since Run reads 0 there as no numbered pictures.
            if (!n || *n < (flag == "--frames" ? 0 : 1))
                return fail(flag + " needs a whole number" + (flag == "--frames" ? "" : " above 0"));
            (flag == "--frames" ? o.frames : o.screenshotEvery) = *n;
        } else if (flag == "--threads") {
            auto v = value();
            auto n = v ? ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > RenderThreads::MaxThreads)
                return fail("--threads needs a whole number from 1 to " + std::to_string(RenderThreads::MaxThreads));
            o.threads = *n;
        } else if (flag == "--frame-time") {
            auto v = value();
            auto s = v ? ParseFloat(*v) : std::nullopt;
            if (!s || *s <= 0 || *s > 1)
                return fail("--frame-time needs seconds above 0 and at most 1 (for example 0.0166667)");
            o.frameTime = *s;
        } else if (flag == "--window") {
            auto v = value();
            // "1280x800" splits at index 4 into "1280" and "800". With "1280x800x2" the second
            // part is "800x2", which ParseInt refuses.
            const size_t x = v ? v->find('x') : std::string::npos;
            auto w = x != std::string::npos ? ParseInt(v->substr(0, x)) : std::nullopt;
            auto h = x != std::string::npos ? ParseInt(v->substr(x + 1)) : std::nullopt;
            if (!w || !h || *w < 64 || *h < 64 || *w > MaxImageDimension || *h > MaxImageDimension)
                return fail("--window needs WIDTHxHEIGHT in pixels, for example 1280x800");
            o.width = *w;
            o.height = *h;
        } else if (flag == "--screenshot" || flag == "--input-script" || flag == "--scene") {
            auto v = value();
            if (!v || v->empty()) return fail(flag + " needs a value");
            (flag == "--screenshot" ? o.screenshot : flag == "--input-script" ? o.inputScript : o.scene) = *v;
        } else if (flag == "--data-dir" || flag == "--content-dir" || flag == "--cache-dir" ||
                   flag == "--pictures-dir") {
            auto v = value();
            if (!v || v->empty()) return fail(flag + " needs a directory");
            (flag == "--data-dir"      ? o.dataDir
             : flag == "--content-dir" ? o.contentDir
             : flag == "--cache-dir"   ? o.cacheDir
                                       : o.picturesDir) = *v;  // the last one wins
        } else {
            // Quotes the argument as typed, with any inline value, rather than the shortened flag.
            return fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    return o;
}

std::string Application::Usage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "A sand-art colouring game. Opens a window when a display is there, runs headless otherwise.\n"
           "\n"
           "  --headless             no window: render off-screen\n"
           "  --frames N             run N frames, then end (headless default: 180)\n"
           "  --frame-time S         every frame lasts S seconds (headless default: 1/60)\n"
           "  --screenshot PATH      write the last frame as PNG (headless default: in the cache directory)\n"
           "  --screenshot-every N   also write every N-th frame, numbered, beside PATH\n"
           "  --input-script FILE    scripted taps, drags and keys (lines like 'at 30 tap 640 400')\n"
           "  --window WxH           window or off-screen size in pixels (default 1280x800)\n"
           "  --fullscreen           full screen (F11 toggles)\n"
           "  --scene NAME           the scene to start with\n"
           "  --full-redraw          draw every frame whole, not only what changed (env TIVOLANTI_FULL_REDRAW=1)\n"
           "  --threads N            draw with N threads, 1 to 64 (default: one per core, at most 4)\n"
           "  --data-dir DIR         saved paintings and preferences (env TIVOLANTI_DATA_DIR)\n"
           "  --content-dir DIR      built-in content (env TIVOLANTI_CONTENT_DIR)\n"
           "  --cache-dir DIR        downloaded content (env TIVOLANTI_CACHE_DIR)\n"
           "  --pictures-dir DIR     where shared pictures go (env TIVOLANTI_PICTURES_DIR)\n"
           "  --version              the version\n"
           "  --help                 this text\n";
}

const char* Application::Version() {
#ifdef TIVOLANTI_VERSION
    return TIVOLANTI_VERSION;
#else
    return "unknown";
#endif
}

Application::Application(ApplicationOptions options) : options_(std::move(options)) {}

Application::~Application() { Shutdown(); }

bool Application::Boot(const SceneRegistrar& registerScenes, const std::string& defaultScene) {
    // Once the engine exists, a further call only reports the earlier result. A boot that failed
    // on the paths or the lock can be tried again; one that failed later needs Shutdown first.
    if (engine_) return booted_;
    std::string error;
    const auto paths = Paths::Resolve({options_.dataDir, options_.contentDir, options_.cacheDir, options_.picturesDir},
                                      Paths::SystemEnvironment(), &error);
    if (!paths) {
        LogError("Tivolanti cannot start: " + error);
        return false;
    }
    Paths::Configure(*paths);
    // The lock comes before the preferences are opened, so a start that is refused the lock ends
    // before it opens them.
    instanceLock_ = InstanceLock::Acquire(Paths::PersistentDataPath(), &error);
    if (!instanceLock_) {
        LogError("Tivolanti cannot start: " + error);
        return false;
    }
    PreferenceStore::Open(PreferenceStore::DefaultPath());
    engine_ = std::make_unique<Engine>();
    Localization::Load(Localization::DefaultPath());
    Localization::SetCurrentLanguage(Localization::LanguageFromLocale(Localization::SystemLocale()));

    if (!options_.inputScript.empty()) {
        script_ = InputScript::Load(options_.inputScript);
        if (!script_) return false;
    }
    // The backend comes before the renderer's size and the choice of sound output, because both
    // are asked of it below.
    CreateBackend();
    RenderThreads::SetCount(options_.threads);
    Renderer::Install(*engine_);
    if (options_.fullRedraw) Renderer::SetFullRedraw(true);
    const Vector2Int size = backend_->ScreenSize();
    Renderer::SetScreenSize(size.x, size.y);
    InputSystem::Install(*engine_);
    // The result is ignored on purpose of the fallback: without a sound device the silent output
    // runs and the boot goes on.
    AudioSettings::SetOutput(backend_->IsHeadless() ? AudioOutputKind::Silent : AudioOutputKind::Sdl);

    // The registrar has to run before the name is checked, as the check and the list in the error
    // see only registered scenes.
    if (registerScenes) registerScenes();
    summary_.scene = options_.scene.empty() ? defaultScene : options_.scene;
    if (!SceneManager::HasScene(summary_.scene)) {
        std::string known;
        for (auto& name : SceneManager::SceneNames()) known += (known.empty() ? "" : ", ") + name;
        LogError("There is no scene '" + summary_.scene + "'; the scenes are: " + (known.empty() ? "none" : known));
        return false;
    }
    booted_ = SceneManager::LoadScene(summary_.scene) != nullptr;
    return booted_;
}

void Application::CreateBackend() {
    const Vector2Int size{options_.width, options_.height};
    // This holds until a window was really made. Both ways to fail leave a reason and fall through
    // to the headless backend below.
    summary_.backend = "headless";
    if (!options_.headless) {
        std::string reason;
        // An explicit SDL video driver knows its own display (offscreen, kmsdrm...).
        if (!HasEnv("SDL_VIDEODRIVER") && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY")) {
            reason = "DISPLAY and WAYLAND_DISPLAY are not set";
        } else if (auto window = SdlBackend::Create({options_.width, options_.height, options_.fullscreen, "Tivolanti"},
                                                    &reason)) {
            backend_ = std::move(window);
            summary_.backend = "window";
            return;
        }
        summary_.fallbackReason = reason;
        Log("No window (" + reason + "): running headless");
    }
    // A frame time of 0 or less counts as not set and gives 1/60 s.
    backend_ = std::make_unique<HeadlessBackend>(size, options_.frameTime > 0 ? options_.frameTime : 1.0f / 60.0f);
}

bool Application::WriteScreenshot(const std::string& path) {
    RenderTexture& screen = Renderer::ScreenTarget();
    // A run of zero frames can get here before anything was drawn, so the target is created on
    // demand.
    if (!screen.IsCreated()) screen.Create();
    Image image;
    image.width = screen.width();
    image.height = screen.height();
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    // At a height of 800, row 0 of the picture is copied from row 799 of the target, and row 799
    // from row 0.
    auto pixels = screen.Pixels();
    // The target keeps its bottom row first, a picture file its top row.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(pixels.begin() + long(size_t(image.height - 1 - y) * size_t(image.width)), image.width,
                    image.pixels.begin() + long(size_t(y) * size_t(image.width)));
    auto png = EncodePng(image);
    if (png.empty()) {
        LogError("Screenshot: cannot encode the frame for '" + path + "'");
        return false;
    }
    // Making the path absolute first gives a bare "run.png" a parent, the working directory.
    const auto parent = std::filesystem::path(Absolute(path)).parent_path();
    if (!parent.empty() && !File::CreateDirectory(parent.string())) return false;
    return File::WriteAllBytes(path, png);
}

void Application::TakeScreenshot(const std::string& path) {
    // A failure is remembered rather than ending the run: later pictures are still tried, and Run
    // returns 1 at the end.
    if (WriteScreenshot(path))
        summary_.screenshots.push_back(Absolute(path));
    else
        summary_.screenshotFailed = true;
}

int Application::Run() {
    if (!booted_ || !backend_) return 1;
    const bool headless = backend_->IsHeadless();
    // A limit of -1 means none. A given frame count wins, 0 included; otherwise a headless run
    // gets a default, as there is no window to close.
    const int limit = options_.frames >= 0 ? options_.frames
                      : headless           ? ApplicationOptions::DefaultHeadlessFrames
                                           : -1;
    std::string finalShot = options_.screenshot;
    if (finalShot.empty() && headless) finalShot = Paths::CachePath() + "/screenshots/last-frame.png";
    // Numbered pictures need a base name even if no final one is wanted: a window run with an
    // interval of 10 writes frame-00010.png, then frame-00020.png.
    const std::string numbered = finalShot.empty() ? Paths::CachePath() + "/screenshots/frame.png" : finalShot;

    int frame = 0;
    bool quitAfterFrame = false;
    float idleSeconds = 0;
    // Starts as true so that the first frame is presented even if the renderer reports no change.
    bool presentAfterWake = true;
    while ((limit < 0 || frame < limit) && !quitAfterFrame) {
        // A quit asked for during Step is seen here, after that frame's pictures were written and
        // it was counted.
        if (engine_->QuitRequested() || backend_->QuitRequested()) break;
        float dt = backend_->WaitForNextFrame();
        // The wait above still takes place with a fixed frame time; only the length handed to Step
        // is replaced.
        if (options_.frameTime > 0) dt = options_.frameTime;
        backend_->PollEvents();
        if (backend_->QuitRequested()) break;
        // Pictures the script asks for are collected here and written after Step, so they show
        // this frame and not the one before.
        std::vector<std::string> shots;
        if (script_)
            for (auto& action : script_->Play(frame, backend_->ScreenSize().y)) {
                // A scripted quit only sets a flag, so this frame is still stepped, pictured and
                // counted.
                if (action.kind == InputScript::Action::Kind::Quit)
                    quitAfterFrame = true;
                else if (action.kind == InputScript::Action::Kind::Resize)
                    backend_->Resize(action.size);
                else if (action.kind == InputScript::Action::Kind::Wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(action.size.x));
                else
                    shots.push_back(action.text);
            }
        engine_->Step(dt);
        // A frame that changed nothing is not shown again; once nothing moved
        // for a quarter of a second (so a video or an animation of a few
        // frames a second keeps its pace) the window sleeps until input comes,
        // something asked to be woken (Renderer::WakeWithin) or 50 ms passed
        // (routines waiting for time, sounds ending), instead of spinning a
        // core at the frame rate.
        if (Renderer::ScreenChanged() || presentAfterWake) backend_->Present();
        presentAfterWake = false;
        // One changed frame sets the count back to zero. At 1/60 s a frame, the sleep begins after
        // about 15 unchanged ones.
        idleSeconds = Renderer::ScreenChanged() ? 0.0f : idleSeconds + dt;
        // A frame with scripted pictures or a quit pending does not sleep, so neither is held up.
        if (idleSeconds >= IdleAfterSeconds && shots.empty() && !quitAfterFrame) {
            // The shorter time wins: a wake due in 0.02 s gives a sleep of at most 20 ms, one due
            // in 2 s gives 50 ms. Waits of a millisecond or less are skipped.
            const float wait = std::min(IdleWakeSeconds, Renderer::NextWake());
            if (wait > 0.001f)
                presentAfterWake = backend_->WaitForEvents(wait);  // an uncovered window wants its pixels
        }
        for (auto& shot : shots) TakeScreenshot(shot);
        // The index starts at 0 and the names at 1: with an interval of 30, the first picture is
        // taken at index 29 and numbered 00030.
        if (options_.screenshotEvery > 0 && (frame + 1) % options_.screenshotEvery == 0)
            TakeScreenshot(NumberedPath(numbered, frame + 1));
        ++frame;
    }
    // Leaving through a break skips the increment, so this counts only frames that were stepped.
    summary_.frames = frame;
    summary_.screenSize = backend_->ScreenSize();
    // Written after the loop however it ended, so a run cut short by a quit still leaves its last
    // picture.
    if (!finalShot.empty()) TakeScreenshot(finalShot);
    return summary_.screenshotFailed ? 1 : 0;
}

std::string Application::SummaryText() const {
    std::string text = "Tivolanti ran " + std::to_string(summary_.frames) + " frames of the scene '" + summary_.scene +
                       "' " + (summary_.backend == "window" ? "in a window" : "headless") + " at " +
                       std::to_string(summary_.screenSize.x) + "x" + std::to_string(summary_.screenSize.y) + ".\n";
    if (!summary_.fallbackReason.empty())
        text += "No window could be opened (" + summary_.fallbackReason + "), so it ran headless.\n";
    const auto& shots = summary_.screenshots;
    // Up to four pictures get a line each; five or more become one line with the count, the first
    // and the last written.
    if (shots.size() > 4) {
        text +=
            "Wrote " + std::to_string(shots.size()) + " pictures, from " + shots.front() + " to " + shots.back() + "\n";
    } else {
        for (auto& s : shots) text += "Picture: " + s + "\n";
    }
    return text;
}

void Application::Shutdown() {
    // With neither object there is nothing to take down but a lock. This also lets the destructor
    // follow an explicit Shutdown without resetting the shared services again.
    if (!engine_ && !backend_) {
        instanceLock_.reset();
        return;
    }
    engine_.reset();  // scenes go first: their components may still save
    PreferenceStore::Close();
    // This swaps the current output for a silent one, so an SDL device is closed while the backend
    // still exists.
    AudioSettings::Reset();
    InputSystem::Reset();
    backend_.reset();
    // The lock is released after the preferences are closed, so that another instance cannot take
    // it while this one still has them open.
    instanceLock_.reset();
    booted_ = false;
}

}  // namespace Platform
