// The painting scene with a project wired in, as the drawing scene will
// have it: peel, pour, undo, redo, save, run the program again and resume
// to the same pixels.
#include <gtest/gtest.h>

#include <set>

#include "../painting/PaintTestSupport.h"
#include "catalogue/AlbumCoordinator.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/ScriptedInput.h"
#include "projects/Project.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/PaintDemoScene.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace {

struct Pixels {
    std::vector<Color32> surface, mask;
    bool operator==(const Pixels&) const = default;
};

class ProjectSceneTest : public TestSupport::EngineTest {
protected:
    ProjectSceneTest() { Open(); }

    // The scene, plus the project's undo controller over its surface and mask.
    void Open() {
        UseRealContent();
        input = std::make_unique<ScriptedInput>(engine());
        Tivolanti::Scenes::RegisterPaintDemoScene();
        Renderer::SetScreenSize(1280, 800);
        SceneManager::LoadScene(Tivolanti::Scenes::PaintDemoSceneName);
        StepSeconds(0.4f);
        surface = SceneObject::FindObjectOfType<TexturePaintScript>();
        processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        peeled = SceneObject::Find("PeeledRegions")->GetComponent<ImageRegionFiller>();
        camera = Camera::main();
        albums = AlbumCoordinator::SharedAlbumCoordinator();
        drawing = albums->GetDrawing(Tivolanti::Scenes::DefaultPaintDemoDrawing);
        albums->SetCurrentDrawing(drawing);
        {
            // The preview and the undo controller as the drawing scene wires them.
            ConstructionScope scope;
            undo = &Tivolanti::Scenes::DrawingParts::ProjectObjects(*surface, *peeled);
        }
        coordinator = ProjectCoordinator::SharedCoordinator();
        coordinator->UndoController()->serializedSurfaceCount = 1;  // this scene has one surface
        Step();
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
    // Centre of a button of the canvas (the pens and the home button).
    static Vector2 ScreenOfObject(const char* name) {
        SceneObject* o = TestSupport::FindUI(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? TestSupport::ScreenCentreOf(*o) : Vector2(0, 0);
    }
    std::vector<Vector2> InnerPoints(int count) const { return PaintTest::InnerPoints(*processor, count); }

    std::unique_ptr<ScriptedInput> input;
    TexturePaintScript* surface = nullptr;
    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* peeled = nullptr;
    Camera* camera = nullptr;
    ProjectUndoController* undo = nullptr;
    AlbumCoordinator* albums = nullptr;
    ProjectCoordinator* coordinator = nullptr;
    Drawing* drawing = nullptr;
};

TEST_F(ProjectSceneTest, PeelPourUndoRedoSaveRestartAndResumeToTheSamePixels) {
    ASSERT_TRUE(surface && processor && peeled && camera && drawing);
    EXPECT_FALSE(coordinator->SearchForCurrentProject(undo)) << "nothing saved yet";
    const Pixels blank = Live();

    // Peel two regions with the peeler (selected at start): one step each.
    const auto points = InnerPoints(2);
    ASSERT_EQ(points.size(), 2u);
    for (Vector2 p : points) input->Tap(ScreenOf(p));
    EXPECT_EQ(undo->Steps().size(), 2u);
    const Pixels peeledOnly = Live();
    EXPECT_NE(peeledOnly.mask, blank.mask);

    // Pour over both regions, two strokes: one step each, however many stamps.
    input->Tap(ScreenOfObject("Red"));
    for (Vector2 p : points) input->Drag({ScreenOf({0.1f, p.y}), ScreenOf({0.9f, p.y})}, 60);
    EXPECT_EQ(undo->Steps().size(), 4u);
    const Pixels painted = Live();
    int sand = 0;
    for (Color32 c : painted.surface) sand += c.a > 0;
    EXPECT_GT(sand, 2000);

    undo->UndoStep();
    undo->UndoStep();
    EXPECT_TRUE(Live() == peeledOnly);
    undo->RedoStep();
    undo->RedoStep();
    EXPECT_TRUE(Live() == painted);
    EXPECT_FALSE(undo->CanRedo());

    coordinator->SaveProject(drawing, undo);
    EXPECT_EQ(coordinator->CurrentProjectName(), "project_0");

    // A second run of the program opens the same drawing.
    RestartEngine();
    Open();
    EXPECT_TRUE(Live() == blank);
    ASSERT_TRUE(coordinator->SearchForCurrentProject(undo));
    coordinator->LoadProject(undo);
    EXPECT_TRUE(Live() == painted);
    ASSERT_NE(undo->PreviewTexture(), nullptr);
    EXPECT_EQ(undo->PreviewTexture()->width(), 1024);
    EXPECT_EQ(undo->PreviewTexture()->height(), 720);
    // One undo goes back to the blank drawing; redo brings the painting back.
    undo->UndoStep();
    EXPECT_TRUE(Live() == blank);
    undo->RedoStep();
    EXPECT_TRUE(Live() == painted);
}

}  // namespace
