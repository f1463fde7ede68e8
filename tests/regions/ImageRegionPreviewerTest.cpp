/*
 * Tests turning region numbers into colours and painting them into a preview texture. The
 * previewer reads the labels from a processor and picks a base colour for each region, which it
 * then remembers. The tests first check the colours alone, then the texture pixel by pixel, and
 * finally that a running scene puts the texture on the renderer's material.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/scene/SceneObject.h"
#include "regions/ImageRegionPreviewer.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/RegionTestSupport.h"
#include "support/EngineFixture.h"

using Platform::Color;

namespace {

class ImageRegionPreviewerTest : public TestSupport::EngineTest {
protected:
    ImageRegionPreviewerTest() {
        auto& o = Platform::SceneObject::Create("Preview");
        processor = &o.AddComponent<ImageRegionProcessor>();
        previewer = &o.AddComponent<ImageRegionPreviewer>();
        previewer->processor = processor;
        // The second colour is out of range on purpose, to show the clamping to 0..1. The third
        // has half alpha, which must survive.
        previewer->regionBaseColors = {Color(0, 0, 0, 1), Color(2, -1, 0.5f, 1), Color(0, 0, 1, 0.5f)};
    }
    ImageRegionProcessor* processor = nullptr;
    ImageRegionPreviewer* previewer = nullptr;
};

// The base colour is the region number modulo the number of base colours: with three, region 5
// takes colour 2 and region 7 takes colour 1.
TEST_F(ImageRegionPreviewerTest, RegionColorsCycleClampAndStay) {
    EXPECT_EQ(previewer->GetRegionColor(0), Color(0, 0, 0, 1)) << "the border takes base colour 0";
    EXPECT_EQ(previewer->GetRegionColor(1), Color(1, 0, 0.5f, 1));
    EXPECT_EQ(previewer->GetRegionColor(5), Color(0, 0, 1, 0.5f));
    EXPECT_EQ(previewer->GetRegionColor(7), Color(1, 0, 0.5f, 1));
    previewer->regionBaseColors = {Color::Green()};
    EXPECT_EQ(previewer->GetRegionColor(5), Color(0, 0, 1, 0.5f)) << "cached";
    // Region 7 was asked for earlier but 6 was not, so 6 still takes its colour from the new list.
    // The cache holds single regions, not everything up to the highest one.
    EXPECT_EQ(previewer->GetRegionColor(6), Color::Green());
}

TEST_F(ImageRegionPreviewerTest, PreviewColoursEveryPixelByItsRegion) {
    processor->SetImage(RegionTest::MakeTexture(LineArt::Drawing(60, 40, 6, 2)));
    Platform::Texture2D* preview = previewer->GetImageRegionPreviewTexture();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->width(), 60);
    EXPECT_EQ(preview->height(), 40);
    EXPECT_EQ(preview->filterMode, Platform::FilterMode::Point);
    EXPECT_EQ(preview->wrapMode, Platform::TextureWrapMode::Clamp);
    // Labels and texture pixels share one row-major order, so the same index addresses both.
    auto regions = processor->PixelRegions();
    for (size_t i = 0; i < regions.size(); ++i)
        ASSERT_EQ(preview->GetPixels32()[i], previewer->GetRegionColor(regions[i]).ToColor32()) << i;
    EXPECT_NE(previewer->GetImageRegionPreviewTexture(), preview) << "a new texture each time";
}

TEST_F(ImageRegionPreviewerTest, NoPreviewWithoutItsPieces) {
    EXPECT_EQ(previewer->GetImageRegionPreviewTexture(), nullptr) << "no image";
    processor->SetImage(RegionTest::MakeTexture(LineArt::FromText({".#."})));
    previewer->regionBaseColors.clear();
    EXPECT_EQ(previewer->GetImageRegionPreviewTexture(), nullptr);
    // The colours return before the processor goes, so that each null has one cause.
    previewer->regionBaseColors = {Color::Red()};
    previewer->processor = nullptr;
    EXPECT_EQ(previewer->GetImageRegionPreviewTexture(), nullptr);
}

TEST_F(ImageRegionPreviewerTest, StartShowsThePreviewOnItsRenderer) {
    processor->SetImage(RegionTest::MakeTexture(LineArt::FromText({".#.", "..."})));
    Platform::Material* shared;
    Platform::MeshRenderer* renderer;
    {
        Platform::ConstructionScope scope;
        auto& o = Platform::SceneObject::Create("Inspector");
        renderer = &o.AddComponent<Platform::MeshRenderer>();
        shared = Platform::AssetRegistry::Create<Platform::Material>(Platform::Shader::Find("Unlit/Texture"));
        renderer->SetSharedMaterial(shared);
        auto& p = o.AddComponent<ImageRegionPreviewer>();
        // Processor, image and colours must be in place before Step, because the preview is made
        // and assigned during it.
        p.processor = processor;
        p.regionBaseColors = {Color::Black(), Color::Red(), Color::Green()};
    }
    Step();
    auto* shown = dynamic_cast<Platform::Texture2D*>(renderer->material()->mainTexture());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 3);
    // Pixel (0, 0) is in region 1 and takes the second base colour; the line at (1, 0) is region 0
    // and takes the first.
    EXPECT_EQ(shown->GetPixel32(0, 0), Color::Red().ToColor32());
    EXPECT_EQ(shown->GetPixel32(1, 0), Color::Black().ToColor32());
    EXPECT_EQ(shared->mainTexture(), nullptr) << "the renderer's own material, not the shared one";
}

}  // namespace
