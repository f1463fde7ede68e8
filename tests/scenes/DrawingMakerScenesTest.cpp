/*
 * Walks the drawing maker from its intro, by way of a blank page or a camera photo, to a saved
 * drawing opened for painting. The fixture supplies virtual cameras and keeps user files in a test
 * directory. Helpers find objects by scene and path, send scripted input to their screen points
 * and step frames before the tests look at the outcome. Saves are judged by the PNG pair on disk,
 * the shared album coordinator and the region labelling of the written picture. The layout tests
 * at the end reuse the fixture over a list of scenes and screen sizes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "maker/DrawingMakerCaptureScreen.h"
#include "maker/DrawingMakerController.h"
#include "platform/camera/CameraService.h"
#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/input/Cursor.h"
#include "platform/input/InputSystem.h"
#include "platform/storage/File.h"
#include "platform/storage/PreferenceStore.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingScene.h"
#include "shell/LinkMinigameController.h"
#include "shell/Popups.h"
#include "shell/ShellTestSupport.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace ShellTest;
using Tivolanti::Drawings::AlbumCoordinator;
using Tivolanti::Drawings::DrawingMakerController;
namespace fs = std::filesystem;

namespace {

// A camera picture: a soft green-blue gradient, nothing near the marking colour.
std::vector<uint8_t> CameraPicturePng(int w, int h) {
    // Red runs from 60 to at most 159 and blue from 90 to at most 169, with green fixed at 170. No
    // pixel comes near (0, 0, 255), the colour the photo test looks for outside the shapes.
    Texture2D picture(w, h);
    auto px = picture.Pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] =
                Color32(uint8_t(60 + x * 100 / w), 170, uint8_t(90 + y * 80 / h), 255);
    return picture.EncodeToPNG();
}

class DrawingMakerScenesTest : public ShellFixture {
protected:
    DrawingMakerScenesTest() {
        const fs::path frame = dir.Path() / "camera.png";
        {
            auto png = CameraPicturePng(640, 480);
            File::WriteAllBytes(frame.string(), png);
        }
        CameraSettings settings;
        // Without hardware cameras the list holds just the two virtual ones in a known order,
        // whatever the machine has attached.
        settings.hardwareCameras = false;
        VirtualCameraConfig back;
        back.name = "Back";
        back.frames = {frame.string()};
        // Copied after the frames are set, so both cameras show the same picture and differ only
        // in name and facing. A mirrored preview can then come only from the facing.
        VirtualCameraConfig front = back;
        front.name = "Front";
        front.frontFacing = true;
        settings.virtualCameras = {back, front};
        CameraService::Configure(settings);
        // The painting screen, where a saved drawing opens.
        Tivolanti::Scenes::RegisterDrawingScene();
    }
    // The camera configuration is shared by the whole process, so it is put back for the tests
    // that follow.
    ~DrawingMakerScenesTest() override { CameraService::Reset(); }

    fs::path UserDrawings() const { return dir.Path() / "data" / "UserDrawings"; }
    std::set<std::string> UserFiles() const {
        std::set<std::string> out;
        std::error_code ec;
        // With an error code the iterator does not throw: a folder that is missing gives an empty
        // set, the right answer before the first save.
        for (auto& e : fs::directory_iterator(UserDrawings(), ec)) out.insert(e.path().filename().string());
        return out;
    }
    // The helpers that use ASSERT return void, as those macros need. A failure leaves the helper,
    // not the test that called it.
    void OpenIntro() {
        SceneManager::LoadScene("DrawingMakerIntro");
        ASSERT_TRUE(RunUntilScene("DrawingMakerIntro", 2));
        StepSeconds(0.6f);
    }
    void Press(const std::string& root, const std::string& path) {
        SceneObject* o = FindPath(root, path);
        ASSERT_NE(o, nullptr) << path;
        // A hidden button would let the tap fall through to whatever lies there, so its visibility
        // is checked before the tap and named in the failure.
        ASSERT_TRUE(o->ActiveInHierarchy()) << path;
        Tap(*o);
        StepSeconds(0.1f);
    }
    // Maker and Panel search again on each call, so they follow the scene changes; a stored
    // pointer is good only while the maker scene stays loaded.
    DrawingMakerController* Maker() { return SceneObject::FindObjectOfType<DrawingMakerController>(); }
    SceneObject* Panel() { return FindPath("DrawingMaker", "Content/Drawing"); }
    // A tap on a list shape, then a tap on the panel at `offset` from its centre (screen pixels).
    void PlaceShape(const std::string& category, const std::string& shape, Vector2 offset) {
        // Each shape sits in a cell named after it, so fish in animals is found at
        // animals/fishCell/fish.
        Press("DrawingMaker", "Content/ShapeList/Viewport/Rows/" + category + "/" + shape + "Cell/" + shape);
        // The offset is in screen pixels from the panel's centre, and that centre is read after
        // the press, just before it is used.
        input->Tap(CenterOf(*Panel()) + offset);
        StepSeconds(0.1f);
    }
    // Only live shapes are counted, so a placement that has been undone drops out of the number.
    int PlacedShapes() {
        return int(
            Tivolanti::Drawings::DrawingMakerUndoController::LiveShapes(Maker()->drawing->ShapesOutlinesContainer())
                .size());
    }
    Texture2D* LoadPicture(const fs::path& path) {
        // Files above 64 MiB are not read. A file that cannot be read or decoded gives null, which
        // the callers assert on.
        auto bytes = File::ReadAllBytes(path.string(), 64u << 20);
        if (!bytes) return nullptr;
        // The 2 x 2 size is a placeholder: LoadImage gives the texture the picture's own size, and
        // the size checks depend on that.
        auto* t = AssetRegistry::Create<Texture2D>(2, 2, path.filename().string());
        return t->LoadImage(*bytes) ? t : nullptr;
    }

    // The processing picture's pixel under a screen point of the panel.
    Vector2Int ProcessingPixel(Vector2 screen) {
        Vector3 c[4];
        Panel()->rectTransform()->GetWorldCorners(c);
        // Maps the panel linearly onto the 512 x 360 picture, from corner 0 to the opposite corner
        // 2. The panel's centre becomes (256, 180), and a point three quarters across at mid
        // height becomes (384, 180).
        return {int((screen.x - c[0].x) / (c[2].x - c[0].x) * 512), int((screen.y - c[0].y) / (c[2].y - c[0].y) * 360)};
    }

    // From the intro to a saved drawing, with a fish left of the centre and a cat right of it.
    void MakeAndSave() {
        ASSERT_TRUE(RunUntilScene("DrawingMaker", 3)) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
        ASSERT_NE(Maker(), nullptr);
        PlaceShape("animals", "fish", {-180, 60});
        PlaceShape("animals", "cat", {150, -60});
        ASSERT_EQ(PlacedShapes(), 2);
        Press("DrawingMaker", "Content/Save");
        // Read while the maker is still loaded: saving has begun, but the change of scene is yet
        // to come.
        EXPECT_TRUE(Maker()->AlreadySaving());
        // The failure text is put together only when the wait fails, so the maker is not asked for
        // its error once the painting scene has replaced it.
        ASSERT_TRUE(RunUntilScene(Tivolanti::Scenes::DrawingSceneName, 3))
            << "ended on " << ActiveScene() << ": " << Maker()->LastSaveError();
    }
};

TEST_F(DrawingMakerScenesTest, BlankPageFromTheIntroToTheSavedDrawingOpenedForPainting) {
    // A stray high-definition file with the first free number must not split the pair.
    fs::create_directories(UserDrawings());
    {
        auto png = CameraPicturePng(8, 8);
        // The stray picture is 8 x 8, so its width tells it apart from the 1024-wide one that the
        // save has to put in its place.
        File::WriteAllBytes((UserDrawings() / "drawing_0_hd.png").string(), png);
    }
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    MakeAndSave();

    // The exact set matters: it shows that number 0 was used for both files and that the stray one
    // did not push either of them on to number 1.
    EXPECT_EQ(UserFiles(), (std::set<std::string>{"drawing_0.png", "drawing_0_hd.png"}));
    Texture2D* processing = LoadPicture(UserDrawings() / "drawing_0.png");
    Texture2D* hd = LoadPicture(UserDrawings() / "drawing_0_hd.png");
    ASSERT_NE(processing, nullptr);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(processing->width(), 512);
    EXPECT_EQ(processing->height(), 360);
    EXPECT_EQ(hd->width(), 1024) << "the stray file is replaced by the drawing's own picture";
    EXPECT_EQ(hd->height(), 720);
    // Only black and white, and some black lines.
    int black = 0;
    for (Color32 c : processing->GetPixels32()) {
        const bool isBlack = c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255;
        const bool isWhite = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
        // Asserted inside the loop so that the first grey or see-through pixel ends the test
        // instead of reporting thousands. Smoothed edges would fail here.
        ASSERT_TRUE(isBlack || isWhite);
        black += isBlack;
    }
    // 200 is a low bar among 512 * 360 = 184320 pixels; it only rules out a page on which the
    // shapes left no outline.
    EXPECT_GT(black, 200);

    auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
    // The album and the drawing are selected by the save itself, so the painting scene opens what
    // was just made.
    ASSERT_EQ(albums->CurrentAlbum(), albums->UserDrawingsAlbum());
    ASSERT_NE(albums->CurrentDrawing(), nullptr);
    EXPECT_EQ(albums->CurrentDrawing()->DrawingName(), "drawing_0");
    ASSERT_FALSE(albums->UserDrawingsAlbum()->Drawings().empty());
}

TEST_F(DrawingMakerScenesTest, PhotoPathThroughTheGateCaptureAndSaveMarksTheOutsideAndPeelsInsideTheShapes) {
    OpenIntro();
    // One press opens the gate; a wrong answer keeps the intro and sets nothing.
    Press("DrawingMakerIntro", "Content/Panorama");
    auto* gate = SceneObject::FindObjectOfType<Tivolanti::UI::LinkMinigameController>();
    ASSERT_NE(gate, nullptr);
    StepSeconds(0.4f);
    ASSERT_TRUE(gate->IsOpen());
    // Answer 1 is a wrong one and answer 0, tapped further down, the right one. The tap goes to
    // the text's parent, the object that holds the answer.
    Tap(*gate->answerTexts[1]->sceneObject().Parent());
    StepSeconds(0.4f);
    // The preference records a passed gate, so a wrong answer must leave it absent and not merely
    // zero.
    EXPECT_FALSE(PlayerPrefs::HasKey("CameraWarning"));
    EXPECT_EQ(ActiveScene(), "DrawingMakerIntro");
    // The scene was not reloaded, so the same gate object opens again and the pointer from above
    // still holds.
    Press("DrawingMakerIntro", "Content/Panorama");
    StepSeconds(0.4f);
    ASSERT_TRUE(gate->IsOpen());
    Tap(*gate->answerTexts[0]->sceneObject().Parent());
    ASSERT_TRUE(RunUntilScene("DrawingMakerCapture", 2));
    EXPECT_EQ(PlayerPrefs::GetInt("CameraWarning"), 1);

    auto* capture = SceneObject::FindObjectOfType<Tivolanti::UI::DrawingMakerCaptureRoot>();
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->CurrentCamera());
    EXPECT_EQ(capture->CurrentCamera()->name, "Back");
    StepSeconds(0.5f);
    // A photo needs a delivered frame, so the half second before this has to bring at least one.
    ASSERT_GT(capture->CamTexture()->FrameCount(), 0u);
    // 640 x 480 is taller than the photo: the preview is stretched upward, not mirrored.
    EXPECT_NEAR(capture->backgroundPanel->localScale().y, 1.0714f, 1e-3);
    EXPECT_FLOAT_EQ(capture->backgroundPanel->localScale().x, 1.0f);
    Press("DrawingMakerCapture", "Content/TakePhoto");
    auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
    ASSERT_NE(albums->BackgroundTexture(), nullptr);
    EXPECT_EQ(albums->BackgroundTexture()->width(), 640);
    // The photo keeps the full width of 640 and 448 of the 480 rows, a ratio of 0.7.
    EXPECT_EQ(albums->BackgroundTexture()->height(), 448);

    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    ASSERT_TRUE(Maker()->HasBackground());
    // With a photo in use, the back button leads to the capture screen, where another one can be
    // taken.
    EXPECT_EQ(Maker()->navigation->BackButtonScene(), Tivolanti::Application::SceneCategory::DrawingMakerCapture);
    EXPECT_EQ(Maker()->navigation->HelpChapter(), "Panorama_maker");
    const Vector2 fishAt = CenterOf(*Panel()) + Vector2{-180, 60};
    const Vector2 catAt = CenterOf(*Panel()) + Vector2{150, -60};
    // The pixels are worked out before the save, because the panel they are measured on goes away
    // with the maker scene.
    const Vector2Int fishPx = ProcessingPixel(fishAt), catPx = ProcessingPixel(catAt);
    PlaceShape("animals", "fish", {-180, 60});
    PlaceShape("animals", "cat", {150, -60});
    Press("DrawingMaker", "Content/Save");
    ASSERT_TRUE(RunUntilScene(Tivolanti::Scenes::DrawingSceneName, 3)) << Maker()->LastSaveError();

    Texture2D* processing = LoadPicture(UserDrawings() / "drawing_0.png");
    ASSERT_NE(processing, nullptr);
    // Pixel (2, 2) is a corner far from both shapes, so it has to lie outside them.
    const Color32 corner = processing->GetPixel32(2, 2);
    EXPECT_TRUE(corner.r == 0 && corner.g == 0 && corner.b == 255) << "the outside carries the marking colour";

    // The painting engine's labelling: regions inside each shape, none outside.
    auto& o = SceneObject::Create("Regions");
    auto& regions = o.AddComponent<ImageRegionProcessor>();
    // The saved file is labelled here on its own, so the result rests on what was written and not
    // on anything the maker still holds in memory.
    regions.SetImage(processing);
    EXPECT_EQ(regions.GetPixelRegion(2, 2), 0) << "outside the shapes nothing can be peeled";
    // The opposite corner of the 512 x 360 picture, so the outside is tested at both ends.
    EXPECT_EQ(regions.GetPixelRegion(500, 350), 0);
    // Every region found in a shape's box stays inside that box (plus a pixel of slack).
    auto regionsIn = [&](Vector2Int c) {
        std::set<int> found;
        for (int y = c.y - 20; y <= c.y + 20; ++y)
            for (int x = c.x - 20; x <= c.x + 20; ++x)
                if (int r = regions.GetPixelRegion(x, y); r > 0) found.insert(r);
        return std::pair{found, c};
    };
    for (Vector2Int at : {fishPx, catPx}) {
        auto [found, c] = regionsIn(at);
        ASSERT_FALSE(found.empty()) << "a paintable region inside the shape at " << c.x << "," << c.y;
        // The whole picture is searched, not just the window: a gap in an outline would let the
        // inner region flood outwards, and its number would then turn up more than 60 pixels from
        // the centre.
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 512; ++x)
                if (found.count(regions.GetPixelRegion(x, y))) {
                    ASSERT_TRUE(std::abs(x - c.x) <= 60 && std::abs(y - c.y) <= 60)
                        << "region leaks out of its shape at " << x << "," << y;
                }
    }
    // Different sets show that the two shapes did not merge into one region.
    EXPECT_NE(regionsIn(fishPx).first, regionsIn(catPx).first);
}

TEST_F(DrawingMakerScenesTest, UndoAndRedoButtonsStepThroughThreePlacements) {
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    SceneObject* undo = FindPath("DrawingMaker", "Content/Undo");
    SceneObject* redo = FindPath("DrawingMaker", "Content/Redo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->ActiveInHierarchy()) << "nothing to undo yet";
    EXPECT_EQ(Maker()->navigation->TitleKey(), "DMD_Title");
    PlaceShape("animals", "fish", {-200, 0});
    PlaceShape("animals", "cat", {0, 0});
    PlaceShape("animals", "bird", {200, 0});
    ASSERT_EQ(PlacedShapes(), 3);
    EXPECT_TRUE(undo->ActiveInHierarchy());
    EXPECT_EQ(Maker()->navigation->TitleKey(), "") << "the buttons take the title's place";
    // The count starts at zero and runs across shapes, so the third placement is bird2, although
    // it is the first bird.
    ASSERT_NE(FindPath("DrawingMaker", "Content/Drawing/Outlines/bird2"), nullptr) << "named after the source and n";
    ASSERT_NE(FindPath("DrawingMaker", "Content/Drawing/Interiors/ShapeInterior2"), nullptr);

    // Three placements, two undone and one redone, leave two. The new shape placed after that
    // makes three again and cuts off the step that was still waiting to be redone.
    Press("DrawingMaker", "Content/Undo");
    EXPECT_EQ(PlacedShapes(), 2);
    Press("DrawingMaker", "Content/Undo");
    EXPECT_EQ(PlacedShapes(), 1);
    Press("DrawingMaker", "Content/Redo");
    EXPECT_EQ(PlacedShapes(), 2);
    ASSERT_NE(Maker()->CurrentShape(), nullptr) << "the last rebuilt shape is current again";
    // A new placement clears what could be redone.
    PlaceShape("animals", "snail", {0, -120});
    EXPECT_EQ(PlacedShapes(), 3);
    // The buttons get a moment to take on the new state before it is read.
    StepSeconds(0.1f);
    EXPECT_FALSE(redo->GetComponent<UI::Button>()->IsInteractable());
}

TEST_F(DrawingMakerScenesTest, AFailedWriteReportsItStaysOnTheMakerAndLeavesNoDrawing) {
    // The user drawings folder cannot be made: a file stands in its place.
    fs::create_directories(dir.Path() / "data");
    {
        auto png = CameraPicturePng(4, 4);
        // Making a folder fails where a regular file already has its name, so the save fails on
        // disk without a change of permissions.
        File::WriteAllBytes(UserDrawings().string(), png);
    }
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    PlaceShape("animals", "fish", {0, 0});
    auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
    // The number before the save is kept and compared, so the test does not depend on the album
    // starting out empty.
    const size_t before = albums->UserDrawingsAlbum()->Drawings().size();
    Press("DrawingMaker", "Content/Save");
    // A full second is enough for a scene change to show if the failed save had started one.
    StepSeconds(1.0f);
    EXPECT_EQ(ActiveScene(), "DrawingMaker");
    EXPECT_FALSE(Maker()->AlreadySaving()) << "a new try is possible";
    EXPECT_FALSE(Maker()->LastSaveError().empty());
    auto* popup = SceneObject::FindObjectOfType<Tivolanti::UI::InfoPopupController>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    // The album is read from disk again, so a drawing that had been added only in memory, or left
    // half written, could not hide the result.
    albums->UserDrawingsAlbum()->ReloadDrawings();
    EXPECT_EQ(albums->UserDrawingsAlbum()->Drawings().size(), before);
    EXPECT_TRUE(fs::is_regular_file(UserDrawings())) << "nothing was written";
}

TEST_F(DrawingMakerScenesTest, DraggingAShapeUpOutOfTheListPlacesItOnReleaseInsideAndCancelsOutside) {
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    SceneObject* fish = FindPath("DrawingMaker", "Content/ShapeList/Viewport/Rows/animals/fishCell/fish");
    ASSERT_NE(fish, nullptr);
    const Vector2 from = CenterOf(*fish);
    const Vector2 inside = CenterOf(*Panel()) + Vector2{100, 50};
    // Up first (a mainly vertical drag), then over to the panel.
    input->Drag({from, from + Vector2{0, 60}, inside}, 20, false);
    EXPECT_NE(Maker()->DraggedShape(), nullptr) << "a ghost follows the finger";
    input->Release(inside);
    StepSeconds(0.1f);
    EXPECT_EQ(Maker()->DraggedShape(), nullptr);
    ASSERT_EQ(PlacedShapes(), 1);
    DrawingMakerController* maker = Maker();
    DrawingMakerShape* placed = maker->CurrentShape();
    ASSERT_NE(placed, nullptr);

    // Released over the category buttons: nothing placed, the former shape current again.
    SceneObject* cat = FindPath("DrawingMaker", "Content/ShapeList/Viewport/Rows/animals/catCell/cat");
    const Vector2 catFrom = CenterOf(*cat);
    const Vector2 outside = CenterOf(*FindPath("DrawingMaker", "Content/Categories"));
    // Here the finger lifts at the end of the path, on the category buttons and so outside the
    // panel.
    input->Drag({catFrom, catFrom + Vector2{0, 60}, outside}, 20);
    StepSeconds(0.1f);
    EXPECT_EQ(PlacedShapes(), 1);
    EXPECT_EQ(maker->DraggedShape(), nullptr);
    // Picking up the second shape must not cost the first one its place as the current shape when
    // the drag comes to nothing.
    EXPECT_EQ(maker->CurrentShape(), placed);
    EXPECT_FALSE(maker->IsAddingShape());
}

TEST_F(DrawingMakerScenesTest, WithAMouseAGhostIsDraggedWithTheClosedHand) {
    // The mouse is announced before the scenes load, so they start up knowing that there is a
    // pointer to draw.
    InputSystem::SetMousePresent(true);
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    DrawingMakerController* maker = Maker();
    ASSERT_NE(maker->openHandCursor.Texture(), nullptr) << "content/ui/cursors/open_hand.png";
    ASSERT_NE(maker->closedHandCursor.Texture(), nullptr) << "content/ui/cursors/closed_hand.png";
    SceneObject* fish = FindPath("DrawingMaker", "Content/ShapeList/Viewport/Rows/animals/fishCell/fish");
    ASSERT_NE(fish, nullptr);
    const Vector2 from = CenterOf(*fish);
    const Vector2 inside = CenterOf(*Panel()) + Vector2{100, 50};
    input->Drag({from, from + Vector2{0, 60}, inside}, 20, false);
    ASSERT_NE(maker->DraggedShape(), nullptr);
    // The cursor shown is the tinted texture, not the plain one checked above, so the comparison
    // is made with that.
    EXPECT_EQ(Cursor::texture(), maker->closedHandCursor.TintedTexture()) << "the hand holds the ghost";
    input->Release(inside);
    StepSeconds(0.1f);
    EXPECT_NE(Cursor::texture(), maker->closedHandCursor.TintedTexture()) << "and lets go";
}

TEST_F(DrawingMakerScenesTest, ASidewaysDragScrollsTheListAndMakesNoGhost) {
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    SceneObject* fish = FindPath("DrawingMaker", "Content/ShapeList/Viewport/Rows/animals/fishCell/fish");
    const Vector2 from = CenterOf(*fish);
    SceneObject* rows = FindPath("DrawingMaker", "Content/ShapeList/Viewport/Rows");
    const float before = rows->rectTransform()->anchoredPosition().x;
    // The finger stays down so that the list is measured while it follows, before the release can
    // move it any further.
    input->Drag({from, from + Vector2{200, 0}}, 15, false);
    EXPECT_EQ(Maker()->DraggedShape(), nullptr);
    EXPECT_NE(rows->rectTransform()->anchoredPosition().x, before) << "the list follows the finger";
    input->Release(from + Vector2{200, 0});
    StepSeconds(0.1f);
    // Letting go after a scroll must not count as a tap on the shape under the finger.
    EXPECT_EQ(PlacedShapes(), 0);
}

TEST_F(DrawingMakerScenesTest, CaptureFallsBackToTheFirstCameraAndTakesNoPhotoBeforeAFrame) {
    // One camera left, remembered index 1 (the selfie camera was unplugged); its frames are unreadable.
    CameraSettings settings;
    settings.hardwareCameras = false;
    VirtualCameraConfig dead;
    dead.name = "Dead";
    // The camera is listed but has no readable picture, so it can be chosen and yet does not
    // deliver a frame.
    dead.frames = {(dir.Path() / "missing.png").string()};
    settings.virtualCameras = {dead};
    CameraService::Configure(settings);
    // Index 1 is past the end of a list with one camera, which forces the fallback to index 0.
    AlbumCoordinator::SharedAlbumCoordinator()->SetMakerCameraIndex(1);
    // Cleared first, so that a null texture at the end can only mean that no photo was taken.
    AlbumCoordinator::SharedAlbumCoordinator()->SetBackgroundTexture(nullptr);
    SceneManager::LoadScene("DrawingMakerCapture");
    ASSERT_TRUE(RunUntilScene("DrawingMakerCapture", 2));
    StepSeconds(0.6f);
    auto* capture = SceneObject::FindObjectOfType<Tivolanti::UI::DrawingMakerCaptureRoot>();
    ASSERT_TRUE(capture->CurrentCamera());
    EXPECT_EQ(capture->CurrentCamera()->name, "Dead");
    Press("DrawingMakerCapture", "Content/TakePhoto");
    StepSeconds(0.3f);
    EXPECT_EQ(ActiveScene(), "DrawingMakerCapture");
    EXPECT_EQ(AlbumCoordinator::SharedAlbumCoordinator()->BackgroundTexture(), nullptr);
    // Switching with one camera does nothing.
    Press("DrawingMakerCapture", "Content/SwitchCamera");
    EXPECT_EQ(capture->CurrentCamera()->name, "Dead");
}

TEST_F(DrawingMakerScenesTest, SwitchingToTheFrontCameraMirrorsThePreviewAndThePhoto) {
    // Index 0 is the back camera of the fixture, so a single switch lands on the front one.
    AlbumCoordinator::SharedAlbumCoordinator()->SetMakerCameraIndex(0);
    SceneManager::LoadScene("DrawingMakerCapture");
    ASSERT_TRUE(RunUntilScene("DrawingMakerCapture", 2));
    StepSeconds(0.3f);
    auto* capture = SceneObject::FindObjectOfType<Tivolanti::UI::DrawingMakerCaptureRoot>();
    Press("DrawingMakerCapture", "Content/SwitchCamera");
    EXPECT_EQ(capture->CurrentCamera()->name, "Front");
    StepSeconds(0.3f);
    EXPECT_LT(capture->backgroundPanel->localScale().x, 0) << "the preview is a mirror";
    Press("DrawingMakerCapture", "Content/TakePhoto");
    // The mirroring travels beside the photo as a scale of (-1, 1, 1). It has to reach the maker's
    // background too, or the picture would flip between the preview and the page.
    EXPECT_EQ(AlbumCoordinator::SharedAlbumCoordinator()->BackgroundTextureAdjustment(), Vector3(-1, 1, 1));
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.3f);
    EXPECT_EQ(Maker()->drawing->Background()->transform().localScale(), Vector3(-1, 1, 1));
}

TEST_F(DrawingMakerScenesTest, TwoFingersScaleWithinTheShapeLimitsAndLockOneFingerMovesBriefly) {
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    PlaceShape("animals", "fish", {0, 0});
    DrawingMakerController* maker = Maker();
    auto* fish = maker->CurrentShape();
    ASSERT_NE(fish, nullptr);
    const Vector2 centre = CenterOf(*Panel());
    // Spreading the fingers from 100 to 400 pixels asks for four times the size, more than the
    // shape allows, so the scale stops at its limit.
    input->Pinch(centre, 100, 400, 30);
    StepSeconds(0.05f);
    EXPECT_FLOAT_EQ(fish->transform().localScale().x, fish->MaxScaleValue()) << "grown to its limit";
    EXPECT_EQ(fish->CurrentShapeTexture()->sceneObject().Name(), "TextureLvl2")
        << "the finest level at the largest size";
    input->Pinch(centre, 400, 100, 40);
    StepSeconds(0.05f);
    EXPECT_FLOAT_EQ(fish->transform().localScale().x, fish->MinScaleValue());
    EXPECT_EQ(fish->CurrentShapeTexture()->sceneObject().Name(), "TextureLvl0");

    // Right after the gesture one finger does not move the shape; a little later it does.
    input->Pinch(centre, 200, 200, 2);
    const Vector3 before = fish->transform().localPosition();
    // Three steps are brief enough to fall within the lock, while the 0.2 s after them let it run
    // out before the same drag is tried again.
    input->Drag({centre + Vector2{0, -100}, centre + Vector2{60, -100}}, 3);
    EXPECT_EQ(fish->transform().localPosition(), before);
    StepSeconds(0.2f);
    input->Drag({centre + Vector2{0, -100}, centre + Vector2{60, -100}}, 6);
    EXPECT_GT(fish->transform().localPosition().x, before.x + 30);
    // Towards the edge it follows until its centre would leave the panel, then stops.
    input->Drag({centre, centre + Vector2{900, 0}}, 30);
    const float half = maker->drawing->Size().x / 2;
    // The centre stays inside the panel's edge, yet comes within 60 units of it. The two checks
    // together show that the shape was stopped at the edge and did not refuse to move.
    EXPECT_LT(fish->transform().localPosition().x, half);
    EXPECT_GT(fish->transform().localPosition().x, half - 60);
}

TEST_F(DrawingMakerScenesTest, TwoQuickSavePressesWriteOnePairAndRaiseSavedOnce) {
    OpenIntro();
    Press("DrawingMakerIntro", "Content/Blank");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 3));
    StepSeconds(0.6f);
    PlaceShape("animals", "fish", {0, 0});
    int saved = 0;
    Maker()->Saved.Add([&](DrawingMakerController*) { ++saved; });
    // The handler is called twice with no frame between, closer together than taps could be, so
    // only its own guard can stop the second save.
    Maker()->SaveConfirmButtonWasPressed();
    Maker()->SaveConfirmButtonWasPressed();
    ASSERT_TRUE(RunUntilScene(Tivolanti::Scenes::DrawingSceneName, 3));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(UserFiles(), (std::set<std::string>{"drawing_0.png", "drawing_0_hd.png"}));
}

TEST_F(DrawingMakerScenesTest, WithoutAShapeListTheMakerStartsEmptyAndStillSavesNothingBroken) {
    // Content without shapes/shapes.json.
    const fs::path empty = dir.Path() / "content";
    fs::create_directories(empty);
    PathSettings paths;
    paths.dataDir = (dir.Path() / "data").string();
    paths.cacheDir = (dir.Path() / "cache").string();
    paths.picturesDir = (dir.Path() / "pictures").string();
    paths.contentDir = empty.string();
    // Only the content folder changes; the data folder stays where UserFiles looks for the saved
    // pair. The new paths have to be set before the scene loads, since the shape list is looked
    // for as it starts up.
    Paths::Configure(paths);
    // Capturing begins before the load, because the warning is logged while the maker starts.
    TestSupport::LogCapture log;
    SceneManager::LoadScene("DrawingMaker");
    ASSERT_TRUE(RunUntilScene("DrawingMaker", 2));
    StepSeconds(0.6f);
    ASSERT_NE(Maker(), nullptr);
    EXPECT_TRUE(Maker()->StartedUp());
    EXPECT_TRUE(Maker()->shapeCategories.empty());
    EXPECT_TRUE(log.Contains("no shape categories"));
    // The rest of the screen works: saving an empty page gives a white pair.
    Press("DrawingMaker", "Content/Save");
    ASSERT_TRUE(RunUntilScene(Tivolanti::Scenes::DrawingSceneName, 3)) << Maker()->LastSaveError();
    EXPECT_EQ(UserFiles(), (std::set<std::string>{"drawing_0.png", "drawing_0_hd.png"}));
}

struct LayoutCase {
    // Points to a string literal, so cases can be copied freely without anyone owning the text.
    const char* scene;
    Vector2Int screen;
};

// Keeps the cameras, the folders and the helpers of the scene tests and adds the parameter, so
// each case starts from the same setup.
class DrawingMakerLayoutTest : public DrawingMakerScenesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DrawingMakerLayoutTest, EveryButtonIsOnTheScreen) {
    // The size is set before the load, so the screen is built at that size and not resized to it.
    Renderer::SetScreenSize(GetParam().screen.x, GetParam().screen.y);
    SceneManager::LoadScene(GetParam().scene);
    ASSERT_TRUE(RunUntilScene(GetParam().scene, 2));
    StepSeconds(1.5f);
    // Without a minimum number, a scene that failed to build would have no button outside the
    // screen and would pass.
    EXPECT_GT(TestSupport::CountButtons(), 3);
    const auto offenders = TestSupport::ButtonsOutsideScreen(GetParam().screen);
    EXPECT_TRUE(offenders.empty()) << TestSupport::Describe(offenders);
}

// Called while the tests are being registered, before a fixture exists, so it may use constants
// only and nothing that needs a running engine.
std::vector<LayoutCase> LayoutCases() {
    std::vector<LayoutCase> cases;
    for (const char* scene : {"DrawingMakerIntro", "DrawingMakerCapture", "DrawingMaker"}) {
        for (Vector2Int size : TestSupport::CommonScreenSizes) cases.push_back({scene, size});
        cases.push_back({scene, {450, 900}});  // a tall phone
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, DrawingMakerLayoutTest, ::testing::ValuesIn(LayoutCases()), [](const auto& info) {
    // Test names have to be unique and may hold only letters, digits and underscores, so the size
    // is joined with an x, as in DrawingMakerIntro_450x900.
    return std::string(info.param.scene) + "_" + std::to_string(info.param.screen.x) + "x" +
           std::to_string(info.param.screen.y);
});

}  // namespace
