/*
 * Checks the application from its command line to its exit code. The first tests feed argument
 * lists to the parser and look at the options or the error text. The others boot a real
 * Application on a small probe scene inside a temporary folder, run it for a fixed number of
 * frames with scripted input, and judge it by the run summary, the pictures written, the log and a
 * click counter. Parsing comes first, then Boot, then Run; when Boot fails, Run returns 1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Engine.h"
#include "platform/backend/Application.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// ---- the command line ---------------------------------------------------------

TEST(ApplicationCommandLineTest, ReadsEveryOption) {
    std::string error;
    // Mixes the two accepted spellings, a value as the next argument and a value after an equals
    // sign, and gives --data-dir twice to settle which one counts.
    auto o = Application::ParseCommandLine({"--headless",
                                            "--frames",
                                            "120",
                                            "--frame-time=0.02",
                                            "--screenshot",
                                            "a.png",
                                            "--screenshot-every",
                                            "10",
                                            "--input-script",
                                            "s.txt",
                                            "--window",
                                            "640x480",
                                            "--fullscreen",
                                            "--scene",
                                            "Menu",
                                            "--data-dir",
                                            "/d",
                                            "--content-dir=/c",
                                            "--cache-dir",
                                            "/k",
                                            "--pictures-dir",
                                            "/p",
                                            "--data-dir=/d2"},
                                           &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120);
    EXPECT_FLOAT_EQ(o->frameTime, 0.02f);
    EXPECT_EQ(o->screenshot, "a.png");
    EXPECT_EQ(o->screenshotEvery, 10);
    EXPECT_EQ(o->inputScript, "s.txt");
    EXPECT_EQ(o->width, 640);
    EXPECT_EQ(o->height, 480);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_EQ(o->scene, "Menu");
    EXPECT_FALSE(o->help);
    EXPECT_EQ(o->dataDir, "/d2") << "the last one wins";
    EXPECT_EQ(o->contentDir, "/c");
    EXPECT_EQ(o->cacheDir, "/k");
    EXPECT_EQ(o->picturesDir, "/p");
    EXPECT_FALSE(o->version);
    EXPECT_TRUE(Application::ParseCommandLine({"--version"}, &error)->version);
    EXPECT_STRNE(Application::Version(), "unknown");

    // An empty command line is valid. Its frame count of -1 means none was given; a headless run
    // then stops at DefaultHeadlessFrames, as a later test shows.
    auto defaults = Application::ParseCommandLine({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->headless);
    EXPECT_EQ(defaults->frames, -1);
    EXPECT_EQ(defaults->width, 1280);
    EXPECT_EQ(defaults->height, 800);
    EXPECT_TRUE(Application::ParseCommandLine({"--help"}, &error)->help);
}

TEST(ApplicationCommandLineTest, RejectsWhatMakesNoSense) {
    // Covers missing values, text that is no number or has something after it such as 5x, numbers
    // out of range, values given to plain switches, and unknown words. A list here must not be
    // empty, since its first entry labels a failure.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "ten"},
        {"--frames", "5x"},
        {"--frame-time", "0"},
        {"--frame-time", "2"},
        {"--frame-time", "nan"},
        {"--window", "640"},
        {"--window", "10x10"},
        {"--window", "x480"},
        {"--screenshot"},
        {"--screenshot="},
        {"--screenshot-every", "0"},
        {"--data-dir"},
        {"--data-dir", ""},
        {"--pictures-dir="},
        // A value that is the next option is a missing value, not a file named after the option.
        {"--screenshot", "--data-dir", "/d", "--frames", "2"},
        {"--data-dir", "--screenshot", "a.png"},
        {"--scene", "--headless"},
        {"--frames", "--headless"},
        {"--window", "--fullscreen"},
        {"--headless=yes"},
        {"--version=2"},
        {"--bogus"},
        {"extra"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(Application::ParseCommandLine(args, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    std::string error;
    // The whole message is compared, because it has to name both the option left without a value
    // and the option found in its place.
    EXPECT_FALSE(Application::ParseCommandLine({"--headless", "--screenshot", "--data-dir", "/d"}, &error));
    EXPECT_EQ(error, "--screenshot needs a value (found the option '--data-dir' instead)");
}

// ---- running headless -----------------------------------------------------------

int clicks = 0;

// Red sky; a green button over the top-left 200 x 100 pixels; Escape quits.
class QuitOnEscape : public Component {
protected:
    // The request does not cut the frame short: Escape pressed on frame 4 ends the run with 5
    // frames counted, as EndsEarlyOnQuit expects.
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Escape)) Engine::Current()->RequestQuit();
    }
};

// The colours are pure red and pure green so that they come out of the PNG as exact byte values to
// compare. Moving or resizing the button also means changing the tap positions and pixel checks in
// the tests below.
void BuildProbeScene(Scene&) {
    auto& camera = SceneObject::Create("Camera").AddComponent<Camera>();
    camera.backgroundColor = Color(1, 0, 0, 1);
    SceneObject& canvas = SceneObject::CreateUI("Canvas");
    canvas.AddComponent<UI::Canvas>();
    SceneObject::Create("EventSystem").AddComponent<UI::EventSystem>();
    SceneObject& b = SceneObject::CreateUI("Button", &canvas);
    // Anchored to the top-left corner, so the button covers x 0 to 200 and y 0 to 100 counted from
    // the top, the way the input scripts count.
    b.rectTransform()->Place({0, 1}, {0, 0}, {200, 100});
    auto& image = b.AddComponent<UI::Image>();
    image.color = Color(0, 1, 0, 1);
    auto& button = b.AddComponent<UI::Button>();
    // Without a transition the button keeps its plain green whatever its state, which the pixel
    // comparison relies on.
    button.transition = UI::Selectable::Transition::None;
    // The lambda captures nothing and counts in a variable at namespace scope, so the count can
    // still be read whatever happens to the scene.
    button.onClick.push_back([] { ++clicks; });
    SceneObject::Create("Quit").AddComponent<QuitOnEscape>();
}

class ApplicationTest : public ::testing::Test {
protected:
    // The counter outlives a single test, so it goes back to zero before each one.
    ApplicationTest() { clicks = 0; }

    // Parses the arguments, boots the application with the probe scene as its default and checks
    // that the outcome is the expected one. The application is returned even when booting failed,
    // so that a test can look at what Run does then.
    std::unique_ptr<Application> Boot(std::vector<std::string> args, bool expectBoot = true) {
        for (const char* flag : {"--data-dir", "--cache-dir", "--content-dir"}) {
            // The folders go in last, and the last value of an option wins, so a test cannot set
            // these three itself. The folder name is the flag without its dashes: --data-dir
            // becomes data-dir under the temporary folder.
            args.push_back(flag);
            args.push_back((dir_.Path() / (std::string(flag).substr(2))).string());
        }
        std::string error;
        auto options = Application::ParseCommandLine(args, &error);
        EXPECT_TRUE(options) << error;
        auto app = std::make_unique<Application>(*options);
        EXPECT_EQ(app->Boot([] { SceneManager::RegisterScene("Probe", BuildProbeScene); }, "Probe"), expectBoot);
        return app;
    }
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
    std::string WriteScript(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the application reads it. A second call in the same test replaces the first script.
        std::ofstream(Path("input.txt")) << text;
        return Path("input.txt");
    }
    static std::optional<Platform::Image> ReadPng(const std::string& path) {
        auto bytes = File::ReadAllBytes(path, Platform::File::MaxPictureBytes);
        // An unreadable file gives an empty result, which the callers catch with an ASSERT before
        // they touch the pixels.
        if (!bytes) return std::nullopt;
        return DecodeImage(*bytes);
    }

    // Fixture members outlive the applications, which are locals of the test bodies, so the folder
    // and the log capture are still there while an application shuts down.
    TestSupport::TempDir dir_;
    TestSupport::LogCapture log_;
};

TEST_F(ApplicationTest, AScriptedTapClicksTheButtonAndTheScreenshotShowsTheFrame) {
    // The first tap, at 100,50, is inside the 200 x 100 button and the second, at 400,300, is
    // outside it. The test does not create the shots folder, so writing the picture has to do
    // that.
    auto app = Boot({"--headless", "--frames", "30", "--window", "640x400", "--screenshot", Path("shots/last.png"),
                     "--input-script", WriteScript("at 10 tap 100 50\nat 20 tap 400 300\n")});
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(clicks, 1) << "the second tap is on the sky";
    EXPECT_EQ(app->summary().frames, 30);
    ASSERT_EQ(app->summary().screenshots.size(), 1u);
    EXPECT_EQ(app->summary().screenshots[0], Path("shots/last.png"));

    auto png = ReadPng(Path("shots/last.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 400);
    // File rows start at the top: the button is in the top-left corner.
    EXPECT_EQ(png->pixels[size_t(10) * 640 + 10], Color32(0, 255, 0, 255));
    EXPECT_EQ(png->pixels[size_t(390) * 640 + 10], Color32(255, 0, 0, 255));
    EXPECT_EQ(png->pixels[size_t(10) * 640 + 630], Color32(255, 0, 0, 255));
}

TEST_F(ApplicationTest, TouchTapsClickToo) {
    // The press falls on frame 1 and the release on frame 2, well within the five frames.
    auto app = Boot({"--headless", "--frames", "5", "--window", "640x400", "--input-script",
                     WriteScript("pointer touch\nat 1 tap 50 50\n")});
    app->Run();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ApplicationTest, PicturesOnTheWayAndTheLastOne) {
    auto app =
        Boot({"--headless", "--frames", "25", "--window", "320x200", "--screenshot", Path("run.png"),
              "--screenshot-every", "10", "--input-script", WriteScript("at 3 screenshot " + Path("third.png"))});
    EXPECT_EQ(app->Run(), 0);
    // Listed in the order they are written: the scripted one on frame 3, the periodic ones
    // numbered 10 and 20 with five digits after the file's stem, and the final one under the plain
    // name.
    const std::vector<std::string> expected = {Path("third.png"), Path("run-00010.png"), Path("run-00020.png"),
                                               Path("run.png")};
    EXPECT_EQ(app->summary().screenshots, expected);
    for (auto& p : expected) {
        auto png = ReadPng(p);
        ASSERT_TRUE(png) << p;
        EXPECT_EQ(png->width, 320);
    }
    EXPECT_NE(app->SummaryText().find("Picture: " + Path("run.png")), std::string::npos);
}

TEST_F(ApplicationTest, HeadlessRunsWriteTheirLastFrameAndSayWhere) {
    auto app = Boot({"--headless"});
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->summary().frames, ApplicationOptions::DefaultHeadlessFrames);
    ASSERT_EQ(app->summary().screenshots.size(), 1u);
    const std::string& shot = app->summary().screenshots[0];
    // A match at position 0 means the path starts with the cache folder, where the picture goes
    // when no --screenshot was given.
    EXPECT_EQ(shot.rfind(Path("cache-dir"), 0), 0u) << shot;
    EXPECT_TRUE(File::Exists(shot));
    EXPECT_NE(app->SummaryText().find(shot), std::string::npos);
}

TEST_F(ApplicationTest, EndsEarlyOnQuit) {
    // Frames count from 0, so an action on frame 7 ends a run of 8 frames.
    const struct {
        const char* script;
        int frames;
    } cases[] = {
        {"at 7 quit\n", 8},        // after the frame the quit is on
        {"at 4 key escape\n", 5},  // the scene asks the engine to quit
    };
    for (const auto& c : cases) {
        auto app = Boot({"--headless", "--frames", "100", "--input-script", WriteScript(c.script)});
        app->Run();
        EXPECT_EQ(app->summary().frames, c.frames) << c.script;
    }
}

TEST_F(ApplicationTest, WithoutADisplayAWindowRunFallsBackToHeadless) {
    // Keeps the old values to put back, with an empty optional for a variable that was not set.
    // The text is copied before unsetenv, after which the pointer from getenv may no longer be
    // valid.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(name);
    }
    // No --headless here: the run asks for a window, and finding no display must not make it fail.
    auto app = Boot({"--frames", "3"});
    EXPECT_TRUE(app->backend().IsHeadless());
    app->Run();
    EXPECT_EQ(app->summary().frames, 3);
    EXPECT_FALSE(app->summary().fallbackReason.empty());
    EXPECT_NE(app->SummaryText().find("headless"), std::string::npos);
    EXPECT_EQ(app->summary().screenshots.size(), 1u) << "it says where its picture went";
    // The checks above are EXPECTs so that this loop is reached even when one fails; an ASSERT
    // would return early and leave the environment changed for later tests.
    for (auto& [name, value] : saved)
        if (value) setenv(name.c_str(), value->c_str(), 1);
}

TEST_F(ApplicationTest, BootFailsClearly) {
    {
        auto app = Boot({"--headless", "--scene", "Nowhere"}, false);
        EXPECT_TRUE(log_.Contains("Nowhere"));
        EXPECT_TRUE(log_.Contains("Probe")) << "the known scenes are listed";
        // Run after a failed boot reports failure through the exit code instead of running frames.
        EXPECT_EQ(app->Run(), 1);
    }
    log_.Clear();
    {
        // The first line is valid and the second is not, so the message must carry line number 2.
        auto app = Boot({"--headless", "--input-script", WriteScript("at 1 tap 1 1\nat two tap 1 1\n")}, false);
        EXPECT_TRUE(log_.Contains("input.txt:2"));
    }
}

// A second copy on the same data folder would share its preference database
// and saved work: it says so and does not start, and the folder is free again
// once the first copy has shut down.
TEST_F(ApplicationTest, OneRunningCopyPerDataFolder) {
    auto first = Boot({"--headless", "--frames", "1"});
    // Drops what the first boot logged, so the lines found below belong to the second copy.
    log_.Clear();
    {
        auto second = Boot({"--headless", "--frames", "1"}, false);
        EXPECT_TRUE(log_.Contains("another copy of Tivolanti is already running"));
        EXPECT_TRUE(log_.Contains(Path("data-dir")));
        EXPECT_EQ(second->Run(), 1);
    }
    // Being refused must not harm the copy that was there first, so it still has to run to a
    // normal end.
    EXPECT_EQ(first->Run(), 0);
    // The first application stays in scope until the test ends, so it has to give up the folder
    // here for the third to start.
    first->Shutdown();
    log_.Clear();
    auto third = Boot({"--headless", "--frames", "1"});
    EXPECT_EQ(third->Run(), 0);
    EXPECT_FALSE(log_.Contains("another copy"));
}

// The directories come from the one parser: the options, not a second look at the raw line.
TEST_F(ApplicationTest, TheFoldersComeFromTheParsedOptions) {
    auto app = Boot({"--headless", "--frames", "1", "--pictures-dir", Path("pics")});
    EXPECT_EQ(Paths::PersistentDataPath(), Path("data-dir"));
    EXPECT_EQ(Paths::CachePath(), Path("cache-dir"));
    EXPECT_EQ(Paths::ContentPath(), Path("content-dir"));
    EXPECT_EQ(Paths::PicturesPath(), Path("pics"));
    // The lock file sits in the data folder itself, so copies with different data folders do not
    // block one another.
    EXPECT_TRUE(std::filesystem::exists(Path("data-dir/tivolanti.lock")));
}

TEST_F(ApplicationTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    // A plain file takes the place of the parent folder, so neither the folder nor the picture in
    // it can be created.
    std::ofstream(Path("blocker")) << "a file where a folder should be";
    auto app = Boot({"--headless", "--frames", "2", "--screenshot", Path("blocker/shot.png")});
    EXPECT_EQ(app->Run(), 1);
    EXPECT_TRUE(app->summary().screenshotFailed);
    EXPECT_TRUE(app->summary().screenshots.empty());
}

}  // namespace
