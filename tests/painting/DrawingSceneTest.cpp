// The drawing scene as a child uses it, through injected input on the real
// scene with the built-in drawings: peel, pick, pour, pens that run dry,
// pen sizes, undo and redo buttons, save, autosave and resume.
#include <gtest/gtest.h>

#include <set>

#include "PaintTestSupport.h"
#include "support/UiLayoutChecks.h"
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
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectUndoController.h"
#include "projects/SandFillLevelsSerializer.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using Tivolanti::Scenes::DrawingHintAnimator;
using Tivolanti::Scenes::DrawingRootController;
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
        SceneManager::RegisterScene("MainMenu", [](Scene&) {});
        Renderer::SetScreenSize(width, height);
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
        Step();
        Refresh();
        if (settle) StepSeconds(0.3f);
    }
    void Refresh() {
        root = SceneObject::FindObjectOfType<DrawingRootController>();
        surface = root ? root->texturePaint.Get() : nullptr;
        dirty = root ? root->dirtyTexturePaint.Get() : nullptr;
        processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        SceneObject* p = SceneObject::Find("PeeledRegions");
        peeled = p ? p->GetComponent<ImageRegionFiller>() : nullptr;
        undo = root ? root->undoController.Get() : nullptr;
        camera = Camera::main();
    }

    Pixels Live() const {
        return {{surface->colorRenderTextureSource->Pixels().begin(), surface->colorRenderTextureSource->Pixels().end()},
                peeled->TargetTexture()->GetPixels32()};
    }
    Vector2 ScreenOf(Vector2 uv) const {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 local{(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z};
        const Vector3 s = camera->WorldToScreenPoint(surface->transform().TransformPoint(local));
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
    // Points deep inside the largest regions that do not touch the edge.
    std::vector<Vector2> InnerPoints(int count) const {
        const auto labels = processor->PixelRegions();
        const int w = processor->Image()->width(), h = processor->Image()->height();
        std::set<int> seen;
        std::vector<Vector2> points;
        for (int y = 40; y < h - 40 && int(points.size()) < count; y += 17)
            for (int x = 40; x < w - 40 && int(points.size()) < count; x += 17) {
                const int r = labels[size_t(y * w + x)];
                if (r == 0 || seen.count(r) || processor->RegionSizes()[size_t(r)] < 4000) continue;
                bool inside = true;
                for (int d = -12; d <= 12 && inside; d += 4)
                    inside = labels[size_t((y + d) * w + x)] == r && labels[size_t(y * w + x + d)] == r;
                if (!inside) continue;
                seen.insert(r);
                points.push_back({(x + 0.5f) / float(w), (y + 0.5f) / float(h)});
            }
        return points;
    }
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
    EXPECT_FALSE(root->undoButton->ActiveSelf());
    EXPECT_FALSE(root->redoButton->ActiveSelf());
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
    EXPECT_TRUE(root->undoButton->ActiveSelf());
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
    EXPECT_TRUE(root->redoButton->ActiveSelf());
    Press("Redo");
    Press("Redo");
    EXPECT_TRUE(Live() == painted);
    EXPECT_FALSE(root->redoButton->ActiveSelf());

    Press("Save");
    EXPECT_TRUE(root->SavedPopupOpen());
    EXPECT_FALSE(root->DrawingModifiedSinceLastSave());
    EXPECT_EQ(ProjectCoordinator::SharedCoordinator()->CurrentProjectName(), "project_0");
    // The popup covers the drawing: a tap there closes it and pours nothing.
    const int before = Sand();
    input->Tap(ScreenOf(points[0]));
    EXPECT_FALSE(root->SavedPopupOpen());
    EXPECT_EQ(Sand(), before);

    RestartEngine();
    Open();
    EXPECT_TRUE(Live() == painted);
    // One undo goes back to the blank drawing; redo brings the painting back.
    ASSERT_TRUE(root->undoButton->ActiveSelf());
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
    StepSeconds(0.3f);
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
    EXPECT_FLOAT_EQ(root->penComponent->GaugeLevel(), 1.0f);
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
    EXPECT_FLOAT_EQ(root->penComponent->GaugeLevel(), 1.0f);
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
    for (const Case& c : {Case{"ThinPen", 0.133f, root->thinPenSize, true},
                          Case{"ThickPen", 0.066f, root->normalPenSize, false}}) {
        Press(c.button);
        EXPECT_FLOAT_EQ(surface->updateDelay, c.delay) << c.button;
        EXPECT_FLOAT_EQ(dirty->updateDelay, c.delay) << c.button;
        EXPECT_FLOAT_EQ(root->sandPen->colorDetails.colorSize, c.size) << c.button;
        EXPECT_NEAR(root->CurrentSandPenDrain(), 0.01f / c.delay, 1e-6f);
        EXPECT_EQ(root->penSizeGlows[0]->sceneObject().ActiveSelf(), c.thin);
        EXPECT_EQ(root->penSizeGlows[1]->sceneObject().ActiveSelf(), !c.thin);
    }
}

TEST(PenSizeSelectionGlowTest, MatchesSizeAndThinness) {
    EXPECT_TRUE(PenSizeSelectionGlow::Matches(0.5f, false, 0.5f, false));
    EXPECT_FALSE(PenSizeSelectionGlow::Matches(0.5f, false, 0.5f, true));
    EXPECT_FALSE(PenSizeSelectionGlow::Matches(0.5f, false, 0.6f, false));
}

TEST_F(DrawingSceneTest, HomeAutosavesWithoutThePopupAndSoDoesQuitting) {
    const Vector2 p = InnerPoints(1).at(0);
    input->Tap(ScreenOf(p));
    const Pixels peeledOnce = Live();
    Press("Home");
    EXPECT_FALSE(root && root->SavedPopupOpen());
    StepFrames(3);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "MainMenu");
    EXPECT_EQ(ProjectCoordinator::SharedCoordinator()->GetProjectNames(
                  AlbumCoordinator::SharedAlbumCoordinator()->CurrentDrawing()).size(), 1u);

    // Back in, peel one more, then the program ends without navigating.
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    Step();
    Refresh();
    StepSeconds(0.3f);
    EXPECT_TRUE(Live() == peeledOnce);
    input->Tap(ScreenOf(InnerPoints(2).at(1)));
    const Pixels peeledTwice = Live();
    ASSERT_FALSE(peeledTwice == peeledOnce);
    RestartEngine();
    Open();
    EXPECT_TRUE(Live() == peeledTwice);
}

TEST_F(DrawingSceneTest, TheSuggestionButtonCyclesNoneHintComplete) {
    const size_t count = root->drawing->Suggestions().size();
    ASSERT_EQ(count, 3u) << "the built-in drawing has a hint and a complete picture";
    MeshRenderer* overlay = root->suggestionRenderer.Get();
    for (int expected : {1, 2, 0, 1}) {
        Press("Suggestion");
        EXPECT_EQ(root->CurrentSuggestionIndex(), expected);
        EXPECT_EQ(overlay->Enabled(), expected != 0);
    }
    Press("Suggestion");  // the complete picture
    // A tap on the drawing only hides it.
    input->Tap(ScreenOf(InnerPoints(1).at(0)));
    EXPECT_EQ(root->CurrentSuggestionIndex(), 0);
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

TEST_F(DrawingSceneTest, EveryButtonIsInsideTheScreenAtCommonSizes) {
    for (Vector2Int screen : TestSupport::CommonScreenSizes) {
        const struct {
            int w, h;
        } s{screen.x, screen.y};
        RestartEngine();
        Open(s.w, s.h);
        ASSERT_NE(root, nullptr);
        for (const auto& b : root->buttons) {
            if (!b.collider || b.action == DrawingRootController::Action::SavedPopup) continue;
            const Bounds bounds = b.collider->bounds();
            const Vector3 lo = camera->WorldToScreenPoint(bounds.min()), hi = camera->WorldToScreenPoint(bounds.max());
            const std::string name = b.collider->sceneObject().Name();
            EXPECT_GE(std::min(lo.x, hi.x), 0) << name << " at " << s.w << "x" << s.h;
            EXPECT_GE(std::min(lo.y, hi.y), 0) << name << " at " << s.w << "x" << s.h;
            EXPECT_LE(std::max(lo.x, hi.x), float(s.w)) << name << " at " << s.w << "x" << s.h;
            EXPECT_LE(std::max(lo.y, hi.y), float(s.h)) << name << " at " << s.w << "x" << s.h;
        }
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
    StepSeconds(0.3f);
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
    Press("Home");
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
    EXPECT_EQ(root->drawingCursor.TintedTexture(), nullptr) << "and no tinted picture is made";
    Press("Home");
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
    StepSeconds(0.3f);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Restored());
    EXPECT_EQ(root->drawing.Get(), nullptr);
    int lines = 0;
    for (const auto& l : log_.Lines()) lines += l.find("missing or unreadable") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The blank drawing can be peeled and poured; saving and leaving write nothing.
    input->Tap(ScreenOf({0.5f, 0.5f}));
    Press("Save");
    Press("Home");
    StepFrames(3);
    EXPECT_EQ(projects->OriginalDrawingForProject(), before);
    EXPECT_EQ(File::ReadAllBytes(dataFile, 64u << 20), savedBytes);
}

}  // namespace

namespace {

TEST_F(DrawingSceneTest, ThePouringLoopPlaysOnlyWhileAStrokeLasts) {
    ASSERT_NE(root->sandAudio.Get(), nullptr);
    ASSERT_NE(root->sandAudio->clip(), nullptr) << "content/audio/sfx/sand_loop.wav";
    EXPECT_NE(root->peelClip.Get(), nullptr);
    EXPECT_NE(root->penPickClip.Get(), nullptr);
    EXPECT_NE(root->saveClip.Get(), nullptr);
    Press("Red");
    input->Drag({ScreenOf({0.2f, 0.5f}), ScreenOf({0.8f, 0.5f})}, 20, false);
    EXPECT_TRUE(root->IsDrawing());
    EXPECT_TRUE(root->sandAudio->isPlaying());
    ASSERT_NE(root->sandParticles.Get(), nullptr);
    EXPECT_TRUE(root->sandParticles->IsPouring()) << "grains fall under the finger";
    input->Release();
    EXPECT_FALSE(root->sandParticles->IsPouring());
    EXPECT_FALSE(root->IsDrawing());
    EXPECT_FALSE(root->sandAudio->isPlaying());
}

}  // namespace
