// The drawing scene as a child uses it, through injected input on the real
// scene with the built-in drawings: peel, pick, pour, pens that run dry,
// pen sizes, undo and redo buttons, save, autosave and resume.
#include <gtest/gtest.h>

#include <set>

#include "PaintTestSupport.h"
#include "catalogue/AlbumCoordinator.h"
#include "painting/DrawingPenParts.h"
#include "painting/SandPourParticles.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/Cursor.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/ui/Text.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectUndoController.h"
#include "projects/SandFillLevelsSerializer.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingCanvasController.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/DrawingWheel.h"
#include "scenes/PenSandReloadController.h"
#include "shell/NavigationBar.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using Tivolanti::Scenes::DrawingHintAnimator;
using Tivolanti::Scenes::DrawingCanvasController;
using Tivolanti::Scenes::DrawingCanvasRoot;
using Tivolanti::Scenes::DrawingRootController;
using Tivolanti::Scenes::DrawingWheel;
namespace Parts = Tivolanti::Scenes::DrawingParts;
using Category = SandPenController::ColorCategory;

namespace {

struct Pixels {
    std::vector<Color32> surface, mask;
    bool operator==(const Pixels&) const = default;
};

class DrawingSceneTest : public TestSupport::EngineTest {
protected:
    DrawingSceneTest() { Open(); }

    void Open(int width = 1280, int height = 800, bool settle = true) {
        UseRealContent();
        input = std::make_unique<ScriptedInput>(engine());
        Tivolanti::Scenes::RegisterDrawingScene();
        for (const char* name : {"MainMenu", "DrawingSelection", "SharingHub"})
            SceneManager::RegisterScene(name, [](Scene&) {});
        Renderer::SetScreenSize(width, height);
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
        Step();
        Refresh();
        // Restored after 0.1 s; the wheels fan out after 1 s.
        if (settle) StepSeconds(1.5f);
    }
    void Refresh() {
        root = SceneObject::FindObjectOfType<DrawingRootController>();
        surface = root ? root->texturePaint.Get() : nullptr;
        dirty = root ? root->dirtyTexturePaint.Get() : nullptr;
        processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        SceneObject* p = SceneObject::Find("PeeledRegions");
        peeled = p ? p->GetComponent<ImageRegionFiller>() : nullptr;
        undo = root ? root->undoController.Get() : nullptr;
        canvas = root ? root->canvasController.Get() : nullptr;
        controls = canvas ? canvas->Root() : nullptr;
        bar = SceneObject::FindObjectOfType<Tivolanti::UI::NavigationBarController>();
        camera = Camera::main();
    }

    Pixels Live() const {
        return {{surface->colorRenderTextureSource->Pixels().begin(), surface->colorRenderTextureSource->Pixels().end()},
                peeled->TargetTexture()->GetPixels32()};
    }
    Vector2 ScreenOf(Vector2 uv) const {
        const Vector3 s = camera->WorldToScreenPoint(root->WorldOfTextureCoordinate(uv));
        return {s.x, s.y};
    }
    Vector2 ScreenOfObject(const std::string& name) const {
        SceneObject* o = SceneObject::Find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return {-1, -1};
        const Vector3 s = camera->WorldToScreenPoint(o->transform().position());
        return {s.x, s.y};
    }
    void Press(const std::string& name) { input->Tap(ScreenOfObject(name)); }
    // A button of the navigation bar ("BackAndHome/HomeButton").
    void PressBar(const std::string& path) {
        SceneObject* o = TestSupport::FindUI(path);
        ASSERT_NE(o, nullptr) << path;
        input->Tap(TestSupport::ScreenCentreOf(*o));
    }
    // Shown and taking presses.
    static bool Interactable(SceneObject* button) {
        auto* c = button ? button->GetComponent<Collider>() : nullptr;
        return button && button->ActiveInHierarchy() && c && c->Enabled();
    }
    std::vector<Vector2> InnerPoints(int count) const { return PaintTest::InnerPoints(*processor, count); }
    int Sand() const { return PaintTest::CountPainted(*surface); }
    float Level(Category c) { return SandFillLevelsSerializer::SharedSerializer()->FillLevel(c); }

    std::unique_ptr<ScriptedInput> input;
    Ref<DrawingRootController> root;  // empty once the screen is gone
    TexturePaintScript* surface = nullptr;
    TexturePaintScript* dirty = nullptr;
    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* peeled = nullptr;
    ProjectUndoController* undo = nullptr;
    Camera* camera = nullptr;
    DrawingCanvasController* canvas = nullptr;
    DrawingCanvasRoot* controls = nullptr;
    Tivolanti::UI::NavigationBarController* bar = nullptr;
};

TEST_F(DrawingSceneTest, OpensTheFirstBuiltInDrawingWithEveryColourPen) {
    ASSERT_TRUE(root && surface && dirty && processor && peeled && undo && camera);
    ASSERT_NE(root->drawing.Get(), nullptr);
    EXPECT_EQ(root->drawing.Get(), AlbumCoordinator::SharedAlbumCoordinator()->CurrentDrawing());
    EXPECT_TRUE(root->Restored());
    for (int c = 0; c < SandPenController::ColorCategoryCount; ++c) {
        const char* name = SandPenController::ColorCategoryName(Category(c));
        SceneObject* button = SceneObject::Find(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_NE(button->GetComponent<DrawingPenButton>(), nullptr) << name;
        EXPECT_NE(AlbumCoordinator::SharedAlbumCoordinator()->GetSandPen(Category(c)), nullptr) << name;
    }
    // Nothing to undo or redo yet: both buttons hidden.
    EXPECT_FALSE(controls->undoButton->ActiveSelf());
    EXPECT_FALSE(controls->redoButton->ActiveSelf());
    // The navigation bar: back and home, the screen's title, the menu.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->BackButtonScene(), Tivolanti::Application::SceneCategory::DrawingSelection);
    EXPECT_TRUE(bar->HomeButtonShown());
    EXPECT_NE(TestSupport::FindUI("BackAndHome/HomeButton"), nullptr);
    EXPECT_EQ(bar->TitleKey(), "Drawing.Title");
    // A fresh install has no stored pen size: the thick pen is chosen and stored.
    EXPECT_FLOAT_EQ(SandFillLevelsSerializer::SharedSerializer()->PenSize(), Parts::NormalPenSize);
    EXPECT_FLOAT_EQ(surface->updateDelay, 0.066f);
    EXPECT_TRUE(controls->penSizeSelectionGlows[1]->sceneObject().ActiveSelf());
}

TEST_F(DrawingSceneTest, PeelPourUndoRedoWithTheButtonsSaveAndResumeToTheSamePixels) {
    const Pixels blank = Live();
    const auto points = InnerPoints(2);
    ASSERT_EQ(points.size(), 2u);

    // A pen poured on unpeeled film sticks nowhere.
    Press("Red");
    input->Drag({ScreenOf({0.1f, points[0].y}), ScreenOf({0.9f, points[0].y})}, 30);
    EXPECT_EQ(Sand(), 0);
    EXPECT_EQ(root->StrokeCount(), 1);
    EXPECT_EQ(undo->Steps().size(), 1u) << "every stroke is one step";

    Press("None");
    for (Vector2 p : points) input->Tap(ScreenOf(p));
    EXPECT_EQ(undo->Steps().size(), 3u);
    EXPECT_TRUE(controls->undoButton->ActiveSelf());
    const Pixels peeledOnly = Live();
    EXPECT_NE(peeledOnly.mask, blank.mask);

    Press("Blue");
    for (Vector2 p : points) input->Drag({ScreenOf({0.1f, p.y}), ScreenOf({0.9f, p.y})}, 40);
    EXPECT_EQ(undo->Steps().size(), 5u);
    EXPECT_GT(Sand(), 2000);
    EXPECT_TRUE(root->DrawingModifiedSinceLastSave());
    const Pixels painted = Live();

    Press("Undo");
    Press("Undo");
    EXPECT_TRUE(Live() == peeledOnly);
    EXPECT_TRUE(Interactable(controls->redoButton.Get()));
    Press("Redo");
    Press("Redo");
    EXPECT_TRUE(Live() == painted);
    EXPECT_FALSE(Interactable(controls->redoButton.Get()));

    Press("Save");
    EXPECT_TRUE(controls->DrawingSavedPopupOpen());
    EXPECT_FALSE(root->DrawingModifiedSinceLastSave());
    EXPECT_EQ(ProjectCoordinator::SharedCoordinator()->CurrentProjectName(), "project_0");
    // The popup covers the drawing: a tap there closes it and pours nothing.
    const int before = Sand();
    input->Tap(ScreenOf(points[0]));
    EXPECT_FALSE(controls->DrawingSavedPopupOpen());
    EXPECT_EQ(Sand(), before);

    RestartEngine();
    Open();
    EXPECT_TRUE(Live() == painted);
    // One undo goes back to the blank drawing; redo brings the painting back.
    ASSERT_TRUE(Interactable(controls->undoButton.Get()));
    Press("Undo");
    EXPECT_TRUE(Live() == blank);
    Press("Redo");
    EXPECT_TRUE(Live() == painted);
}

TEST_F(DrawingSceneTest, TheHintPlaysOnTheFirstVisitAndAfterAScribbleOverTheFilm) {
    DrawingHintAnimator* hint = root->hint.Get();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->Playing()) << "the first visit";
    const Pixels blank = Live();
    StepSeconds(DrawingHintAnimator::Duration * float(hint->loops) + 0.1f);
    EXPECT_FALSE(hint->Playing());
    EXPECT_TRUE(Live() == blank) << "the hint only shows; it paints and peels nothing";

    // Not on the next visit.
    RestartEngine();
    Open();
    EXPECT_FALSE(root->hint->Playing());
    // A scribble over covered paper brings it back; a touch hides it.
    Press("Red");
    input->Drag({ScreenOf({0.2f, 0.5f}), ScreenOf({0.8f, 0.5f})}, 20);
    EXPECT_TRUE(root->hint->Playing());
    EXPECT_EQ(root->hint->TimesShown(), 1);
    Press("None");
    EXPECT_FALSE(root->hint->Playing());
    // After a peel, a stroke that reaches the peeled region shows nothing.
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    Press("Red");
    input->Drag({ScreenOf({0.1f, p.y}), ScreenOf({0.9f, p.y})}, 20);
    EXPECT_FALSE(root->hint->Playing());
}

TEST_F(DrawingSceneTest, TouchesBeforeThePaintingIsRestoredAreIgnored) {
    RestartEngine();
    Open(1280, 800, false);
    ASSERT_FALSE(root->Restored());
    const Pixels blank = Live();
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    StepSeconds(1.5f);
    EXPECT_TRUE(root->Restored());
    EXPECT_TRUE(Live() == blank);
    EXPECT_TRUE(undo->Steps().empty());
}

// At any speed the stroke is one unbroken trail: loose sand lies everywhere,
// so every column the pointer crossed over the drawing holds some.
TEST_F(DrawingSceneTest, FastStrokesLeaveNoGaps) {
    Press("Green");
    for (int frames : {40, 6, 1}) {
        dirty->ClearColorBuffer(Color::Clear());
        const float v = 0.3f + 0.1f * float(frames % 3);
        input->Drag({ScreenOf({0.15f, v}), ScreenOf({0.85f, v})}, frames);
        const auto pixels = dirty->colorRenderTextureSource->Pixels();
        const int w = dirty->colorRenderTextureSource->width(), h = dirty->colorRenderTextureSource->height();
        int gaps = 0;
        for (int x = int(0.2f * w); x < int(0.8f * w); ++x) {
            bool any = false;
            for (int y = 0; y < h && !any; ++y) any = pixels[size_t(y * w + x)].a > 0;
            gaps += !any;
        }
        EXPECT_EQ(gaps, 0) << "a stroke over " << frames << " frames";
    }
}

TEST_F(DrawingSceneTest, PouringStartsWhereTheFingerEntersTheDrawing) {
    Press("None");
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    Press("Red");
    // From beside the drawing (left of it) across the peeled region.
    input->Drag({ScreenOf({-0.15f, p.y}), ScreenOf({0.95f, p.y})}, 40);
    EXPECT_EQ(root->StrokeCount(), 1);
    EXPECT_GT(Sand(), 500);
}

TEST_F(DrawingSceneTest, APenDrainsOnceThenFillsAgainAndTheStoreIsWrittenPerStroke) {
    DrawingSandPenFiller* filler = root->filler.Get();
    ASSERT_NE(filler, nullptr);
    int drained = 0;
    filler->PenDrained.Add([&](DrawingSandPenFiller*) { ++drained; });
    EXPECT_FLOAT_EQ(Level(Category::Red), 1.0f) << "a pen never used is full";
    Press("Red");
    EXPECT_FLOAT_EQ(controls->currentPenComponent->GaugeLevel(), 1.0f);
    input->Drag({ScreenOf({0.1f, 0.5f}), ScreenOf({0.9f, 0.5f})}, 60);
    const float afterStroke = Level(Category::Red);
    EXPECT_LT(afterStroke, 1.0f);
    Step();
    EXPECT_FALSE(filler->NeedsSerialization()) << "written on the first frame after the stroke";
    EXPECT_EQ(drained, 0);

    // Nearly empty: the next pour drains it, once, and the refill begins.
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.06f);
    input->Drag({ScreenOf({0.1f, 0.4f}), ScreenOf({0.9f, 0.4f})}, 60);
    EXPECT_EQ(drained, 1);
    EXPECT_TRUE(filler->Refilling());
    StepSeconds(18);
    EXPECT_FALSE(filler->Refilling());
    EXPECT_FLOAT_EQ(Level(Category::Red), 1.0f);
    EXPECT_FLOAT_EQ(controls->currentPenComponent->GaugeLevel(), 1.0f);
    EXPECT_EQ(drained, 1);

    // The levels are in the store on disk: a second run reads them.
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Blue, 0.5f);
    Press("Blue");
    input->Drag({ScreenOf({0.1f, 0.6f}), ScreenOf({0.9f, 0.6f})}, 10);
    Step();
    const float blue = Level(Category::Blue);
    RestartEngine();
    Open();
    EXPECT_NEAR(Level(Category::Blue), blue, 1e-4f);
}

TEST_F(DrawingSceneTest, ASelectedPenAlreadyDrainedReportsAtOnce) {
    int drained = 0;
    root->filler->PenDrained.Add([&](DrawingSandPenFiller*) { ++drained; });
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Purple, 0.04f);
    Press("Purple");
    EXPECT_EQ(drained, 1);
    // An empty pen pours nothing while it fills again.
    Press("None");
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    Press("Purple");
    const int before = Sand();
    input->Drag({ScreenOf({0.1f, 0.5f}), ScreenOf({0.9f, 0.5f})}, 5);
    EXPECT_LE(Sand() - before, 0);
}

TEST_F(DrawingSceneTest, ThinAndThickPensSetTheDelayOnBothSurfaceGroups) {
    struct Case {
        const char* button;
        float delay, size;
        bool thin;
    };
    for (const Case& c : {Case{"ThinPen", 0.133f, Parts::ThinPenSize, true},
                          Case{"ThickPen", 0.066f, Parts::NormalPenSize, false}}) {
        Press(c.button);
        EXPECT_FLOAT_EQ(surface->updateDelay, c.delay) << c.button;
        EXPECT_FLOAT_EQ(dirty->updateDelay, c.delay) << c.button;
        EXPECT_FLOAT_EQ(root->sandPen->colorDetails.colorSize, c.size) << c.button;
        EXPECT_NEAR(root->CurrentSandPenDrain(), 0.01f / c.delay, 1e-6f);
        EXPECT_EQ(controls->penSizeSelectionGlows[0]->sceneObject().ActiveSelf(), c.thin);
        EXPECT_EQ(controls->penSizeSelectionGlows[1]->sceneObject().ActiveSelf(), !c.thin);
        // Stored at once: the next visit starts with it.
        EXPECT_FLOAT_EQ(SandFillLevelsSerializer::SharedSerializer()->PenSize(), c.size);
        EXPECT_EQ(SandFillLevelsSerializer::SharedSerializer()->PenIsThinned(), c.thin);
    }
}

TEST(PenSizeSelectionGlowTest, MatchesSizeAndThinness) {
    EXPECT_TRUE(PenSizeSelectionGlow::Matches(0.5f, false, 0.5f, false));
    EXPECT_FALSE(PenSizeSelectionGlow::Matches(0.5f, false, 0.5f, true));
    EXPECT_FALSE(PenSizeSelectionGlow::Matches(0.5f, false, 0.6f, false));
}

// Back, home and Escape go through the navigation bar, which lets the
// screen save (without the saved card) before the next screen loads.
TEST_F(DrawingSceneTest, BackHomeAndEscapeThroughTheBarAutosaveWithoutThePopup) {
    struct Case {
        const char* what;
        const char* scene;
    };
    const Case cases[] = {{"BackAndHome/BackButton", "DrawingSelection"},
                          {"BackAndHome/HomeButton", "MainMenu"},
                          {"Escape", "DrawingSelection"}};
    int peeledRegions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels before = Live();
        input->Tap(ScreenOf(InnerPoints(peeledRegions + 1).at(size_t(peeledRegions))));
        ++peeledRegions;
        const Pixels peeledNow = Live();
        ASSERT_FALSE(peeledNow == before);
        ASSERT_FALSE(bar->SceneLoadingNeeded.Empty()) << "the screen acts before the bar leaves";
        if (std::string(c.what) == "Escape")
            input->PressKey(KeyCode::Escape);
        else
            PressBar(c.what);
        EXPECT_FALSE(controls && controls->DrawingSavedPopupOpen());
        // Saved at the bar's request, before the screen is torn down.
        ASSERT_TRUE(root) << "still on the drawing screen";
        EXPECT_FALSE(root->DrawingModifiedSinceLastSave());
        StepFrames(3);
        EXPECT_EQ(SceneManager::GetActiveScene()->Name(), c.scene);
        EXPECT_EQ(ProjectCoordinator::SharedCoordinator()->GetProjectNames(
                      AlbumCoordinator::SharedAlbumCoordinator()->CurrentDrawing()).size(), 1u);
        // Back in: the painting is as it was left.
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
        Step();
        Refresh();
        StepSeconds(1.5f);
        EXPECT_TRUE(Live() == peeledNow);
    }
}

// Ending the program on this screen keeps the painting too: a quit request
// (saved in the frame it comes) and a window closed under it (saved as the
// screen is torn down).
TEST_F(DrawingSceneTest, QuittingOrClosingTheWindowKeepsThePainting) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "window closed");
        const size_t regions = undo->Steps().size();
        input->Tap(ScreenOf(InnerPoints(int(regions) + 1).at(regions)));
        const Pixels painted = Live();
        ASSERT_TRUE(root->DrawingModifiedSinceLastSave());
        if (quit) {
            engine().RequestQuit();
            Step();
            EXPECT_FALSE(root->DrawingModifiedSinceLastSave()) << "saved before the program goes down";
        }
        RestartEngine();
        Open();
        EXPECT_TRUE(Live() == painted);
    }
}

// With the bar's music popup open, the drawing takes no touch; a tap
// outside the card closes nothing of the painting.
TEST_F(DrawingSceneTest, APopupOverTheScreenBlocksDrawingInput) {
    auto* audioPopup = bar->Root()->audioPopupController.Get();
    ASSERT_NE(audioPopup, nullptr);
    audioPopup->Open();
    StepSeconds(0.5f);
    ASSERT_TRUE(audioPopup->IsOpen());
    const Pixels blank = Live();
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    EXPECT_TRUE(undo->Steps().empty()) << "no peel under the popup";
    audioPopup->Close();
    StepSeconds(0.5f);
    // With the bar's menu unfolded, a tap on the drawing only folds it.
    PressBar("Menu/MenuButton");
    StepSeconds(0.4f);
    ASSERT_TRUE(bar->Root()->menuFoldout->IsUnfolded());
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    EXPECT_FALSE(bar->Root()->menuFoldout->IsUnfolded());
    EXPECT_TRUE(undo->Steps().empty()) << "no peel while the menu was open";

    // The pen reload popup blocks pouring and the peeler, but a pen can still be chosen.
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    ASSERT_EQ(undo->Steps().size(), 1u);
    Press("Red");
    controls->PenReloadPopupWasOpened();
    EXPECT_TRUE(root->DrawingBlocked());
    const int sand = Sand();
    input->Drag({ScreenOf({0.1f, p.y}), ScreenOf({0.9f, p.y})}, 20);
    EXPECT_EQ(Sand(), sand);
    EXPECT_EQ(root->StrokeCount(), 0);
    Press("None");
    EXPECT_NE(root->CurrentSandPen(), nullptr) << "the peeler waits until the popup closes";
    Press("Blue");
    EXPECT_EQ(root->CurrentSandPen()->Category(), Category::Blue);
    controls->PenReloadPopupWasClosed();
    EXPECT_FALSE(root->DrawingBlocked());
    input->Drag({ScreenOf({0.1f, p.y}), ScreenOf({0.9f, p.y})}, 20);
    EXPECT_GT(Sand(), sand);
    EXPECT_FALSE(Live() == blank);

    // The real reload popup, opened in the bar's popup container by whoever
    // handles the drained pen: the drawing and the bar's buttons wait for it.
    Tivolanti::Drawings::RegisterPenSandReloadTemplates();
    ASSERT_NE(controls->popupContainer.Get(), nullptr);
    ASSERT_EQ(controls->popupContainer.Get(), bar->Root()->popupContainerTransform.Get());
    bool finished = false;
    auto* reload = Tivolanti::Drawings::PenSandReloadController::OpenFor(*controls->popupContainer, [&] { finished = true; });
    ASSERT_NE(reload, nullptr);
    Step();
    ASSERT_TRUE(reload->IsOpen());
    EXPECT_TRUE(controls->PenReloadPopupOpen());
    EXPECT_TRUE(root->DrawingBlocked());
    for (auto& b : bar->Root()->deactivableButtons) {
        if (b) {
            EXPECT_FALSE(b->interactable) << b->sceneObject().Name();
        }
    }
    const int before = Sand();
    const int strokes = root->StrokeCount();
    InputSystem::InjectMouseMove(ScreenOf({0.1f, p.y}));
    InputSystem::InjectMouseButton(0, true, ScreenOf({0.1f, p.y}));
    StepFrames(5);
    InputSystem::InjectMouseButton(0, false, ScreenOf({0.9f, p.y}));
    Step();
    EXPECT_EQ(root->StrokeCount(), strokes) << "nothing pours under the popup";
    EXPECT_EQ(Sand(), before);
    // The back key waits too: the child stays while the pen fills.
    input->PressKey(KeyCode::Escape);
    StepFrames(3);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), Tivolanti::Scenes::DrawingSceneName);
    reload->Close();
    StepSeconds(1);
    EXPECT_FALSE(controls->PenReloadPopupOpen());
    EXPECT_FALSE(root->DrawingBlocked());
    for (auto& b : bar->Root()->deactivableButtons) {
        if (b) {
            EXPECT_TRUE(b->interactable) << b->sceneObject().Name();
        }
    }
    (void)finished;
}

// Once the history has a step the undo button shows and acts, redo shows
// greyed, and the title gives way; the buttons follow the undo controller's
// events whoever causes them.
TEST_F(DrawingSceneTest, UndoAndRedoButtonsFollowTheUndoEvents) {
    SceneObject* title = TestSupport::FindUI("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->ActiveSelf()) << "the title shows while there is nothing to undo";
    struct Case {
        const char* step;
        bool undoShown, undoActs, redoActs, titleShown;
    };
    const Case cases[] = {{"peel", true, true, false, false},
                          {"undo event", true, false, true, false},
                          {"redo event", true, true, false, false},
                          {"undo button", true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string step = c.step;
        if (step == "peel") input->Tap(ScreenOf(InnerPoints(1).at(0)));
        if (step == "undo event") undo->UndoStep();
        if (step == "redo event") undo->RedoStep();
        if (step == "undo button") Press("Undo");
        Step();
        EXPECT_EQ(controls->undoButton->ActiveSelf(), c.undoShown);
        EXPECT_EQ(controls->redoButton->ActiveSelf(), c.undoShown);
        EXPECT_EQ(Interactable(controls->undoButton.Get()), c.undoActs);
        EXPECT_EQ(Interactable(controls->redoButton.Get()), c.redoActs);
        EXPECT_EQ(title->ActiveSelf(), c.titleShown);
    }
    // A press on the greyed undo does nothing.
    const size_t steps = undo->Steps().size();
    Press("Undo");
    EXPECT_EQ(undo->Steps().size(), steps);
}

// The wheels fan out a second after the screen opens; left alone each starts
// turning slowly, a finger on it stops the turn and turns it, and the pens
// wheel waits while sand is being poured.
TEST_F(DrawingSceneTest, TheWheelsTurnSlowlyWhenLeftAloneAndStopWhileTouched) {
    DrawingWheel* pens = controls->pensFoldoutController.Get();
    DrawingWheel* settings = controls->settingsFoldoutController.Get();
    ASSERT_TRUE(pens && settings);
    EXPECT_TRUE(pens->IsUnfolded());
    EXPECT_TRUE(settings->IsUnfolded());
    EXPECT_FALSE(pens->Turning());
    StepSeconds(pens->autoRotationDelay + 0.5f);
    EXPECT_TRUE(pens->Turning());
    EXPECT_TRUE(settings->Turning());
    const float a0 = pens->Angle();
    StepSeconds(1);
    EXPECT_GT(pens->Angle(), a0) << "it turns by itself";
    // One whole turn, then it rests where it started.
    settings->idleDegreesPerSecond = 120;
    StepSeconds(3.5f);
    EXPECT_FALSE(settings->Turning());
    const float rested = settings->Angle();
    StepSeconds(1);
    EXPECT_FLOAT_EQ(settings->Angle(), rested);

    // A finger on the wheel's plate (between its buttons): it stops and follows the finger.
    const Vector2 hub = ScreenOfObject("PensWheel");
    const Vector3 plate = camera->WorldToScreenPoint(pens->transform().position() +
                                                     Vector3{0, 0, pens->radius * 0.55f});
    const Vector2 from{plate.x, plate.y};
    const Vector2 to{hub.x + (from.y - hub.y), hub.y};  // a quarter turn clockwise on screen
    const float beforeDrag = pens->Angle();
    input->Drag({from, to}, 20, false);
    EXPECT_FALSE(pens->Turning());
    const float held = pens->Angle();
    StepSeconds(pens->autoRotationDelay + 0.5f);
    EXPECT_FALSE(pens->Turning()) << "not while the finger is on it";
    EXPECT_FLOAT_EQ(pens->Angle(), held);
    EXPECT_NEAR(std::fmod(held - beforeDrag + 720.0f, 360.0f), 90.0f, 20.0f) << "the wheel followed the finger";
    EXPECT_TRUE(root->undoController->Steps().empty()) << "a touch on a wheel peels nothing";
    input->Release();
    StepSeconds(pens->autoRotationDelay + 0.5f);
    EXPECT_TRUE(pens->Turning());

    // A finger that goes down on a pen and moves turns the wheel instead of choosing the pen.
    Press("None");
    ASSERT_EQ(root->CurrentSandPen(), nullptr);
    const Vector2 redAt = ScreenOfObject("Red");
    const Vector2 spun{hub.x + (redAt.y - hub.y), hub.y - (redAt.x - hub.x)};  // a quarter turn clockwise
    const float beforeSpin = pens->Angle();
    input->Drag({redAt, spun}, 20);
    EXPECT_EQ(root->CurrentSandPen(), nullptr) << "the pen under the finger is not chosen";
    EXPECT_NEAR(std::fmod(pens->Angle() - beforeSpin + 720.0f, 360.0f), 90.0f, 20.0f);
    // A tap on it still chooses it.
    Press("Red");
    ASSERT_NE(root->CurrentSandPen(), nullptr);
    EXPECT_EQ(root->CurrentSandPen()->Category(), Category::Red);
    Press("None");

    // While pouring, the pens wheel does not start.
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    Press("Red");
    EXPECT_FALSE(pens->Turning()) << "a pen press restarts the wait";
    input->Press(ScreenOf({0.3f, 0.5f}));
    for (int i = 0; i < int((pens->autoRotationDelay + 1) * 60); ++i) {
        InputSystem::InjectMouseMove(ScreenOf({0.3f + 0.4f * float(i % 60) / 60.0f, 0.5f}));
        Step();
    }
    ASSERT_TRUE(root->IsDrawing());
    EXPECT_FALSE(pens->Turning());
    input->Release();

    // Folded, a wheel neither turns nor takes touches.
    Press("PensWheelHub");
    StepSeconds(pens->autoRotationDelay + 0.5f);
    EXPECT_FALSE(pens->IsUnfolded());
    EXPECT_FALSE(pens->Turning());
    EXPECT_FALSE(SceneObject::Find("Red") && SceneObject::Find("Red")->ActiveSelf());
}

TEST_F(DrawingSceneTest, TheSuggestionButtonCyclesNoneHintComplete) {
    const size_t count = canvas->Suggestions().size();
    ASSERT_EQ(count, 3u) << "the built-in drawing has a hint and a complete picture";
    MeshRenderer* overlay = root->suggestionRenderer.Get();
    for (int expected : {1, 2, 0, 1}) {
        Press("Suggestion");
        EXPECT_EQ(canvas->CurrentSuggestionIndex(), expected);
        EXPECT_EQ(overlay->Enabled(), expected != 0);
    }
    Press("Suggestion");  // the complete picture
    // A tap on the drawing only hides it.
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    EXPECT_EQ(canvas->CurrentSuggestionIndex(), 0);
    EXPECT_FALSE(overlay->Enabled());
    EXPECT_TRUE(undo->Steps().empty());
}

TEST_F(DrawingSceneTest, ASecondFingerOnThePeelerEndsTheStroke) {
    Press("None");
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    Press("Red");
    InputSystem::SetTouchSupported(true);
    const Vector2 a = ScreenOf({0.2f, 0.5f}), b = ScreenOf({0.6f, 0.5f});
    InputSystem::InjectTouch(0, TouchPhase::Began, a);
    Step();
    InputSystem::InjectTouch(0, TouchPhase::Moved, b);
    Step();
    ASSERT_TRUE(root->IsDrawing());
    InputSystem::InjectTouch(1, TouchPhase::Began, ScreenOfObject("None"));
    Step();
    EXPECT_FALSE(root->IsDrawing());
    EXPECT_EQ(root->CurrentSandPen(), nullptr) << "the peeler is chosen";
    InputSystem::InjectTouch(1, TouchPhase::Ended, ScreenOfObject("None"));
    InputSystem::InjectTouch(0, TouchPhase::Ended, b);
    Step();
    EXPECT_FALSE(root->IsDrawing());
}

// At every common size, wide and tall: every control of the drawing, at any
// turn of the wheels, and every button of the bar lies on the screen, and
// the drawing lies clear of the bar and of the controls.
TEST_F(DrawingSceneTest, EveryButtonIsInsideTheScreenAtCommonSizes) {
    auto screenRect = [&](const Bounds& b) {
        const Vector3 lo = camera->WorldToScreenPoint(b.min()), hi = camera->WorldToScreenPoint(b.max());
        return Rect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y));
    };
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() - 1 && b.xMin() < a.xMax() - 1 && a.yMin() < b.yMax() - 1 && b.yMin() < a.yMax() - 1;
    };
    auto check = [&](Vector2Int screen) {
        EXPECT_GT(TestSupport::CountButtons(), 2);
        EXPECT_EQ(TestSupport::Describe(TestSupport::ButtonsOutsideScreen()), "");
        const Rect drawingRect = screenRect(root->surfaceCollider->bounds());
        EXPECT_GE(drawingRect.xMin(), 0);
        EXPECT_GE(drawingRect.yMin(), 0);
        EXPECT_LE(drawingRect.xMax(), float(screen.x));
        // The bar's lowest control: the title plate (wide) or the corner buttons.
        float barBottom = float(screen.y);
        auto* barRoot = bar->Root();
        // The title only on a wide screen and while there is nothing to undo: upright the drawing takes its row.
        EXPECT_EQ(barRoot->titleContainer->ActiveSelf(), screen.x >= screen.y && !undo->CanUndo() && !undo->CanRedo());
        for (SceneObject* o : {barRoot->backAndHomeButtonContainer.Get(), barRoot->titleContainer.Get(),
                               barRoot->menuFoldout ? &barRoot->menuFoldout->sceneObject() : nullptr})
            if (o && o->ActiveInHierarchy()) barBottom = std::min(barBottom, TestSupport::ScreenRectOf(*o).yMin());
        EXPECT_LE(drawingRect.yMax(), barBottom + 1) << "the drawing stays under the bar";
        EXPECT_GT(std::max(drawingRect.width / float(screen.x), drawingRect.height / float(screen.y)), 0.3f)
            << "the drawing stays large";
        for (float turn : {0.0f, 37.0f, 90.0f}) {
            for (DrawingWheel* w : {controls->pensFoldoutController.Get(), controls->settingsFoldoutController.Get()}) {
                w->SetAngle(turn);
                w->SetupButtons();
            }
            int checked = 0;
            for (const auto& b : controls->buttons) {
                if (!b.collider || b.action == DrawingCanvasRoot::Action::SavedPopup ||
                    !b.collider->sceneObject().ActiveInHierarchy())
                    continue;
                ++checked;
                const Rect r = screenRect(b.collider->bounds());
                const std::string name = b.collider->sceneObject().Name();
                EXPECT_GE(r.xMin(), 0) << name;
                EXPECT_GE(r.yMin(), 0) << name;
                EXPECT_LE(r.xMax(), float(screen.x)) << name;
                EXPECT_LE(r.yMax(), barBottom + 1) << name << " under the bar";
                EXPECT_FALSE(overlap(r, drawingRect)) << name << " over the drawing";
            }
            EXPECT_GE(checked, Parts::PenCount + 5 + 2);
        }
    };
    for (Vector2Int screen : TestSupport::CommonScreenSizes) {
        const std::string at = std::to_string(screen.x) + "x" + std::to_string(screen.y);
        SCOPED_TRACE("built at " + at);
        RestartEngine();
        Open(screen.x, screen.y);
        ASSERT_NE(root, nullptr);
        Step();
        check(screen);
    }
    // A running screen follows the window to every size, and keeps working there.
    RestartEngine();
    Open();
    const auto points = InnerPoints(int(std::size(TestSupport::CommonScreenSizes)));
    size_t peeled = 0;
    for (Vector2Int screen : TestSupport::CommonScreenSizes) {
        SCOPED_TRACE("resized to " + std::to_string(screen.x) + "x" + std::to_string(screen.y));
        Renderer::SetScreenSize(screen.x, screen.y);
        StepFrames(2);
        check(screen);
        if (peeled < points.size()) {
            input->Tap(ScreenOf(points[peeled++]));
            EXPECT_EQ(undo->Steps().size(), peeled) << "a tap on the drawing still peels there " << ScreenOf(points[peeled - 1]).x << "," << ScreenOf(points[peeled - 1]).y << " taken " << controls->PressTaken() << " pen " << (root->CurrentSandPen() != nullptr);
        }
        EXPECT_NEAR(root->sandPen->colorDetails.colorSize, root->CurrentSandPenSize() * root->DrawingScale(), 1e-5f)
            << "the brush keeps its size on the drawing";
    }
}

}  // namespace

namespace {

TEST_F(DrawingSceneTest, ThePlayDrawingSceneIsTheSameScreenWithHomeBackToTheGames) {
    Tivolanti::Scenes::RegisterPlayDrawingScene();
    SceneManager::RegisterScene("Play", [](Scene&) {});
    SceneManager::LoadScene(Tivolanti::Scenes::PlayDrawingSceneName);
    Step();
    Refresh();
    StepSeconds(1.5f);
    ASSERT_NE(dynamic_cast<Tivolanti::Scenes::PlayDrawingRootController*>(root.Get()), nullptr);
    EXPECT_TRUE(root->Restored());
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    EXPECT_EQ(undo->Steps().size(), 1u);
    Press("Home");
    StepFrames(3);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Play");
}

}  // namespace

namespace {

TEST_F(DrawingSceneTest, WithAMouseThePointerShowsThePenColourOrThePeeler) {
    InputSystem::SetMousePresent(true);
    Press("Blue");
    Texture2D* pouring = Cursor::texture();
    ASSERT_NE(pouring, nullptr);
    // The picture's white fill took the pen's colour.
    const Color32 blue = AlbumCoordinator::SharedAlbumCoordinator()->GetSandPen(Category::Blue)->GetColor().ToColor32();
    bool tinted = false;
    for (Color32 c : pouring->GetPixels32()) tinted |= c.a == 255 && c.r == blue.r && c.g == blue.g && c.b == blue.b;
    EXPECT_TRUE(tinted);
    Press("None");
    EXPECT_NE(Cursor::texture(), nullptr);
    EXPECT_NE(Cursor::texture(), pouring);
    // Leaving the screen gives the system arrow back.
    PressBar("BackAndHome/HomeButton");
    StepFrames(3);
    EXPECT_EQ(Cursor::texture(), nullptr);
}

TEST_F(DrawingSceneTest, WithoutAMouseThePointerIsLeftAlone) {
    InputSystem::SetMousePresent(false);
    const uint64_t version = Cursor::Version();
    Press("Blue");
    Press("None");
    Press("Red");
    EXPECT_EQ(Cursor::Version(), version) << "no pointer is installed or reset";
    EXPECT_EQ(controls->drawingCursor.TintedTexture(), nullptr) << "and no tinted picture is made";
    PressBar("BackAndHome/HomeButton");
    StepFrames(3);
    EXPECT_EQ(Cursor::Version(), version);
}

}  // namespace

namespace {

TEST_F(DrawingSceneTest, ADrawingWithoutPicturesOpensBlankWithOneLogLineAndWritesNothing) {
    // A saved painting of the real drawing, which must stay as it is.
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    Press("Save");
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    const auto before = projects->OriginalDrawingForProject();
    ASSERT_EQ(before.size(), 1u);
    const std::string dataFile = *ProjectUndoController::DataFilePath("project_0", ProjectUndoController::ColorsFileUsage, 0);
    const auto savedBytes = File::ReadAllBytes(dataFile, 64u << 20);
    ASSERT_TRUE(savedBytes);

    ::Drawing* missing = nullptr;
    {
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create("MissingDrawing");
        DontDestroyOnLoad(o);
        missing = &o.AddComponent<::Drawing>();
        missing->SetTextureNamePrefix("no_such_drawing");
    }
    AlbumCoordinator::SharedAlbumCoordinator()->SetCurrentDrawing(missing);
    log_.Clear();
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    Step();
    Refresh();
    StepSeconds(1.5f);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Restored());
    EXPECT_EQ(root->drawing.Get(), nullptr);
    int lines = 0;
    for (const auto& l : log_.Lines()) lines += l.find("missing or unreadable") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The blank drawing can be peeled and poured; saving and leaving write nothing.
    input->Tap(ScreenOf({0.5f, 0.5f}));
    Press("Save");
    PressBar("BackAndHome/HomeButton");
    StepFrames(3);
    EXPECT_EQ(projects->OriginalDrawingForProject(), before);
    EXPECT_EQ(File::ReadAllBytes(dataFile, 64u << 20), savedBytes);
}

}  // namespace

namespace {

TEST_F(DrawingSceneTest, ThePouringLoopPlaysOnlyWhileAStrokeLasts) {
    ASSERT_NE(controls->currentPenComponent->sandAudio.Get(), nullptr);
    ASSERT_NE(controls->currentPenComponent->sandAudio->clip(), nullptr) << "content/audio/sfx/sand_loop.wav";
    EXPECT_NE(root->peelClip.Get(), nullptr);
    EXPECT_NE(canvas->penPickClip.Get(), nullptr);
    EXPECT_NE(root->saveClip.Get(), nullptr);
    Press("Red");
    input->Drag({ScreenOf({0.2f, 0.5f}), ScreenOf({0.8f, 0.5f})}, 20, false);
    EXPECT_TRUE(root->IsDrawing());
    EXPECT_TRUE(controls->currentPenComponent->sandAudio->isPlaying());
    ASSERT_NE(root->sandParticles.Get(), nullptr);
    EXPECT_TRUE(root->sandParticles->IsPouring()) << "grains fall under the finger";
    input->Release();
    EXPECT_FALSE(root->sandParticles->IsPouring());
    EXPECT_FALSE(root->IsDrawing());
    EXPECT_FALSE(controls->currentPenComponent->sandAudio->isPlaying());
}

}  // namespace

TEST_F(DrawingSceneTest, APressInTheFrameOfTheLastReleaseStartsItsStrokeOnThatFrame) {
    Press("None");
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    Press("Red");
    input->Drag({ScreenOf({p.x - 0.04f, p.y}), ScreenOf({p.x + 0.04f, p.y})}, 8, false);
    ASSERT_EQ(root->StrokeCount(), 1);
    // A quick finger: up and down again within one frame, a little further on.
    const Vector2 next = ScreenOf({p.x, p.y + 0.03f});
    InputSystem::InjectMouseButton(0, false, input->position());
    InputSystem::InjectMouseButton(0, true, next);
    input->Step();
    EXPECT_EQ(root->StrokeCount(), 2) << "the second stroke must begin where and when the finger came down";
    EXPECT_TRUE(root->IsDrawing());
    input->Release(next);
    input->Step();
    EXPECT_FALSE(root->IsDrawing());
}
