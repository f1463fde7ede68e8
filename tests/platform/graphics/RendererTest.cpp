/*
 * Renders small scenes into memory and checks single pixels, so that projection, clipping,
 * blending, culling, draw order and camera settings are judged by where colours land. A typical
 * test makes a target and a camera on it, adds quads with materials, runs a frame with Step and
 * reads the result back with Px, whose rows count from the bottom. The frame has to come before
 * the reads, because an enabled camera draws as part of it. On a 100-pixel target the orthographic
 * camera gives one world unit 10 pixels, with world 0 at pixel 50. Renderer::Stats describes the
 * latest frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderFixture.h"

using namespace Platform;
using namespace GraphicsTest;

namespace {

// A shader with a fragment function only, so quads take the triangle path.
Shader& FragmentOnlyShader() {
    ShaderDescription d;
    d.name = "Test/FragmentOnlyTexture";
    d.properties = {{"_MainTex", ShaderPropertyType::Texture, {}}};
    // The outer function binds material and source into a sampler, and the returned one shades
    // whole spans with it. The sampler is captured by value because the local s is gone by the
    // time the spans are drawn.
    d.fragment = [](const Material& m, const Texture* source) -> FragmentProgram {
        TextureSampler s = TextureSampler::Main(m, source);
        return [s](const FragmentSpan& span, Color32* out) { s.SampleSpan(span.uv, span.count, out); };
    };
    return Shader::Register(d);
}

class RendererTest : public RenderTest {};

// The quad covers world [0, 2] x [0, 2]; the orthographic camera shows
// [-5, 5] on 100 pixels, so the quad lands on pixels [50, 70).
TEST_F(RendererTest, OrthographicQuadLandsOnItsPixelsOnBothPaths) {
    // The same scene runs once per shader, so both drawing paths have to agree on the same pixel
    // edges.
    for (Shader* shader : {Shader::Find("Unlit/Texture"), &FragmentOnlyShader()}) {
        SCOPED_TRACE(shader->Name());
        RenderTexture* rt = Target(100, 100);
        Camera& cam = MakeCamera(rt, true);
        auto* mat = AssetRegistry::Create<Material>(shader);
        mat->SetMainTexture(Quadrants());
        SceneObject& quad = MakeQuad("Quad", {1, 1, 0}, {2, 2}, mat);
        Step();
        // The quad is 20 pixels wide, so each texture quadrant covers 10: pixel 59 is the last red
        // one and 60 the first green one. The two samples on either side of that seam catch a
        // shift of one pixel.
        EXPECT_EQ(Px(rt, 50, 50), Red);
        EXPECT_EQ(Px(rt, 59, 59), Red);
        EXPECT_EQ(Px(rt, 60, 50), Green);
        EXPECT_EQ(Px(rt, 50, 69), Blue);
        EXPECT_EQ(Px(rt, 69, 69), White);
        // The first four points lie one pixel outside the left, right, bottom and top edges. Pixel
        // 70 must stay black because the covered range is half open.
        for (auto [x, y] : {std::pair{49, 55}, {70, 55}, {55, 49}, {55, 70}, {0, 0}, {99, 99}})
            EXPECT_EQ(Px(rt, x, y), Black) << x << "," << y;
        // Both objects go at once, not at the end of a frame. Otherwise the next round would also
        // draw this quad on the same pixels and could hide a failure of the second shader.
        Object::DestroyImmediate(&quad);
        Object::DestroyImmediate(&cam.sceneObject());
    }
}

// Field of view 90 at distance 10: a 4 x 4 quad spans ndc +-0.2, pixels [40, 60).
TEST_F(RendererTest, PerspectiveQuadLandsOnItsPixels) {
    RenderTexture* rt = Target(100, 100);
    MakeCamera(rt, false);
    MakeQuad("Quad", {0, 0, 0}, {4, 4}, MakeMaterial("Unlit/Texture", Quadrants()));
    Step();
    EXPECT_EQ(Px(rt, 40, 40), Red);
    EXPECT_EQ(Px(rt, 59, 40), Green);
    EXPECT_EQ(Px(rt, 40, 59), Blue);
    EXPECT_EQ(Px(rt, 59, 59), White);
    // These are the first pixels outside the left, right and top edges, so a quad one pixel too
    // large fails here.
    EXPECT_EQ(Px(rt, 39, 50), Black);
    EXPECT_EQ(Px(rt, 60, 50), Black);
    EXPECT_EQ(Px(rt, 50, 60), Black);
}

// A plane tilted away from the camera: its middle (v = 0.5) projects to the
// screen centre row, three rows away from where affine UVs would put it.
TEST_F(RendererTest, PerspectiveUvsAreCorrectOnATiltedPlane) {
    RenderTexture* rt = Target(100, 100);
    MakeCamera(rt, false);
    auto* bands = AssetRegistry::Create<Texture2D>(1, 2);
    bands->SetPixel32(0, 0, Red);
    bands->SetPixel32(0, 1, Green);
    // Point filtering keeps the seam between the two bands sharp; blended colours would equal
    // neither Red nor Green.
    bands->filterMode = FilterMode::Point;
    bands->Apply();
    SceneObject& plane = MakeQuad("Plane", {0, 0, 0}, {8, 8}, MakeMaterial("Unlit/Texture", bands));
    // The top edge moves back to depth 10 + 4 sin 70 = 13.76 and the bottom edge forward to 6.24.
    // With a height of 4 cos 70 = 1.37 they project to rows 54.97 and 39.04.
    plane.transform().SetLocalRotation(EulerDegrees(70, 0, 0));
    Step();
    // Affine UVs would change colour midway between the projected edges, at row 47, and so make
    // rows 48 and 49 green. Dividing by depth moves the change to row 50.
    EXPECT_EQ(Px(rt, 50, 48), Red);
    EXPECT_EQ(Px(rt, 50, 49), Red);
    EXPECT_EQ(Px(rt, 50, 50), Green);
    EXPECT_EQ(Px(rt, 50, 52), Green);
    // The far edge is narrower than the near one.
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 100; ++x) n += !(Px(rt, x, y) == Black);
        return n;
    };
    // Row 54 is near the far edge, where the plane is about 29 pixels wide, and row 40 near the
    // close edge, where it is about 64.
    EXPECT_LT(width(54), width(40));
}

// A floor that reaches behind the camera: the part behind the near plane
// is clipped away instead of projecting upside down into the sky.
TEST_F(RendererTest, GeometryBehindTheCameraIsClipped) {
    RenderTexture* rt = Target(64, 64);
    MakeCamera(rt, false, {0, 0, 0});
    // Turned flat, the floor runs from z = -20 to z = 20, one unit below a camera at the origin,
    // so half of it lies behind the viewer.
    SceneObject& floor = MakeQuad("Floor", {0, -1, 0}, {40, 40}, MakeMaterial("Unlit/Color", nullptr, Color::Green()));
    floor.transform().SetLocalRotation(EulerDegrees(90, 0, 0));
    Step();
    // Rows 32 and up look above the horizon, where no floor can appear. ASSERT stops at the first
    // wrong pixel, since a broken clip could otherwise report up to 2048 of them.
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Px(rt, x, y), Black) << x << "," << y;
    for (int x = 0; x < 64; ++x) EXPECT_EQ(Px(rt, x, 0), Green) << x;
    // The far edge projects to row 32 - 32 / 20 = 30.4. Row 28 is safely below it and sees the
    // floor about 9 units away.
    EXPECT_EQ(Px(rt, 32, 28), Green) << "up to near the horizon";
}

// Vertex colours interpolate across a custom mesh; invalid triangles are
// reported and dropped, the valid one still draws.
TEST_F(RendererTest, CustomMeshWithVertexColours) {
    RenderTexture* rt = Target(100, 100);
    MakeCamera(rt, true);
    auto* mesh = AssetRegistry::Create<Mesh>("Fan");
    mesh->SetVertices({{-5, -5, 0}, {5, -5, 0}, {-5, 5, 0}});
    mesh->SetColors({Color::Red(), Color::Green(), Color::Blue()});
    // The second triple names vertex 7 of a mesh that has three, so one triangle remains from six
    // indices.
    mesh->SetTriangles({0, 1, 2, 0, 1, 7});
    EXPECT_TRUE(log_.Contains("triangles refer to vertices that do not exist"));
    EXPECT_EQ(mesh->triangleCount(), 1);
    EXPECT_EQ(mesh->bounds().size(), Vector3(10, 10, 0));
    SceneObject& o = SceneObject::Create("Fan");
    o.AddComponent<MeshFilter>().mesh = mesh;
    o.AddComponent<MeshRenderer>().SetSharedMaterial(MakeMaterial("UI/Default"));
    Step();
    // A pixel's colour follows its distance from the corners. The centre of pixel (1, 1) has a red
    // weight of 0.97, about 247, so the limits leave some room for rounding.
    EXPECT_GT(Px(rt, 1, 1).r, 240);
    EXPECT_GT(Px(rt, 96, 1).g, 230);
    EXPECT_GT(Px(rt, 1, 96).b, 230);
    const Color32 mid = Px(rt, 33, 33);  // about a third of each
    EXPECT_NEAR(mid.r, 85, 6);
    EXPECT_NEAR(mid.g, 85, 6);
    EXPECT_NEAR(mid.b, 85, 6);
    // At (90, 90) the two coordinates add up to more than the triangle's long edge allows,
    // although the point is inside the mesh's bounds.
    EXPECT_EQ(Px(rt, 90, 90), Black) << "outside the triangle";
}

TEST_F(RendererTest, CullingMaskSelectsLayers) {
    struct Case {
        int mask;
        bool red, green, blue;
    };
    // Bit n of the mask admits layer n: -1 has all bits set, and 1 | 1 << 8 admits layers 0 and 8
    // because the shift binds tighter than the or.
    const Case cases[] = {{-1, true, true, true},
                          {1 << 3, false, true, false},
                          {1 | 1 << 8, true, false, true},
                          {0, false, false, false}};
    RenderTexture* rt = Target(100, 100);
    Camera& cam = MakeCamera(rt, true);
    MakeQuad("R", {-3, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::Red()), 0);
    MakeQuad("G", {0, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::Green()), 3);
    MakeQuad("B", {3, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::Blue()), 8);
    // At x = 40 this quad is far outside the visible [-5, 5]. It sits on layer 0 so that the mask
    // decides whether it reaches the view test at all.
    MakeQuad("Far away", {40, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::White()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        cam.cullingMask = c.mask;
        Step();
        EXPECT_EQ(Px(rt, 20, 50), c.red ? Red : Black);
        EXPECT_EQ(Px(rt, 50, 50), c.green ? Green : Black);
        EXPECT_EQ(Px(rt, 80, 50), c.blue ? Blue : Black);
        // The exact counts hold after every round, so the numbers start afresh with each frame
        // instead of adding up.
        EXPECT_EQ(Renderer::Stats().drawCalls, int(c.red) + int(c.green) + int(c.blue));
        // A renderer whose layer is masked out does not count as culled; only one that passes the
        // mask and then misses the view does.
        EXPECT_EQ(Renderer::Stats().culled, (c.mask & 1) ? 1 : 0) << "the far quad is outside the view";
    }
}

// Two cameras on one target: the higher depth draws later. The second
// camera does not clear, so what the first drew shows around its quad.
TEST_F(RendererTest, CamerasRenderInDepthOrder) {
    RenderTexture* rt = Target(40, 40);
    Camera& a = MakeCamera(rt, true, {0, 0, -10}, "A");
    a.backgroundColor = Color::Red();
    // Each camera sees one layer, so the colour of a pixel tells which camera drew it last.
    a.cullingMask = 1 << 1;
    Camera& b = MakeCamera(rt, true, {0, 0, -10}, "B");
    b.clearFlags = CameraClearFlags::Nothing;
    b.cullingMask = 1 << 2;
    MakeQuad("Big", {0, 0, 0}, {6, 6}, MakeMaterial("Unlit/Color", nullptr, Color::Green()), 1);
    MakeQuad("Small", {0, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::Blue()), 2);

    a.depth = 0, b.depth = 1;
    Step();
    // One unit is 4 pixels here. The small quad covers [16, 24) and the big one [8, 32), so the
    // three samples hit the small quad, the ring around it and the background.
    EXPECT_EQ(Px(rt, 20, 20), Blue);
    EXPECT_EQ(Px(rt, 10, 20), Green);
    EXPECT_EQ(Px(rt, 1, 1), Red);

    a.depth = 2;  // now A clears over what B drew
    Step();
    EXPECT_EQ(Px(rt, 20, 20), Green);
    EXPECT_EQ(Px(rt, 1, 1), Red);
}

// Half-transparent red in front of half-transparent blue over black.
TEST_F(RendererTest, TransparentRenderersDrawBackToFrontThenBySortingOrder) {
    RenderTexture* rt = Target(20, 20);
    MakeCamera(rt, false);
    SceneObject& nearQuad =
        MakeQuad("Near", {0, 0, -1}, {4, 4}, MakeMaterial("UI/Default", nullptr, Color(1, 0, 0, 0.5f)));
    SceneObject& farQuad =
        MakeQuad("Far", {0, 0, 1}, {4, 4}, MakeMaterial("UI/Default", nullptr, Color(0, 0, 1, 0.5f)));
    Step();
    // Blue first (0, 0, 128), then red over it.
    Color32 c = Px(rt, 10, 10);
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_NEAR(c.b, 64, 1);

    // The sorting order outranks distance. Red is now laid down first at 128 and halved to 64 by
    // the blue drawn over it.
    farQuad.GetComponent<MeshRenderer>()->sortingOrder = 1;  // forces the far one on top
    Step();
    c = Px(rt, 10, 10);
    EXPECT_NEAR(c.r, 64, 1);
    EXPECT_NEAR(c.b, 128, 1);
    (void)nearQuad;
}

TEST_F(RendererTest, OpaqueDrawsBeforeTransparentWhateverTheDistance) {
    RenderTexture* rt = Target(20, 20);
    MakeCamera(rt, false);
    MakeQuad("Glass", {0, 0, 2}, {6, 6}, MakeMaterial("UI/Default", nullptr, Color(1, 1, 1, 0.5f)));
    MakeQuad("Wall", {0, 0, -1}, {4, 4}, MakeMaterial("Unlit/Color", nullptr, Color::Blue()));
    Step();
    // The glass is behind the wall, but as the transparent one it draws last.
    const Color32 c = Px(rt, 10, 10);
    // Half white over blue gives 128 in red and green and leaves blue at 255. A red of 0 would
    // mean that the nearer wall's depth had kept the glass from drawing.
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_NEAR(c.b, 255, 1);
}

TEST_F(RendererTest, MaterialMakesAPerRendererCopyOnFirstUse) {
    RenderTexture* rt = Target(100, 100);
    MakeCamera(rt, true);
    Material* shared = MakeMaterial("Unlit/Color", nullptr, Color::Green());
    SceneObject& left = MakeQuad("Left", {-2, 0, 0}, {2, 2}, shared);
    MakeQuad("Right", {2, 0, 0}, {2, 2}, shared);
    auto* renderer = left.GetComponent<MeshRenderer>();
    EXPECT_EQ(renderer->sharedMaterial(), shared);
    // From this call on the renderer draws with its own copy, so changes to the shared material's
    // colour are no substitute for changes to this one.
    Material* own = renderer->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(renderer->material(), own) << "made once";
    EXPECT_EQ(own->GetColor("_Color"), Color::Green()) << "a copy of the properties";
    own->SetColor(Color::Red());
    Step();
    EXPECT_EQ(Px(rt, 30, 50), Red);
    EXPECT_EQ(Px(rt, 70, 50), Green);
    EXPECT_EQ(shared->GetColor("_Color"), Color::Green());

    // The Ref is taken while the copy is still alive and turns false once it is destroyed, whereas
    // the raw pointer could not be tested afterwards.
    Ref<Material> ownRef(own);
    Object::Destroy(&left);
    StepFrames(2);  // the renderer goes at the end of one frame, its copy at the end of the next
    EXPECT_FALSE(ownRef) << "the copy goes with its renderer";
    EXPECT_TRUE(Ref<Material>(shared));
}

TEST_F(RendererTest, CameraRectLimitsClearAndDrawing) {
    RenderTexture* rt = Target(100, 50);
    // White differs from the camera's black background, so any clearing outside the rect would
    // show.
    rt->Clear(White);
    Camera& cam = MakeCamera(rt, true);
    cam.rect = Rect(0.5f, 0, 0.5f, 1);  // right half: 50 x 50 pixels
    MakeQuad("Quad", {0, 0, 0}, {2, 2}, MakeMaterial("Unlit/Color", nullptr, Color::Red()));
    Step();
    EXPECT_EQ(Px(rt, 10, 25), White) << "left half untouched";
    EXPECT_EQ(Px(rt, 55, 5), Black);
    // The half-width view is square, 10 units on 50 pixels, so a unit is 5 pixels and the quad
    // covers [70, 80).
    EXPECT_EQ(Px(rt, 75, 25), Red) << "centre of the right half";
    EXPECT_EQ(Px(rt, 69, 25), Black);  // the quad spans 5 pixels each side
    const Vector3 s = cam.WorldToScreenPoint({0, 0, 0});
    // Screen points count from the corner of the whole target, not of the camera's rect: 50 + 25 =
    // 75.
    EXPECT_FLOAT_EQ(s.x, 75);
    EXPECT_FLOAT_EQ(s.y, 25);
}

// The screen x and y are in pixels from the bottom left, and z is the distance from the camera
// along its view direction, in world units.
struct PointCase {
    bool orthographic;
    Vector3 world;
    Vector3 screen;
};

TEST_F(RendererTest, WorldAndScreenPointsConvertBothWays) {
    RenderTexture* rt = Target(100, 100);
    const PointCase cases[] = {
        {true, {1, 1, 0}, {60, 60, 10}},
        {true, {-5, 5, 20}, {0, 100, 30}},
        {false, {1, 1, 0}, {55, 55, 10}},
        {false, {-10, 0, 10}, {25, 50, 20}},
    };
    // In perspective, (-10, 0, 10) is 20 units deep, where half the view is 20 wide: 50 - 50 * 10
    // / 20 = 25. Orthographic x and y ignore the depth, and a point on the top edge gives 100, one
    // past the last pixel index.
    for (const auto& c : cases) {
        Camera& cam = MakeCamera(rt, c.orthographic);
        const Vector3 s = cam.WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        EXPECT_NEAR(s.z, c.screen.z, 1e-3);
        const Vector3 w = cam.ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(glm::length(w - c.world), 0, 1e-3);
        Object::DestroyImmediate(&cam.sceneObject());
    }
}

// Looking straight down on the XZ plane: screen right is +X, screen up is +Z.
TEST_F(RendererTest, RotatedCameraMapsItsAxes) {
    RenderTexture* rt = Target(100, 100);
    Camera& cam = MakeCamera(rt, true, {0, 10, 0});
    cam.transform().SetLocalRotation(EulerDegrees(90, 0, 0));
    const Vector3 s = cam.WorldToScreenPoint({1, 0, 2});
    EXPECT_NEAR(s.x, 60, 1e-3);
    EXPECT_NEAR(s.y, 70, 1e-3);
    EXPECT_NEAR(s.z, 10, 1e-3);
    // An orthographic ray runs parallel to the view direction, so its origin moves with the pixel.
    // It starts on the near plane, not at the camera's position.
    const Ray ray = cam.ScreenPointToRay(Vector2(60, 70));
    EXPECT_NEAR(glm::length(ray.direction - Vector3(0, -1, 0)), 0, 1e-5);
    EXPECT_NEAR(ray.origin.x, 1, 1e-4);
    EXPECT_NEAR(ray.origin.z, 2, 1e-4);
    EXPECT_NEAR(ray.origin.y, 10 - cam.nearClipPlane, 1e-4);
}

TEST_F(RendererTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
    RenderTexture* rt = Target(8, 8);
    Camera& a = MakeCamera(rt, true, {0, 0, -10}, "A");
    Camera& b = MakeCamera(rt, true, {0, 0, -10}, "B");
    // Enabled cameras alone are not enough: without the tag there is no main camera.
    EXPECT_EQ(Camera::main(), nullptr);
    b.sceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), &b);
    EXPECT_EQ(Camera::allCameras().size(), 2u);
    b.SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{&a});
    b.SetEnabled(true);
    // An enabled component on an inactive object does not count either, so both switches have to
    // be on.
    b.sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RendererTest, CameraRenderDrawsOffScreenWhileDisabled) {
    RenderTexture* rt = Target(20, 20);
    Camera& cam = MakeCamera(rt, true);
    cam.backgroundColor = Color::Blue();
    cam.SetEnabled(false);
    Step();
    EXPECT_EQ(Px(rt, 5, 5), Color32(0, 0, 0, 0)) << "a disabled camera does not render by itself";
    // Render draws at once, without a frame, and ignores that the component is disabled.
    cam.Render();
    EXPECT_EQ(Px(rt, 5, 5), Blue);
}

TEST_F(RendererTest, OverlayPassesDrawOnTheScreenAfterTheCamerasInOrder) {
    Renderer::SetScreenSize(32, 24);
    Camera& cam = MakeCamera(nullptr, true);
    cam.backgroundColor = Color(0, 0, 1, 0);  // the screen is cleared opaque all the same
    std::vector<int> calls;
    // The pass with order 10 is added first on purpose, so the expected {1, 2} can only come from
    // sorting by order, not from the sequence of the calls.
    const uint64_t late = Renderer::AddOverlayPass(
        [&](RenderTexture& screen) {
            calls.push_back(2);
            screen.Row(0)[0] = Green;
        },
        10);
    const uint64_t early = Renderer::AddOverlayPass([&](RenderTexture& screen) {
        calls.push_back(1);
        EXPECT_EQ(screen.Row(0)[0], Blue) << "the camera drew first";
        screen.Row(0)[0] = Red;
        screen.Row(0)[1] = Red;
    });
    Step();
    // The passes hold references to this test's locals, so they must be removed before it ends.
    // The second frame then shows that neither runs again.
    Renderer::RemoveOverlayPass(late);
    Renderer::RemoveOverlayPass(early);
    Step();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    RenderTexture& screen = Renderer::ScreenTarget();
    EXPECT_EQ(screen.width(), 32);
    EXPECT_EQ(screen.height(), 24);
    EXPECT_EQ(cam.pixelWidth(), 32);
    EXPECT_EQ(screen.Row(0)[1], Blue) << "removed passes no longer run";
}

TEST_F(RendererTest, InstallIsOncePerEngine) {
    Renderer::Install(engine());
    RenderTexture* rt = Target(4, 4);
    MakeCamera(rt, true);
    Step();
    EXPECT_EQ(Renderer::Stats().cameras, 1) << "a second Install added no second hook";
    EXPECT_TRUE(Renderer::IsInstalled(engine()));
}

// Appends the rows from the highest to the lowest, because a target's row 0 is the bottom while an
// image starts with its top row. The target must have been created, since Row gives null without
// storage.
void WritePng(RenderTexture& rt, const std::string& path) {
    Image image{rt.width(), rt.height(), {}};
    for (int y = rt.height() - 1; y >= 0; --y)
        image.pixels.insert(image.pixels.end(), rt.Row(y), rt.Row(y) + rt.width());
    const auto bytes = EncodePng(image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A little of everything, written to a PNG for a person to look at.
TEST_F(RendererTest, SceneRendersToPng) {
    RenderTexture* rt = Target(320, 200);
    Camera& cam = MakeCamera(rt, false, {0, 3, -10});
    cam.fieldOfView = 50;
    cam.backgroundColor = Color(0.85f, 0.93f, 1.0f, 1);
    // With a view of 50 degrees tilted down by 15, the top edge still looks 25 - 15 = 10 degrees
    // above the horizontal, which keeps sky in the picture.
    cam.transform().SetLocalRotation(EulerDegrees(15, 0, 0));

    auto* checker = AssetRegistry::Create<Texture2D>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker->SetPixel32(x, y, (x + y) % 2 ? Color32{240, 200, 90, 255} : Color32{90, 60, 160, 255});
    checker->filterMode = FilterMode::Point;
    checker->Apply();
    SceneObject& floor = MakeQuad("Floor", {0, 0, 8}, {30, 30}, MakeMaterial("Unlit/Texture", checker));
    floor.transform().SetLocalRotation(EulerDegrees(90, 0, 0));
    MakeQuad("Sign", {-3, 2.5f, 3}, {3, 3}, MakeMaterial("Unlit/Texture", Quadrants()));
    MakeQuad("Glass", {-1.5f, 2, 1}, {3, 2}, MakeMaterial("UI/Default", nullptr, Color(0.2f, 0.8f, 0.3f, 0.5f)));

    SceneObject& fountain = SceneObject::Create("Fountain");
    fountain.transform().SetPosition({3, 0.5f, 3});
    fountain.transform().SetLocalRotation(EulerDegrees(-90, 0, 0));  // forward points up
    auto& ps = fountain.AddComponent<ParticleSystem>();
    ps.main.startColor = Color(1, 0.3f, 0.2f, 1);
    ps.main.startSize = 0.4f;
    ps.main.startLifetime = 1.2f;
    ps.main.startSpeed = 5;
    ps.main.gravityModifier = 0.6f;
    ps.emission.rateOverTime = 60;
    StepFrames(60);

    WritePng(*rt, "/tmp/tivolanti-renderer-scene.png");
    // Both limits are deliberately loose, as they only have to show that the fountain is running
    // and being drawn.
    EXPECT_GT(ps.particleCount(), 40);
    EXPECT_GT(Renderer::Stats().particles, 20);
    // The background converts to bytes by rounding: 0.85 * 255 = 216.75 becomes 217 and 0.93 * 255
    // = 237.15 becomes 237.
    EXPECT_EQ(Px(rt, 160, 195), Color32(217, 237, 255, 255)) << "sky at the top";
}

}  // namespace
