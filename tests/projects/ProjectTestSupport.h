/*
 * Builds a small painting in code and drives it by raising the same events a stroke or a fill
 * raises, while writing the pixels itself. Build comes first and Settle next, before the render
 * targets are used. Stroke and Fill then announce a change, write seeded pixels to a surface or
 * the mask, and leave the undo controller to record the step. Live copies the result so that tests
 * can compare states exactly.
 */
#pragma once
// A painting without a screen: two paint surfaces, a peeled-regions mask and
// its filler, an undo controller over them, a project and its preview
// renderer, and the shared coordinators on the built-in content.
#include <random>
#include <vector>

#include "../painting/PaintTestSupport.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "painting/TexturePaintProxy.h"
#include "platform/graphics/Camera.h"
#include "platform/input/InputSystem.h"
#include "projects/Project.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"

namespace ProjectTest {

using namespace Platform;
using namespace Tivolanti::Drawings;

// Everything a project shows: each surface's pixels and the mask's.
struct State {
    // One entry for each surface, in the order of the fixture's surfaces.
    std::vector<std::vector<Color32>> surfaces;
    std::vector<Color32> mask;
    // Compares every pixel with no tolerance, alpha included.
    bool operator==(const State&) const = default;
};

// Call Build once in a test: it appends to surfaces, while Live and the undo wiring expect exactly
// the two it makes. A failed ASSERT inside Build leaves only Build, and the test body goes on
// unless it checks for itself.
class ProjectFixture : public PaintTest::PaintTestBase {
protected:
    // Surfaces of `resolution` pixels a side, a mask of the drawing's size.
    void Build(int resolution = 96, const std::string& drawingName = "vehicles_car", int maxSteps = 50) {
        UseRealContent();
        albums = AlbumCoordinator::SharedAlbumCoordinator();
        drawing = albums->GetDrawing(drawingName);
        ASSERT_NE(drawing, nullptr) << drawingName;
        albums->SetCurrentDrawing(drawing);
        // The line art sets the mask's size, which is therefore independent of the surfaces'
        // resolution.
        Texture2D* lineArt = drawing->ImageForProcessing();
        ASSERT_NE(lineArt, nullptr);

        // Lasts to the end of Build, so it covers each component added below and the fields set on
        // it afterwards.
        ConstructionScope scope;
        for (int i = 0; i < 2; ++i)
            surfaces.push_back(&MakeSurface([&](TexturePaintScript& s) { s.resolution = resolution; },
                                            "Surface" + std::to_string(i)));
        mask = AssetRegistry::Create<Texture2D>(lineArt->width(), lineArt->height(), "PeeledRegions");
        SceneObject& fillerObject = SceneObject::Create("PeeledRegions");
        filler = &fillerObject.AddComponent<ImageRegionFiller>();
        filler->targetTexture = mask;
        filler->filledRegionColor = Color::White();

        SceneObject& projectObject = SceneObject::Create("Project");
        project = &projectObject.AddComponent<Project>();
        project->SetOriginalDrawing(drawing);
        SceneObject& rendererObject = SceneObject::Create("ProjectPreview");
        rendererObject.transform().SetPosition({100, 0, 0});
        renderer = &rendererObject.AddComponent<ProjectTextureRenderer>();
        renderer->project = project;
        auto& camera = rendererObject.AddComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 0.5f;
        camera.backgroundColor = Color(1, 1, 1, 1);
        camera.SetEnabled(false);
        rendererObject.transform().SetPosition({100, 20, 0});
        rendererObject.transform().SetRotation(EulerDegrees(90, 0, 0));
        renderer->textureCamera = &camera;
        SceneObject& arrangement = SceneObject::Create("Arrangement", &rendererObject);
        // The arrangement is a child of the preview object, so its world pose is set after the
        // parent has been raised and turned. Set earlier, it would be carried along with the
        // parent.
        arrangement.transform().SetPosition({100, 0, 0});
        arrangement.transform().SetRotation(EulerDegrees(0, 0, 0));
        renderer->aspectRatioTransform = &arrangement.transform();
        for (int i = 0; i < 2; ++i) {
            SceneObject& quad = SceneObject::Create("Layer" + std::to_string(i), &arrangement);
            // Layer 0 lies at y = -1.0 and layer 1 at -1.1 under the arrangement, so the second
            // surface is 0.1 farther from the camera above.
            quad.transform().SetLocalPosition({0, -1.0f - float(i) * 0.1f, 0});
            quad.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
            quad.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(1, 1);
            // Each quad gets a material of its own, because both proxies name the same property,
            // _MainTex, for different surfaces.
            quad.AddComponent<MeshRenderer>().SetSharedMaterial(
                AssetRegistry::Create<Material>(Shader::Find("Unlit/Transparent")));
            auto& proxy = quad.AddComponent<TexturePaintProxy>();
            proxy.texturePaint = surfaces[size_t(i)];
            proxy.shaderTextureProperty = "_MainTex";
        }

        SceneObject& undoObject = SceneObject::Create("Undo");
        undo = &undoObject.AddComponent<ProjectUndoController>();
        undo->maxNumberOfSteps = maxSteps;
        // Keeps the order of surfaces, so index i means the same surface in the controller's
        // snapshots and in State.
        for (auto* s : surfaces) undo->texturePaintScripts.emplace_back(s);
        undo->peeledRegionsTexture = mask;
        undo->filler = filler;
        undo->projectTextureRenderer = renderer;

        SceneObject& coordinatorObject = SceneObject::Create(ProjectCoordinator::SharedCoordinatorTemplateName);
        coordinator = &coordinatorObject.AddComponent<ProjectCoordinator>();
        coordinator->undoController = undo;
    }
    void Settle() { StepSeconds(0.1f, 0.02f); }

    RenderTexture* Target(int i) const { return surfaces[size_t(i)]->colorRenderTextureSource.Get(); }

    // Copies the pixels, so a State taken before a stroke stays as it was while painting goes on.
    State Live() const {
        State s;
        for (int i = 0; i < 2; ++i) s.surfaces.emplace_back(Target(i)->Pixels().begin(), Target(i)->Pixels().end());
        s.mask = mask->GetPixels32();
        return s;
    }

    // Sand across a random band of surface i: a noisy colour, as grains are.
    void PaintBand(int i, uint32_t seed) {
        // The seed fixes the row, height, colour and grain, so a failing run can be repeated
        // exactly.
        std::mt19937 rng(seed);
        RenderTexture* rt = Target(i);
        // The target may not exist yet or may have been lost, so it is created before its pixels
        // are touched.
        if (!rt->IsCreated()) rt->Create();
        const int w = rt->width(), h = rt->height();
        // The band is 3 to 14 rows high and is cut at the last row: with h = 96, y0 = 90 and band
        // = 14, only rows 90 to 95 are painted.
        const int y0 = int(rng() % uint32_t(h)), band = 3 + int(rng() % 12u);
        const Color32 colour{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
        for (int y = y0; y < std::min(h, y0 + band); ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % 3u) {
                    Color32 c = colour;
                    // Alpha runs from 128 to 255, so a painted pixel can't be mistaken for an
                    // empty one with alpha 0.
                    c.a = uint8_t(128 + rng() % 128u);
                    rt->Pixels()[size_t(y) * size_t(w) + size_t(x)] = c;
                }
        rt->MarkModified();
    }

    // One stroke as the scene makes it: the pointer goes down, the surface
    // announces its stamps (the first one takes the snapshot), sand lands,
    // the pointer comes up.
    void Stroke(int i, uint32_t seed, int updates = 3) {
        InputSystem::InjectMouseButton(0, true, {10, 10});
        Step();
        for (int u = 0; u < updates; ++u) {
            // Announced before the band is painted; the other way round, the snapshot would
            // already hold the first sand of this stroke.
            surfaces[size_t(i)]->WillUpdateColorActor.Invoke(surfaces[size_t(i)]);
            // Multiplying by 31 keeps the bands of neighbouring seeds apart for up to 31 updates:
            // seed 2 uses 62, 63, 64 and seed 3 starts at 93.
            PaintBand(i, seed * 31 + uint32_t(u));
            Step();
        }
        InputSystem::InjectMouseButton(0, false, {10, 10});
        Step();
        Step();
    }

    // A region fill as the filler announces it.
    void Fill(uint32_t seed) {
        // Raised before the mask changes, so the step can hold the old mask; DidFillRegion follows
        // only once the new pixels are applied. The filler's own region search isn't run, and the
        // seed merely stands in as the region number.
        filler->WillFillRegion.Invoke(filler, int(seed));
        std::mt19937 rng(seed);
        const int x0 = int(rng() % uint32_t(mask->width())), y0 = int(rng() % uint32_t(mask->height()));
        // A white block up to 50 x 40 pixels, cut at the mask's edges: starting 10 columns before
        // the right edge, it is 10 wide.
        for (int y = y0; y < std::min(mask->height(), y0 + 40); ++y)
            for (int x = x0; x < std::min(mask->width(), x0 + 50); ++x) mask->SetPixel32(x, y, {255, 255, 255, 255});
        mask->Apply();
        filler->DidFillRegion.Invoke(filler, int(seed));
    }

    // Plain pointers set by Build; the fixture never deletes what they point to.
    std::vector<TexturePaintScript*> surfaces;
    Texture2D* mask = nullptr;
    ImageRegionFiller* filler = nullptr;
    Project* project = nullptr;
    ProjectTextureRenderer* renderer = nullptr;
    ProjectUndoController* undo = nullptr;
    ProjectCoordinator* coordinator = nullptr;
    AlbumCoordinator* albums = nullptr;
    Drawing* drawing = nullptr;
};

}  // namespace ProjectTest
