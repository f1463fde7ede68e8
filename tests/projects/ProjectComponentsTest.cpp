// The fill-level record, the layout of a painting, the stroke reports of a
// surface and the preview renderer.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectTestSupport.h"
#include "foundation/GraphicsUtilities.h"
#include "platform/graphics/Renderer.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/ProjectLayoutController.h"
#include "projects/ProjectUpdateController.h"
#include "projects/SandFillLevelsSerializer.h"

using namespace ProjectTest;
namespace fs = std::filesystem;
using Category = SandPenController::ColorCategory;

namespace {

// Drives the project components in a stepping engine and judges them by stored values, transforms,
// the order of events and pixels. A test builds its objects, lets the engine step so that the
// components can act, and then reads the result back. The stroke tests share one surface, one pen
// and one text of recorded events, so a test with two strokes has to empty that text in between.
// Restarts and device loss are simulated inside the running process, and the shared serializer is
// asked for again after a restart.
class ProjectComponentsTest : public PaintTest::PaintTestBase {};

TEST_F(ProjectComponentsTest, FillLevelsPenSizeAndThinPenSurviveARestart) {
    auto* levels = SandFillLevelsSerializer::SharedSerializer();
    for (int c = 0; c < SandPenController::ColorCategoryCount; ++c) EXPECT_EQ(levels->FillLevel(Category(c)), 1.0f);
    EXPECT_EQ(levels->PenSize(), 0.0f);
    EXPECT_FALSE(levels->PenIsThinned());
    levels->SetFillLevel(Category::OliveGreen, 0.4f);  // pending in memory
    levels->SetPenSize(1.5f);                          // writes both
    RestartEngine();
    levels = SandFillLevelsSerializer::SharedSerializer();
    EXPECT_FLOAT_EQ(levels->FillLevel(Category::OliveGreen), 0.4f);
    EXPECT_FLOAT_EQ(levels->PenSize(), 1.5f);
    levels->SetPenIsThinned(true);
    // The flag is kept as the text "True", and as the newest entry it stands last in the list.
    EXPECT_EQ(levels->Serializer().Entries().back(), (std::pair<std::string, std::string>{"PenIsThinned", "True"}));
    // Unreadable or impossible levels count as full or are held to 0..1.
    levels->Serializer().AddEntry("Red", "lots");
    // The two numbers end up at opposite limits: 7 is cut down to 1 and -2 is raised to 0. Text
    // that is no number reads as 1, the same as a missing entry.
    levels->Serializer().AddEntry("Blue", "7");
    levels->Serializer().AddEntry("Pink", "-2");
    EXPECT_EQ(levels->FillLevel(Category::Red), 1.0f);
    EXPECT_EQ(levels->FillLevel(Category::Blue), 1.0f);
    EXPECT_EQ(levels->FillLevel(Category::Pink), 0.0f);
    EXPECT_STREQ(SandPenController::ColorCategoryName(Category::OliveGreen), "OliveGreen");
}

TEST_F(ProjectComponentsTest, ALayoutTurnsPortraitDrawingsAndKeepsTheirProportions) {
    // The longer side keeps scale 1 and the other gets short / long, here 600 / 800 = 0.75. Only
    // the portrait case is turned, by -90 degrees; a square counts as not portrait.
    const struct {
        int width, height;
        Vector3 scale;
        float rotationZ;
    } cases[] = {{600, 800, {0.75f, 1, 1}, -90}, {800, 600, {1, 0.75f, 1}, 0}, {500, 500, {1, 1, 1}, 0}};
    for (const auto& c : cases) {
        // The size in the name gives each case its own picture file, so no case can pick up the
        // texture of the one before.
        const std::string name = "pic" + std::to_string(c.width) + "x" + std::to_string(c.height);
        fs::create_directories(contentDir_ / "Textures/Drawings");
        Texture2D picture(c.width, c.height);
        ASSERT_TRUE(Mervanta::Utilities::GraphicsUtilities::SaveImage(
            picture.EncodeToPNG(), (contentDir_ / "Textures/Drawings" / (name + ".png")).string()));
        SceneObject& o = SceneObject::Create("Painting");
        auto& drawing = SceneObject::Create(name, &o).AddComponent<Drawing>();
        drawing.SetTextureNamePrefix(name);
        auto& project = o.AddComponent<Project>();
        project.SetOriginalDrawing(&drawing);
        SceneObject& controlled = SceneObject::Create("Controlled", &o);
        auto& layout = o.AddComponent<ProjectLayoutController>();
        layout.controlledTransform = &controlled.transform();
        // The controlled transform is assigned before this step, so the layout has its target when
        // it runs.
        Step();
        const Vector3 scale = controlled.transform().localScale();
        EXPECT_NEAR(scale.x, c.scale.x, 1e-4f) << name;
        EXPECT_NEAR(scale.y, c.scale.y, 1e-4f) << name;
        const Quaternion expected = EulerDegrees(0, 0, c.rotationZ);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1;
        // abs accepts both.
        EXPECT_NEAR(std::abs(glm::dot(controlled.transform().localRotation(), expected)), 1.0f, 1e-5f) << name;
        Object::DestroyImmediate(&o);
    }
}

// Writes the three notifications as words into one text, so that a single comparison checks their
// order and their number.
class StrokeReportTest : public PaintTest::PaintTestBase {
protected:
    void SetUp() override {
        surface = &MakeSurface();
        pen = &MakeActor({0, 0.5f, 0}, PaintTest::SolidBrush());
        reports = &surface->sceneObject().AddComponent<ProjectUpdateController>();
        reports->pens.emplace_back(pen);
        reports->TextureUpdateEnabled.Add([&](ProjectUpdateController*) { events += "begin "; });
        reports->TextureUpdated.Add([&](ProjectUpdateController*) { events += "paint "; });
        reports->TextureUpdatedFinished.Add([&](ProjectUpdateController*) { events += "end "; });
        Settle();
    }
    // The button goes down and a frame passes before the report is told. A stroke ends once no
    // pointer is held, so the input system has to know of the press first.
    void Press() {
        InputSystem::InjectMouseButton(0, true, {1, 1});
        Step();
        reports->OnPointerDown(data);
    }
    TexturePaintScript* surface = nullptr;
    TexturePaintInfluenceActor* pen = nullptr;
    ProjectUpdateController* reports = nullptr;
    UI::PointerEventData data;
    std::string events;
};

TEST_F(StrokeReportTest, APressWithEveryPenInactiveStartsNothing) {
    pen->sceneObject().SetActive(false);
    Press();
    reports->OnDrag(data);
    reports->OnPointerUp(data);
    EXPECT_EQ(events, "");
    // With its one pen inactive the surface still answers a size, 1, and not zero.
    EXPECT_EQ(reports->LargestPenSize(), 1.0f);
}

// A second finger picks the peeler mid-stroke: the pen goes inactive before
// the release. The stroke still ends, once.
TEST_F(StrokeReportTest, AStrokeEndsOnReleaseEvenWhenThePenWasPutAwayMidStroke) {
    Press();
    reports->OnDrag(data);
    pen->sceneObject().SetActive(false);
    reports->OnDrag(data);
    reports->OnPointerUp(data);
    reports->OnPointerUp(data);
    // One press, two drags and two releases give two paints and a single end, so the second
    // release is not reported.
    EXPECT_EQ(events, "begin paint paint end ");
}

TEST_F(StrokeReportTest, AStrokeEndsWhenItsSurfaceIsDisabledOrNoPointerIsDownAnyMore) {
    Press();
    // No step follows before the check: disabling has to end the stroke at once.
    reports->SetEnabled(false);
    EXPECT_EQ(events, "begin paint end ");
    reports->SetEnabled(true);
    events.clear();
    Press();
    // OnPointerUp is not called here, so the end has to come from the step that finds the button
    // up.
    InputSystem::InjectMouseButton(0, false, {1, 1});  // a release delivered elsewhere
    Step();
    EXPECT_EQ(events, "begin paint end ");
}

TEST_F(StrokeReportTest, ALostSurfaceIsClearedWhenAsked) {
    reports->clearTextureWhenInvalid = true;
    RenderTexture::SimulateDeviceLoss();
    Step();
    // The target has to exist again after one step, and the new one must be transparent at each
    // pixel.
    ASSERT_TRUE(surface->colorRenderTextureSource->IsCreated());
    for (Color32 c : surface->colorRenderTextureSource->Pixels()) ASSERT_EQ(c.a, 0);
}

class PreviewRendererTest : public ProjectFixture {};

TEST_F(PreviewRendererTest, ThePreviewHasTheDrawingsSizeAndALostTargetIsRenderedAgain) {
    Build(64, "fruit_apple");
    Settle();
    Camera* camera = renderer->TextureCamera();
    ASSERT_NE(camera->targetTexture.Get(), nullptr) << "rendered once when created";
    // The size comes from the drawing, not from the 64 passed to Build for the painted surfaces.
    EXPECT_EQ(camera->targetTexture->width(), 720);
    EXPECT_EQ(camera->targetTexture->height(), 1024);
    for (auto& child : renderer->sceneObject().Children()) EXPECT_FALSE(child->ActiveSelf());
    RenderTexture::SimulateDeviceLoss();
    // The loss is noticed at once, but the new picture comes with the next step.
    EXPECT_FALSE(renderer->IsRenderTextureValid());
    Step();
    EXPECT_TRUE(renderer->IsRenderTextureValid());
    // The sand shows in the saved picture.
    PaintBand(0, 5);
    Texture2D* saved = renderer->SaveImage((dataDir_ / "preview.png").string());
    ASSERT_NE(saved, nullptr);
    auto decoded = Mervanta::Utilities::GraphicsUtilities::LoadImage((dataDir_ / "preview.png").string());
    ASSERT_NE(decoded, nullptr);
    // PNG loses nothing, so the file must give back exactly the pixels of the returned texture.
    EXPECT_EQ(decoded->GetPixels32(), saved->GetPixels32());
    int coloured = 0;
    // Counts pixels that are not pure white, leaving alpha out.
    for (Color32 c : saved->GetPixels32()) coloured += !(c.r == 255 && c.g == 255 && c.b == 255);
    EXPECT_GT(coloured, 1000);
    // preview.png is a file, so nothing can be created beneath it and the save has to answer null.
    EXPECT_EQ(renderer->SaveImage((dataDir_ / "preview.png" / "inside-a-file.png").string()), nullptr);
}

}  // namespace
