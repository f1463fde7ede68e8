// Sharing a framed painting: the picture's size and format, the parental
// gate before anything is written or offered, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "catalogue/AlbumCoordinator.h"
#include "device/NativeToolkitBinding.h"
#include "painting/DrawingFrameController.h"
#include "platform/core/Assets.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/ui/Button.h"
#include "projects/ProjectCoordinator.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/SharingHub.h"
#include "shell/LinkMinigameController.h"
#include "shell/Popups.h"
#include "support/EngineFixture.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace Tivolanti::Scenes;

namespace {

// Only the comparison of the two sides decides, not their magnitude: 500 x 500 still gives the
// full 1024 x 720, so a square counts as landscape and the swap needs a height greater than the
// width.
TEST(SharingTextureRendererTest, PortraitDrawingsSwapTheSize) {
    EXPECT_EQ(SharingTextureRenderer::SizeFor(1024, 720), (std::pair{1024, 720}));
    EXPECT_EQ(SharingTextureRenderer::SizeFor(720, 1024), (std::pair{720, 1024}));
    EXPECT_EQ(SharingTextureRenderer::SizeFor(500, 500), (std::pair{1024, 720}));
}

// Drives the drawing scene and the hub in-process. The usual path is OpenHubFromTheDrawing, then
// PressShare, then a call of one of the gate's answer handlers; time is stepped in between,
// because scene changes and the gate take effect over several frames.
class SharingHubTest : public TestSupport::EngineTest {
protected:
    SharingHubTest() {
        UseRealContent();
        input = std::make_unique<ScriptedInput>(engine());
        RegisterDrawingScene();
        RegisterSharingHubScene();
        SceneManager::RegisterScene("MainMenu", [](Scene&) {});
        // The test of the real program subtracts heights from 800 and relies on this size.
        Renderer::SetScreenSize(1280, 800);
    }
    // Projects the object's world position through the main camera, with y counted from the
    // bottom. A name that is not found gives (-1, -1), so a caller that must not tap off the
    // screen has to check for a negative value.
    Vector2 ScreenOfObject(const std::string& name) const {
        SceneObject* o = SceneObject::Find(name);
        if (!o) return {-1, -1};
        const Vector3 s = Camera::main()->WorldToScreenPoint(o->transform().position());
        return {s.x, s.y};
    }
    // The drawing scene: peel something, press share, wait for the hub.
    SharingHubController* OpenHubFromTheDrawing() {
        SceneManager::LoadScene(DrawingSceneName);
        StepSeconds(1.5f);  // the wheels fan out after a second
        input->Tap(ScreenOfObject("Red"));
        const Vector2 c = ScreenOfObject("Drawing");
        input->Drag({{c.x - 250, c.y}, {c.x + 250, c.y}}, 20);
        input->Tap(ScreenOfObject("Share"));
        StepSeconds(0.5f);
        // Null when the hub did not open in that half second, so the callers assert on the result
        // before using it.
        return SceneObject::FindObjectOfType<SharingHubController>();
    }
    // Presses the hub's share button; the gate opens.
    Tivolanti::UI::LinkMinigameController* PressShare() {
        // The drawing scene has an object of the same name, so this must run with the hub's scene
        // loaded, or the wrong button is pressed.
        SceneObject* share = SceneObject::Find("Share");
        EXPECT_NE(share, nullptr);
        if (!share) return nullptr;
        share->GetComponent<UI::Button>()->Press();
        StepSeconds(0.3f);
        auto* gate = SceneObject::FindObjectOfType<Tivolanti::UI::LinkMinigameController>();
        EXPECT_TRUE(gate && gate->IsOpen());
        return gate;
    }

    std::unique_ptr<ScriptedInput> input;
};

TEST_F(SharingHubTest, ShareWritesTheFramedJpegAndOffersItOnlyAfterARightGateAnswer) {
    SharingHubController* hub = OpenHubFromTheDrawing();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->projectName, "project_0") << "share saved the project first";
    ASSERT_FALSE(hub->frames.empty());
    std::vector<std::string> offered;
    hub->opener = [&](const std::string& path) {
        offered.push_back(path);
        return true;
    };
    const std::string path = *SharingHubController::SharingPath(hub->projectName);

    auto* gate = PressShare();
    ASSERT_NE(gate, nullptr);
    gate->WrongAnswerButtonWasPressed();
    StepSeconds(0.3f);
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(File::Exists(path)) << "nothing is written before a right answer";

    gate = PressShare();
    ASSERT_NE(gate, nullptr);
    gate->CorrectAnswerButtonWasPressed();
    StepSeconds(0.3f);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], path);
    const auto bytes = File::ReadAllBytes(path, 16u << 20);
    // The header checks below index up to offset 9, so a missing or very short file has to stop
    // the test here.
    ASSERT_TRUE(bytes && bytes->size() > 20);
    // JFIF: start of image, then the APP0 "JFIF" segment.
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);
    // A segment begins with 0xFF, its marker and two length bytes. The marker therefore sits at
    // offset 3, after the two bytes of the image start, and the identifier fills offsets 6 to 9.
    EXPECT_EQ((*bytes)[3], 0xE0);
    EXPECT_EQ(std::string(bytes->begin() + 6, bytes->begin() + 10), "JFIF");
    const auto image = DecodeImage(*bytes);
    ASSERT_TRUE(image);
    // 1024 x 720, turned for a portrait drawing.
    ASSERT_NE(hub->lines.Get(), nullptr);
    // Same rule as SizeFor: a lines texture of 360 x 512 is taller than wide and would give 720 x
    // 1024, while equal sides give 1024 x 720.
    const bool portrait = hub->lines->height() > hub->lines->width();
    EXPECT_EQ(image->width, portrait ? 720 : 1024);
    EXPECT_EQ(image->height, portrait ? 1024 : 720);
}

TEST_F(SharingHubTest, ChoosingAFrameMovesThePageDotAndChangesThePictureThatIsShared) {
    SharingHubController* hub = OpenHubFromTheDrawing();
    ASSERT_NE(hub, nullptr);
    ASSERT_EQ(hub->drawingFrames.size(), hub->frames.size());
    ASSERT_GE(hub->drawingFrames.size(), 3u);
    // Collects the indices of all frames whose page dot is active, so comparing with a one-element
    // list also proves that no second dot is lit.
    auto dots = [&] {
        std::vector<int> shown;
        for (size_t i = 0; i < hub->drawingFrames.size(); ++i) {
            DrawingFrameController* f = hub->drawingFrames[i].Get();
            EXPECT_TRUE(f && f->FrameImage() && f->SelectedPageIndicator());
            // The pointers are tested again, because an expectation lets the loop go on and a
            // fatal assertion cannot be used in a lambda that returns a value.
            if (f && f->SelectedPageIndicator() && f->SelectedPageIndicator()->ActiveSelf()) shown.push_back(int(i));
        }
        return shown;
    };
    EXPECT_EQ(dots(), std::vector<int>{0}) << "the first frame is chosen when the hub opens";
    ASSERT_NE(hub->lastRendered.Get(), nullptr);
    const std::vector<Color32> first = hub->lastRendered->GetPixels32();

    SceneObject::Find("Frame2")->GetComponent<UI::Button>()->Press();
    StepFrames(2);
    EXPECT_EQ(hub->currentFrame, 2);
    EXPECT_EQ(dots(), std::vector<int>{2});
    const std::vector<Color32> second = hub->lastRendered->GetPixels32();
    EXPECT_NE(second, first) << "another frame, another picture";
    // The frame's picture is a copy of what its button shows.
    Texture2D* chosen = hub->CurrentFrameTexture();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetPixels32(), hub->frames[2]->GetPixels32());

    // What is shared is what the child sees.
    hub->opener = [](const std::string&) { return true; };
    ASSERT_TRUE(hub->WriteSharingImage());
    EXPECT_EQ(hub->lastRendered->GetPixels32(), second);

    // Nothing that is not one of the hub's frames changes the choice.
    hub->DrawingFrameSelected(nullptr);
    // A real controller that is not among the hub's drawingFrames, so a check for null alone would
    // not keep the choice at 2.
    auto& stranger = SceneObject::Create("Stranger").AddComponent<DrawingFrameController>();
    hub->DrawingFrameSelected(&stranger);
    EXPECT_EQ(hub->currentFrame, 2);
    EXPECT_EQ(dots(), std::vector<int>{2});
}

TEST_F(SharingHubTest, EveryButtonIsInsideTheScreenAndShareIsClearOfTheTitleAtCommonSizes) {
    for (Vector2Int screen : TestSupport::CommonScreenSizes) {
        const std::string size = std::to_string(screen.x) + "x" + std::to_string(screen.y);
        // Set before the load, so the scene is built for this size and not resized afterwards.
        Renderer::SetScreenSize(screen.x, screen.y);
        SceneManager::LoadScene(SharingHubSceneName);
        StepSeconds(0.6f);
        // Without this count, a scene that failed to build would have no buttons outside the
        // screen and the next check would pass on nothing.
        EXPECT_GE(TestSupport::CountButtons(), 7) << "six frames and share";
        const auto outside = TestSupport::ButtonsOutsideScreen();
        EXPECT_TRUE(outside.empty()) << size << ": " << TestSupport::Describe(outside);
        SceneObject* share = SceneObject::Find(SharingHubSceneName) ? SceneObject::Find(SharingHubSceneName)->FindChild("Share")
                                                                   : nullptr;
        SceneObject* bar = SceneObject::Find("NavigationBar");
        SceneObject* title = bar ? bar->FindChild("Content/Title") : nullptr;
        ASSERT_NE(share, nullptr);
        ASSERT_NE(title, nullptr);
        const Rect a = TestSupport::ScreenRectOf(*share), b = TestSupport::ScreenRectOf(*title);
        // Both axes must overlap by more than one pixel. A share button from x = 100 to 300 beside
        // a title from 299.5 to 500 overlaps by 0.5 across, which is let through as a rounding
        // difference.
        const bool overlap = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin()) > 1 &&
                             std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin()) > 1;
        EXPECT_FALSE(overlap) << size << ": share lies over the title";
    }
}

TEST_F(SharingHubTest, NoSavedProjectOrAnUnwritablePictureIsRefusedWithTheInfoPopup) {
    ConstructionScope scope;
    // A bare hub without its scene: GateAnswered is called directly, and the two hooks count what
    // it would have shown or offered.
    auto& hub = SceneObject::Create("Hub").AddComponent<SharingHubController>();
    int failures = 0, offers = 0;
    hub.showFailure = [&] { ++failures; };
    hub.opener = [&](const std::string&) { return ++offers > 0; };
    hub.projectName = "";
    EXPECT_FALSE(hub.GateAnswered(true));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(SharingHubController::SharingPath("../outside").has_value());
    // A folder where the picture should go: it cannot be written.
    hub.projectName = "project_9";
    // A directory already holding that exact name makes the write fail whatever rights the user
    // has, which a read-only file would not do for root.
    std::filesystem::create_directories(*SharingHubController::SharingPath("project_9"));
    EXPECT_FALSE(hub.GateAnswered(true));
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(offers, 0);
    // A wrong answer does nothing at all.
    EXPECT_FALSE(hub.GateAnswered(false));
    // The count stays at 2: a wrong answer at the gate is not reported as a failure.
    EXPECT_EQ(failures, 2);
}

TEST_F(SharingHubTest, APortraitDrawingIsSharedUpright) {
    // 360 x 512 is taller than wide, so the output is 720 x 1024 and the 1024 x 720 frame has to
    // be turned to fit.
    Texture2D* lines = AssetRegistry::Create<Texture2D>(360, 512, "PortraitLines");
    Texture2D* frame = AssetRegistry::Create<Texture2D>(1024, 720, "Frame");
    std::vector<Color32> px(size_t(1024) * 720, Color32{0, 0, 0, 0});
    for (int x = 0; x < 1024; ++x) px[size_t(x)] = Color32{255, 0, 0, 255};  // the frame's bottom row
    frame->SetPixels32(px);
    frame->Apply();
    Texture2D* out = SharingTextureRenderer::Render(lines->width(), lines->height(), nullptr, nullptr, frame);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 720);
    EXPECT_EQ(out->height(), 1024);
    // The frame turned a quarter: its bottom edge runs along one side, top to bottom.
    int red = 0;
    // Both sides are counted, so the direction of the turn is left open. A turned frame puts its
    // 1024 red pixels along one side; a frame merely stretched upright would leave red near the
    // two lower corners only, far below the limit of 1000.
    for (int y = 0; y < out->height(); ++y) red += out->GetPixel32(out->width() - 1, y).r > 200;
    for (int y = 0; y < out->height(); ++y) red += out->GetPixel32(0, y).r > 200;
    EXPECT_GT(red, 1000);
}

// The desktop's share: a copy in the pictures folder, opened with the desktop's viewer.
class DesktopSharingTest : public SharingHubTest {
protected:
    DesktopSharingTest() {
        auto recording = std::make_unique<RecordingUrlOpener>();
        // The raw pointer is taken before ownership moves to the toolkit. It stays usable until
        // the destructor's Reset, so the tests can read the recorded files.
        opener = recording.get();
        DesktopToolkit::SetOpener(std::move(recording));
        Tivolanti::Sharing::NativeToolkitBinding::Init("NativeToolkit");
    }
    ~DesktopSharingTest() override {
        // The binding is shut down before the toolkit is reset, the reverse of the order in the
        // constructor.
        Tivolanti::Sharing::NativeToolkitBinding::Shutdown();
        DesktopToolkit::Reset();
    }
    // Share through the gate with a right answer; the hub's default offer is used.
    void ShareWithARightAnswer() {
        auto* gate = PressShare();
        // Ends this helper alone; the test that called it goes on and fails at its own checks.
        ASSERT_NE(gate, nullptr);
        gate->CorrectAnswerButtonWasPressed();
        StepSeconds(0.3f);
    }
    bool FailurePopupOpen() {
        SceneObject* o = SceneObject::Find("ShareFailed");
        auto* popup = o ? o->GetComponent<Tivolanti::UI::InfoPopupController>() : nullptr;
        return popup && popup->IsOpen();
    }
    std::filesystem::path pictures() const { return DesktopToolkit::PicturesFolder(); }
    RecordingUrlOpener* opener = nullptr;
};

TEST_F(DesktopSharingTest, TheCopyInThePicturesFolderIsOpenedAndNeverOverwritten) {
    ASSERT_FALSE(std::filesystem::exists(pictures())) << "the folder is made when first needed";
    SharingHubController* hub = OpenHubFromTheDrawing();
    ASSERT_NE(hub, nullptr);
    ShareWithARightAnswer();
    const auto written = File::ReadAllBytes(*SharingHubController::SharingPath(hub->projectName), 16u << 20);
    ASSERT_TRUE(written);
    const std::string first = (pictures() / "project_0_sharing.jpg").string();
    // Comparing the whole list shows one opening, with the full path of the copy and not of the
    // file the hub wrote.
    ASSERT_EQ(opener->files, std::vector<std::string>{first});
    EXPECT_EQ(File::ReadAllBytes(first, 16u << 20), written) << "the same bytes";
    EXPECT_FALSE(FailurePopupOpen());

    // The user's own file under that name stays as it is.
    File::WriteAllBytes(first, std::vector<uint8_t>{'m', 'i', 'n', 'e'});
    ShareWithARightAnswer();
    ASSERT_EQ(opener->files.size(), 2u);
    EXPECT_NE(opener->files[1], first);
    EXPECT_EQ(std::filesystem::path(opener->files[1]).parent_path(), pictures());
    EXPECT_EQ(File::ReadAllBytes(first, 16), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(File::ReadAllBytes(opener->files[1], 16u << 20)->size(), written->size());
    // Nothing half-written is left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(pictures())) ++entries;
    // The user's file and the second copy; a leftover temporary file would make three.
    EXPECT_EQ(entries, 2);
}

TEST_F(DesktopSharingTest, AnUnwritablePicturesFolderShowsTheInfoPopup) {
    SharingHubController* hub = OpenHubFromTheDrawing();
    ASSERT_NE(hub, nullptr);
    // A file where the folder should be: nothing can be written there.
    File::WriteAllBytes(pictures().string(), std::vector<uint8_t>{1});
    ShareWithARightAnswer();
    EXPECT_TRUE(opener->files.empty());
    EXPECT_TRUE(FailurePopupOpen());
}

TEST(UrlOpenerFileTest, OnlyAbsolutePathsOfExistingFilesAreOpened) {
    TestSupport::TempDir dir;
    // Spaces and characters that a shell treats specially are valid in a file name and do not get
    // the path refused.
    const std::string file = (dir.Path() / "a b;$(x).jpg").string();
    File::WriteAllBytes(file, std::vector<uint8_t>{1});
    EXPECT_TRUE(UrlOpener::IsAcceptedFile(file));
    // In turn: a relative path, one that could be read as an option, a folder, an existing path
    // with a line break added, a missing file and an empty path.
    for (const std::string& refused : {std::string("a.jpg"), std::string("-a.jpg"), dir.Str(), file + "\n",
                                       (dir.Path() / "missing.jpg").string(), std::string()})
        EXPECT_FALSE(UrlOpener::IsAcceptedFile(refused)) << refused;
}

// The real program: a share from the drawing scene ends in xdg-open with the copy in the pictures folder.
TEST_F(SharingHubTest, TheRealProgramSharesFromTheDrawingIntoThePicturesFolder) {
    // Where the buttons are at 1280 x 800, from the top-left as the input script takes them.
    auto scripted = [](Vector2 p) { return std::to_string(int(p.x)) + " " + std::to_string(int(800 - p.y)); };
    // Both scenes are loaded here just to measure where their buttons are; the separate process
    // started below gets these places through its input file.
    SceneManager::LoadScene(DrawingSceneName);
    StepSeconds(1.5f);  // the wheels fan out after a second
    const Vector2 red = ScreenOfObject("Red"), drawing = ScreenOfObject("Drawing"), share = ScreenOfObject("Share");
    // ScreenOfObject reports a missing object with -1, which would otherwise become a tap at a
    // wrong place.
    ASSERT_GE(red.x, 0);
    ASSERT_GE(drawing.x, 0);
    ASSERT_GE(share.x, 0);
    SceneManager::LoadScene(SharingHubSceneName);
    StepSeconds(0.6f);
    SceneObject* hubShareObject = SceneObject::Find("Share");
    ASSERT_NE(hubShareObject, nullptr);
    const Vector2 hubShare = TestSupport::ScreenCentreOf(*hubShareObject);

    TestSupport::TempDir dir;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tivolanti";
    ASSERT_TRUE(std::filesystem::exists(exe));
    const auto bin = dir.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto record = dir.Path() / "opened.txt";
    {
        // Found first through PATH, this script records the number of arguments and the first one,
        // as in 1|/some/copy.jpg. The block closes the file before it is made executable and run.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record.string() << "'\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    std::ofstream actions(dir.Path() / "input.txt");
    actions << "at 120 tap " << scripted(red) << "\n";
    actions << "at 140 drag " << scripted({drawing.x - 200, drawing.y}) << " " << scripted({drawing.x + 200, drawing.y})
            << " 20\n";
    actions << "at 180 tap " << scripted(share) << "\n";
    // The gate's four answer places; some rounds hit the right one.
    const int places[4][2] = {{483, 412}, {797, 412}, {483, 518}, {797, 518}};
    const int rounds = 8;
    int frame = 300;
    // Each round opens the gate and answers 40 frames later. Round 0 uses frames 300 and 340,
    // round 7 uses 860 and 900; the counter ends at 940, so the program runs 970 frames and the
    // last share has time to finish.
    for (int round = 0; round < rounds; ++round, frame += 80) {
        actions << "at " << frame << " tap " << scripted(hubShare) << "\n";
        actions << "at " << frame + 40 << " tap " << places[round % 4][0] << " " << places[round % 4][1] << "\n";
    }
    actions.close();
    const auto pictures = dir.Path() / "pictures";
    const std::string command = "PATH='" + bin.string() + "':\"$PATH\" TIVOLANTI_RANDOM_SEED=7 '" + exe.string() +
                                "' --headless --scene " + DrawingSceneName + " --frames " + std::to_string(frame + 30) +
                                " --input-script '" + (dir.Path() / "input.txt").string() + "' --data-dir '" +
                                (dir.Path() / "data").string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
                                "' --pictures-dir '" + pictures.string() + "' > '" + (dir.Path() / "out.txt").string() +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(record);
    std::string line;
    std::vector<std::string> opened;
    while (std::getline(in, line)) opened.push_back(line);
    std::ifstream out(dir.Path() / "out.txt");
    std::stringstream log;
    log << out.rdbuf();
    ASSERT_FALSE(opened.empty()) << log.str();
    EXPECT_LT(opened.size(), size_t(rounds)) << "wrong answers share nothing";
    std::set<std::string> distinct;
    for (const std::string& o : opened) {
        // The part before the bar is the argument count, so a path split at a space would start
        // with a larger number. Cutting two characters leaves the path.
        ASSERT_EQ(o.rfind("1|", 0), 0u) << "one argument: " << o;
        const std::filesystem::path copy = o.substr(2);
        EXPECT_EQ(copy.parent_path(), pictures);
        const auto bytes = File::ReadAllBytes(copy.string(), 16u << 20);
        ASSERT_TRUE(bytes && bytes->size() > 10) << copy;
        EXPECT_EQ(std::string(bytes->begin() + 6, bytes->begin() + 10), "JFIF");
        distinct.insert(copy.string());
    }
    EXPECT_EQ(distinct.size(), opened.size()) << "every share has its own copy";
}

}  // namespace
