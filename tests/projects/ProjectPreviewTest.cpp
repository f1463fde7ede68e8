// The saved preview of a painting, made by the drawing scene's own preview
// objects: the sand it shows sits where it sits on the surface.
#include <gtest/gtest.h>

#include <filesystem>

#include "../painting/PaintTestSupport.h"
#include "catalogue/AlbumCoordinator.h"
#include "platform/graphics/Renderer.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/PaintDemoScene.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace {

// Loads the paint demo scene and works on its surface and peeled mask. The undo pointer stays null
// until a test calls MakePreview, so that call comes before SaveImage. Sand painted between the
// two still has to show in the saved image.
class ProjectPreviewTest : public TestSupport::EngineTest {
protected:
    ProjectPreviewTest() {
        UseRealContent();
        Tivolanti::Scenes::RegisterPaintDemoScene();
        Renderer::SetScreenSize(1280, 800);
        SceneManager::LoadScene(Tivolanti::Scenes::PaintDemoSceneName);
        StepSeconds(0.4f);
        surface = SceneObject::FindObjectOfType<TexturePaintScript>();
        peeled = SceneObject::Find("PeeledRegions")->GetComponent<ImageRegionFiller>();
        auto* albums = AlbumCoordinator::SharedAlbumCoordinator();
        albums->SetCurrentDrawing(albums->GetDrawing(Tivolanti::Scenes::DefaultPaintDemoDrawing));
    }
    // The drawing screen's preview objects, with or without the drawing's lines.
    void MakePreview(Texture* lines = nullptr) {
        {
            // The inner block ends the construction scope before Step runs the new objects' first
            // frame.
            ConstructionScope scope;
            undo = &Tivolanti::Scenes::DrawingParts::ProjectObjects(*surface, *peeled, lines);
        }
        Step();
    }

    // Paints an opaque block of the surface around a place given in UV.
    void PaintBlock(Vector2 uv, Color32 c) {
        Texture* t = surface->PaintTexture();
        const int w = t->width(), h = t->height();
        // The half-width r is a twentieth of the shorter side: a 1000 x 700 texture gives 35, so a
        // block 70 pixels a side. Nothing is clipped, so uv must lie at least r pixels inside
        // every edge.
        const int cx = int(uv.x * w), cy = int(uv.y * h), r = std::min(w, h) / 20;
        // The cast that does not fit the texture's type gives null, so the null checks below pick
        // the way to write and to publish the pixels.
        auto* target = dynamic_cast<RenderTexture*>(t);
        auto* cpu = dynamic_cast<Texture2D*>(t);
        for (int y = cy - r; y < cy + r; ++y)
            for (int x = cx - r; x < cx + r; ++x) {
                if (target) target->Pixels()[size_t(y * w + x)] = c;
                if (cpu) cpu->SetPixel32(x, y, c);
            }
        if (target) target->MarkModified();
        if (cpu) cpu->Apply();
    }

    // Truncates UV to a pixel, so both parts must stay below 1: u = 1 would ask for column
    // width(), one past the last.
    static Color32 At(const Texture2D& image, Vector2 uv) {
        const Color c = image.GetPixel(int(uv.x * image.width()), int(uv.y * image.height()));
        return c.ToColor32();
    }

    TexturePaintScript* surface = nullptr;
    ImageRegionFiller* peeled = nullptr;
    ProjectUndoController* undo = nullptr;
};

TEST_F(ProjectPreviewTest, TheSavedPreviewShowsTheSandWhereItIs) {
    MakePreview();
    ASSERT_TRUE(surface && peeled && undo && undo->ProjectTextureRenderer());
    const Color32 red{230, 20, 20, 255}, blue{20, 40, 220, 255};
    // The paper point shares its u with the blue block and its v with the red one. An image
    // mirrored left to right would show red there, and one flipped top to bottom would show blue.
    const Vector2 redAt{0.25f, 0.3f}, blueAt{0.75f, 0.7f}, paperAt{0.75f, 0.3f};
    PaintBlock(redAt, red);
    PaintBlock(blueAt, blue);

    TestSupport::TempDir dir;
    const auto path = dir.Path() / "project_0.png";
    Texture2D* image = undo->ProjectTextureRenderer()->SaveImage(path.string());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(std::filesystem::exists(path));
    // Allows a difference of up to 29 in each colour channel and ignores alpha. For the red sand,
    // r = 201 passes and r = 200 fails.
    auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) < 30 && std::abs(a.g - b.g) < 30 && std::abs(a.b - b.b) < 30;
    };
    struct Case {
        const char* what;
        Vector2 at;
        Color32 expected;
    };
    for (const Case& c : {Case{"red sand", redAt, red}, Case{"blue sand", blueAt, blue},
                          Case{"white paper", paperAt, Color32{255, 255, 255, 255}}}) {
        const Color32 got = At(*image, c.at);
        EXPECT_TRUE(near(got, c.expected)) << c.what << ": got " << int(got.r) << "," << int(got.g) << ","
                                           << int(got.b);
    }
}

TEST_F(ProjectPreviewTest, WithTheDrawingsLinesThePreviewShowsThemOverTheSand) {
    // White paper with one black vertical line at u = 0.4.
    const int w = 256, h = 180;
    auto* lines = AssetRegistry::Create<Texture2D>(w, h, "TestLines");
    std::vector<Color32> pixels(size_t(w * h), Color32{255, 255, 255, 255});
    // int(0.4f * 256) is 102, so the line covers columns 99 to 105, seven pixels wide.
    for (int y = 0; y < h; ++y)
        for (int x = int(0.4f * w) - 3; x <= int(0.4f * w) + 3; ++x) pixels[size_t(y * w + x)] = {0, 0, 0, 255};
    lines->SetPixels32(pixels);
    lines->Apply();
    MakePreview(lines);
    ASSERT_TRUE(undo && undo->ProjectTextureRenderer());
    const Color32 red{230, 20, 20, 255};
    PaintBlock({0.4f, 0.5f}, red);
    TestSupport::TempDir dir;
    Texture2D* image = undo->ProjectTextureRenderer()->SaveImage((dir.Path() / "project_0.png").string());
    ASSERT_NE(image, nullptr);
    auto dark = [](Color32 c) { return c.r < 60 && c.g < 60 && c.b < 60; };
    // The red block reaches at most 0.05 of the height from v = 0.5, so v = 0.2 shows the line on
    // bare paper.
    EXPECT_TRUE(dark(At(*image, {0.4f, 0.2f}))) << "the line on the paper";
    EXPECT_TRUE(dark(At(*image, {0.4f, 0.5f}))) << "the line over the sand";
    // The line ends at u = 106 / 256, about 0.414, so 0.43 is just beside it and still has to fall
    // inside the red block.
    const Color32 sand = At(*image, {0.43f, 0.5f});
    EXPECT_GT(sand.r, 180);
    EXPECT_LT(sand.g, 80) << "the sand beside the line keeps its colour";
    const Color32 paper = At(*image, {0.8f, 0.2f});
    EXPECT_GT(paper.g, 230) << "paper away from the line stays white";
}

}  // namespace
