/*
 * Exercises links, device details, alerts and focus on the desktop, first inside the test process
 * and then by running the built game. Where a real link opener would start, a small script called
 * xdg-open is put first on PATH and writes its arguments to a file that the test reads back. The
 * manager tests share the process-wide desktop toolkit, which their fixture resets after each
 * test. The program runs need the game's executable beside the test binary and steer it with taps
 * at fixed frames and positions, so a change to the menu's layout or timing has to be carried over
 * to them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/NativeToolkitBinding.h"
#include "device/NativeToolkitManager.h"
#include "device/NotificationsController.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/graphics/Renderer.h"
#include "support/EngineFixture.h"

using namespace Platform;
using Tivolanti::Sharing::NativeToolkitBinding;
using Tivolanti::Sharing::NativeToolkitManager;
using DeviceInfo = NativeToolkitManager::DeviceInfo;

namespace {

TEST(UrlOpenerTest, OnlyWebAndMailAddressesAreAccepted) {
    // The scheme is matched without regard to case, and something must follow it: a host for web
    // addresses, a recipient for mail. Spaces and line breaks are refused anywhere, and "--help"
    // is refused because a command could take it for an option.
    const std::pair<const char*, bool> cases[] = {
        {"https://tivolanti.example/help", true},
        {"HTTP://tivolanti.example", true},
        {"mailto:hello@tivolanti.example", true},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://a.example/ x", false},
        {"https://a.example/\n--new-window", false},
        {"", false},
        {"mailto:", false},
    };
    for (auto [url, accepted] : cases) {
        EXPECT_EQ(UrlOpener::IsAcceptedUrl(url), accepted) << url;
        // The recording opener starts no program, so accepted addresses can be tried freely. Open
        // must give the same answer as the check alone.
        RecordingUrlOpener opener;
        EXPECT_EQ(opener.Open(url), accepted) << url;
    }
}

// xdg-open gets the address as one argument, never through a shell.
TEST(UrlOpenerTest, TheSpawnedOpenerGetsTheAddressAsOneArgument) {
    TestSupport::TempDir dir;
    const auto bin = dir.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto record = dir.Path() / "opened.txt";
    {
        // The script writes the number of arguments and the first one. The stream has its own
        // block so that the file is closed before it is run; Linux refuses to execute a file still
        // open for writing.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    {
        SpawnUrlOpener opener;
        // A shell would cut this address at "&" and ";" and run the touch command, with ${IFS}
        // standing in for a space. Passed as one argument it arrives unchanged.
        EXPECT_TRUE(opener.Open("https://tivolanti.example/a?b=1&c=$(touch${IFS}x);d"));
        EXPECT_FALSE(opener.Open("file:///etc/passwd"));
        // The opener does not wait by itself, so the record may still be empty until the child has
        // ended.
        opener.WaitForChildren();
    }
    setenv("PATH", oldPath.c_str(), 1);
    std::ifstream in(record);
    std::stringstream s;
    s << in.rdbuf();
    // A single line also shows that the refused file address started nothing.
    EXPECT_EQ(s.str(), "1|https://tivolanti.example/a?b=1&c=$(touch${IFS}x);d\n");
    // The file would appear in the working directory if the command inside the address had been
    // run.
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(DesktopToolkitTest, TheDescriptionComesFromUnameAndOsRelease) {
    const std::string d = DesktopToolkit::DeviceDescription(
        "Linux", "x86_64", "6.1.0", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian 12; x=1\"\nID=debian\n");
    // Semicolons and equals signs separate the entries, so inside a value each becomes a space:
    // "12; x=1" turns into "12  x 1", with two spaces after the 12. The machine name fills both of
    // the last two entries.
    EXPECT_EQ(d,
              "Model=Linux 6.1.0;Manufacturer=Debian GNU/Linux;Product=Debian 12  x 1;Brand=debian;"
              "Cpu_abi=x86_64;Hardware=x86_64;");
}

class ToolkitManagerTest : public TestSupport::EngineTest {
protected:
    ToolkitManagerTest() { Renderer::SetScreenSize(1280, 800); }
    // Drops the alert presenter a test may have installed, so the next test does not reach it.
    ~ToolkitManagerTest() override { DesktopToolkit::Reset(); }
};

TEST_F(ToolkitManagerTest, KnownEntriesAndTheScreenSizeAreCollected) {
    auto* manager = NativeToolkitManager::SharedManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDeviceInformation(DeviceInfo::Board), "");
    // Mixes in an empty piece, an unknown key and a key without a value. All three are passed
    // over, and the bare "Model" at the end does not wipe the X read earlier.
    manager->CollectDeviceInformation("Model=X;;Brand=Y;Foo=1;Model");
    EXPECT_EQ(manager->GetDeviceInformation(DeviceInfo::Model), "X");
    EXPECT_EQ(manager->GetDeviceInformation(DeviceInfo::Brand), "Y");
    EXPECT_EQ(manager->GetDeviceInformation(DeviceInfo::ScreenWidth), "1280");
    EXPECT_EQ(manager->GetDeviceInformation(DeviceInfo::ScreenHeight), "800");
    // Model and Brand from the text plus the two screen sides, which are added from the renderer
    // and not from the description.
    EXPECT_EQ(manager->DeviceInformation().size(), 4u);
    EXPECT_EQ(NativeToolkitManager::DictToString(manager->DeviceInformation()),
              "[Model = X]\n[Brand = Y]\n[ScreenWidth = 1280]\n[ScreenHeight = 800]\n");
}

TEST_F(ToolkitManagerTest, AnAlertAnsweredWithItsSecondButtonReportsOne) {
    auto alerts = std::make_unique<RecordingAlertPresenter>();
    alerts->answer = 1;
    // The pointer is taken before ownership moves to the toolkit and stays usable only while that
    // presenter is installed.
    auto* recorded = alerts.get();
    DesktopToolkit::SetAlerts(std::move(alerts));
    auto* manager = NativeToolkitManager::SharedManager();
    std::vector<std::string> clicks;
    manager->AlertButtonClicked.Add([&](std::string i) { clicks.push_back(i); });
    manager->ShowQuestionAlertView("Title", "Message");
    ASSERT_EQ(recorded->shown.size(), 1u);
    EXPECT_EQ(recorded->shown[0].buttons, (std::vector<std::string>{"NO", "YES"}));
    // The answer is the button's position counted from zero, so 1 means "YES", and it is passed on
    // as text. It has arrived by the time the show call returns.
    EXPECT_EQ(clicks, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(log_.Contains("alertViewClickedButtonAtIndex: buttonIndex = 1"));
}

TEST_F(ToolkitManagerTest, FocusChangesBecomeEventsAndTheHelpAddressIsEncoded) {
    auto* manager = NativeToolkitManager::SharedManager();
    int resign = 0, active = 0;
    manager->AppWillResignActive.Add([&] { ++resign; });
    manager->AppDidBecomeActive.Add([&] { ++active; });
    DesktopToolkit::ReportFocus(false);
    // Reporting the same state twice must raise one event only, so false, false, true gives one
    // resign and one activation.
    DesktopToolkit::ReportFocus(false);
    DesktopToolkit::ReportFocus(true);
    EXPECT_EQ(resign, 1);
    EXPECT_EQ(active, 1);
    // The space becomes %20 and the slashes %2F, so the chapter stays a single path segment and
    // its ".." cannot climb out of the language folder.
    EXPECT_EQ(NativeToolkitBinding::HelpPageUrl("https://h.example/{language}/{chapter}", "en", "a b/../c"),
              "https://h.example/en/a%20b%2F..%2Fc");
    EXPECT_FALSE(Tivolanti::Notifications::NotificationsController::SharedController()->ShouldPromptForPermissions());
}

// The real program: the website link through the gate ends in xdg-open with the address.
TEST(ProgramRunTest, TheWebsiteLinkReachesXdgOpenThroughTheGate) {
    TestSupport::TempDir dir;
    // Found through the running test binary, so the test does not depend on the directory it is
    // started from.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tivolanti";
    ASSERT_TRUE(std::filesystem::exists(exe));
    const auto bin = dir.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto record = dir.Path() / "opened.txt";
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // Accept the consent question, then open the website link and tap one of
    // the four answer places, over and over: some rounds hit the right answer.
    std::ofstream actions(dir.Path() / "input.txt");
    // Late enough for the menu even when the intro waits out its start timeout.
    actions << "at 90 tap 640 400\nat 300 tap 490 503\n";  // skip the intro  // positions from the top-left, as in a
                                                           // screenshot
    const int places[4][2] = {{483, 412}, {797, 412}, {483, 518}, {797, 518}};
    // Each round takes 50 frames: the link is tapped first and an answer 25 frames later. Twelve
    // rounds try each place three times; the last answer falls on frame 905, and the run lasts 960
    // frames, which leaves time for it to act.
    int frame = 330;
    for (int round = 0; round < 12; ++round, frame += 50) {
        actions << "at " << frame << " tap 190 763\n";
        actions << "at " << frame + 25 << " tap " << places[round % 4][0] << " " << places[round % 4][1] << "\n";
    }
    actions.close();
    // The fixed seed makes the questions repeat from run to run. Data and cache go to the
    // temporary directory, so the player's own files are neither read nor changed.
    const std::string command = "PATH='" + bin.string() + "':\"$PATH\" TIVOLANTI_RANDOM_SEED=7 '" + exe.string() +
                                "' --headless --frames " + std::to_string(frame + 30) + " --input-script '" +
                                (dir.Path() / "input.txt").string() + "' --data-dir '" +
                                (dir.Path() / "data").string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
                                "' > '" + (dir.Path() / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(record);
    std::string line;
    int opened = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line, "https://tivolanti.example/");
        ++opened;
    }
    // At least one round must hit the right answer and at least one must miss, so a gate that
    // always opens fails as surely as one that never does.
    EXPECT_GE(opened, 1);
    EXPECT_LT(opened, 12) << "wrong answers open nothing";
}

}  // namespace

namespace {

// Escape on the menu asks; confirming ends the real program early and cleanly.
TEST(ProgramRunTest, EscapeOnTheMenuAsksAndConfirmingQuitsWithExitCodeZero) {
    TestSupport::TempDir dir;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tivolanti";
    std::ofstream actions(dir.Path() / "input.txt");
    // Frame 90 skips the intro, frame 300 raises the question and frame 340 confirms it, 40 frames
    // later so that the alert is up.
    actions << "at 90 tap 640 400\nat 300 key escape\nat 340 tap 500 504\n";  // the alert's quit button
    actions.close();
    const std::string out = (dir.Path() / "out.txt").string();
    const std::string command = "'" + exe.string() + "' --headless --frames 900 --input-script '" +
                                (dir.Path() / "input.txt").string() + "' --data-dir '" +
                                (dir.Path() / "data").string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
                                "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    // The result of system is a wait status. It must show a normal exit before the exit code can
    // be read from it; a crash by signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("leaving the game"), std::string::npos) << s.str();
    // Matches a frame count from 340 to 349: the run ended within ten frames of the tap instead of
    // using up its 900.
    EXPECT_NE(s.str().find("ran 34"), std::string::npos) << "ended right after the answer: " << s.str();
}

}  // namespace
