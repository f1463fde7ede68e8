/*
 * Checks a surface that paints into textures. In an update cycle it goes through the actors handed
 * over to it: those with a brush texture raise WillUpdateColorActor and are stamped singly, those
 * without are drawn in batches of up to 16. Fading runs on its own timer, and when render targets
 * cannot be created the work is done on the CPU. A typical test configures the surface in
 * MakeSurface's callback, adds actors, calls Settle so that the surface has started and holds
 * them, then forces a cycle and reads pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PaintTestSupport.h"
#include "painting/TexturePaintScript.h"
#include "platform/core/Time.h"
#include "platform/graphics/Graphics.h"
#include "platform/physics/Physics.h"

using namespace Platform;
using namespace PaintTest;

namespace {

class TexturePaintScriptTest : public PaintTestBase {};

TEST_F(TexturePaintScriptTest, StartBuildsTargetsMaterialsAndBindsTheConstantInputs) {
    auto& s = MakeSurface([](TexturePaintScript& p) {
        p.resolution = 32;
        p.colorStrength = 0.75f;
        p.useColorDissipation = true;
        p.colorDissipation = 0.25f;
        p.colorDissipateTo = {0.1f, 0.2f, 0.3f, 0.4f};
        p.startingColor = {0.2f, 0.4f, 0.6f, 1.0f};
    });
    Step();
    ASSERT_TRUE(s.IsStarted());
    EXPECT_TRUE(s.useGpuMethod);
    for (RenderTexture* t : {s.colorRenderTextureSource.Get(), s.colorRenderTextureDestination.Get()}) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->IsCreated());
        EXPECT_EQ(t->width(), 32);
        EXPECT_EQ(t->height(), 32);
        EXPECT_EQ(t->filterMode, FilterMode::Point);
        EXPECT_EQ(t->wrapMode, TextureWrapMode::Clamp);
    }
    // Reading and display use the source target, so a finished cycle must leave its result there.
    EXPECT_EQ(s.PaintTexture(), s.colorRenderTextureSource.Get());

    const std::pair<Material*, const char*> materials[] = {
        {s.impulseLocationMat, TexturePaintShaders::ImpulseLocationShader},
        {s.impulseLocation4Mat, TexturePaintShaders::ImpulseLocation4Shader},
        {s.impulseLocation8Mat, TexturePaintShaders::ImpulseLocation8Shader},
        {s.impulseLocationTexMat, TexturePaintShaders::ImpulseLocationTexShader},
        {s.initializeToValueMat, TexturePaintShaders::InitializeToValueShader},
        {s.initializeToTextureMat, TexturePaintShaders::InitializeToTextureShader},
        {s.colorDissipationMat, TexturePaintShaders::ColorDissipationShader},
        {s.colorDissipationTexMat, TexturePaintShaders::ColorDissipationTexShader},
        {s.blitMaterial, TexturePaintShaders::BlitShader}};
    for (auto [m, name] : materials) {
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->shader(), Shader::Find(name));
    }
    // The four stamp materials take the painting as input and carry the strength, so a change of
    // either has to reach all four.
    for (Material* m : {s.impulseLocationMat.Get(), s.impulseLocation4Mat.Get(), s.impulseLocation8Mat.Get(),
                        s.impulseLocationTexMat.Get()}) {
        EXPECT_EQ(m->GetTexture("fluidTex"), s.colorRenderTextureSource.Get());
        EXPECT_FLOAT_EQ(m->GetFloat("globalStrength"), 0.75f);
    }
    for (Material* m : {s.impulseLocationMat.Get(), s.impulseLocation4Mat.Get(), s.impulseLocation8Mat.Get()}) {
        EXPECT_EQ(m->GetTexture("tempStorageBuffer"), s.tempStorageBufferTexture.Get());
        // Half a column of the 16-wide storage texture: 0.5 / 16 = 0.03125, the offset that hits
        // the middle of a texel.
        EXPECT_FLOAT_EQ(m->GetFloat("halfStorageRDX"), 0.03125f);
    }
    ASSERT_NE(s.tempStorageBufferTexture.Get(), nullptr);
    EXPECT_EQ(s.tempStorageBufferTexture->width(), 16);
    EXPECT_EQ(s.tempStorageBufferTexture->height(), 4);
    for (Material* m : {s.colorDissipationMat.Get(), s.colorDissipationTexMat.Get()}) {
        EXPECT_EQ(m->GetTexture("fluidTex"), s.colorRenderTextureSource.Get());
        EXPECT_FLOAT_EQ(m->GetFloat("dissipation"), 0.25f);
        EXPECT_EQ(m->GetColor("dissipationColor"), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    }
    // Shown by the surface's own renderer material.
    Material* display = s.GetComponent<MeshRenderer>()->material();
    EXPECT_EQ(display->GetTexture("_MainTex"), s.colorRenderTextureSource.Get());
    // Initial content, and the mesh bounds.
    for (Color32 c : PixelsOf(s.PaintTexture())) ASSERT_EQ(c, (Color{0.2f, 0.4f, 0.6f, 1.0f}.ToColor32()));
    EXPECT_EQ(s.myBoundsSize, Vector3(10, 0, 10));
    EXPECT_NEAR(s.myBoundsMagnitude, std::sqrt(200.0f), 1e-4f);
}

TEST_F(TexturePaintScriptTest, StartsFromATextureAndShowsOnTheChosenMaterial) {
    auto* start = AssetRegistry::Create<Texture2D>(2, 1);
    // Point filtering keeps the two texels apart: on 8 columns the left one fills 0 to 3 and the
    // right one 4 to 7, and the checks read columns 1 and 6.
    start->filterMode = FilterMode::Point;
    start->SetPixel32(0, 0, {255, 0, 0, 255});
    start->SetPixel32(1, 0, {0, 0, 255, 128});
    start->Apply();
    auto* target = AssetRegistry::Create<Material>(Shader::Find("Unlit/Transparent"));
    auto& s = MakeSurface([&](TexturePaintScript& p) {
        p.resolution = 8;
        p.useStartColorTexture = true;
        p.startingColorTextureSource = start;
        p.useMyMaterial = false;
        p.materialTarget = target;
    });
    Step();
    EXPECT_EQ(PixelOf(s, 1, 3), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(PixelOf(s, 6, 3), (Color32{0, 0, 255, 128}));
    EXPECT_EQ(target->GetTexture("_MainTex"), s.colorRenderTextureSource.Get());
    EXPECT_EQ(s.GetComponent<MeshRenderer>()->sharedMaterial()->GetTexture("_MainTex"), nullptr);
}

TEST_F(TexturePaintScriptTest, MissingShaderAndSlotAreLoggedAndPaintingGoesOn) {
    auto& s = MakeSurface([](TexturePaintScript& p) {
        p.impulseTextureShaderName = "TexturePaint/NoSuchShader";
        p.materialTextureSlot = "_NoSuchSlot";
    });
    MakeActor({0, 0, 0}, SolidBrush(), Color::Red());                   // needs the missing shader
    MakeActor({-2.5f, 0, 0}, nullptr, Color::Blue(), 1.0f, 2, "Disc");  // batched
    Settle();
    EXPECT_TRUE(log_.Contains(
        "TexturePaint/NoSuchShader could not be found.  TexturePaint cannot be simulated without this shader."));
    EXPECT_TRUE(
        log_.Contains("The Material Texture Slot entered in TexturePaint could not be found in the material "
                      "TexturePaint is currently trying to use.  Make sure the texture slot name is correct and the "
                      "material being used has that slot name."));
    // The material stays null when its shader is missing, so the brush path has to get by without
    // it while the batches go on.
    EXPECT_EQ(s.impulseLocationTexMat.Get(), nullptr);
    s.ForceColorUpdate();
    const Vector2 disc = TargetPixel(s, -2.5f, 0);
    EXPECT_EQ(PixelOf(s, int(disc.x), int(disc.y)).b, 255) << "the batched actor still paints";
    EXPECT_EQ(PixelOf(s, 32, 32).a, 0) << "the brush-texture actor cannot";
}

// The delay accumulates frame time; one cycle per call at most, the rest carries over.
struct CadenceCase {
    float delay;
    float frame;
    int calls;
    std::vector<int> stampingCalls;  // 1-based
};

class UpdateDelayCadence : public PaintTestBase, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(UpdateDelayCadence, StampsOnTheExpectedCalls) {
    const CadenceCase& c = GetParam();
    auto& s = MakeSurface([&](TexturePaintScript& p) { p.updateDelay = c.delay; });
    MakeActor({0, 0, 0}, SolidBrush());
    Settle();
    // The listener captures this counter by reference and so records the number of the call during
    // which a stamp happened.
    int call = 0;
    std::vector<int> stamped;
    s.WillUpdateColorActor.Add([&](TexturePaintScript*) { stamped.push_back(call); });
    for (call = 1; call <= c.calls; ++call) {
        // Step provides the frame time that the forced update adds up; without it a delay above
        // zero would not be reached.
        Step(c.frame);
        s.ForceColorUpdate();
    }
    EXPECT_EQ(stamped, c.stampingCalls);
}

// The second case in numbers: 9 x 0.016 = 0.144 passes 0.133 and leaves 0.011; eight more frames
// add 0.128, making 0.139 on call 17. If the rest were dropped instead of carried over, the second
// stamp would come on call 18.
INSTANTIATE_TEST_SUITE_P(
    Cadences, UpdateDelayCadence,
    ::testing::Values(CadenceCase{0.066f, 0.016f, 13, {5, 9, 13}},  // 0.08, leaving 0.014; then 0.078 ...
                      CadenceCase{0.133f, 0.016f, 17, {9, 17}},     // thin pen
                      CadenceCase{0.066f, 0.2f, 4, {1, 2, 3, 4}},   // long frames: one cycle per call, no more
                      CadenceCase{0.0f, 0.016f, 3, {1, 2, 3}}));

TEST_F(TexturePaintScriptTest, TheRemainderCarriesOverToTheNextCycle) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.updateDelay = 0.066f; });
    Settle();
    // Settling lets time pass, so the sum is set to zero first: 5 x 0.016 = 0.08, less one delay
    // of 0.066, leaves 0.014.
    s.updateDelayElapsed = 0;
    for (int i = 0; i < 5; ++i) {
        Step(0.016f);
        s.ForceColorUpdate();
    }
    EXPECT_NEAR(s.updateDelayElapsed, 0.014f, 1e-5f);
}

// Which actors stamp when the first one (priority 5) stands at a given place
// and a second one (priority 3) waits at the centre.
struct EdgeCase {
    const char* name;
    Vector3 first;
    float firstSize;
    bool firstStamps;
    bool secondStamps;
};

// Hand-over goes by priority, so the first actor is met before the second. A rule that ends the
// cycle therefore silences both, while one that skips an actor still lets the second stamp.
class StampEdgeRules : public PaintTestBase, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(StampEdgeRules, EndOrSkipTheCycleAsTheEdgeDecides) {
    const EdgeCase& c = GetParam();
    auto& s = MakeSurface();
    MakeActor(c.first, SolidBrush(), Color::Blue(), c.firstSize, 5, "First");
    MakeActor({0, 0, 0}, SolidBrush(), Color::Red(), 1.0f, 3, "Second");
    Settle();
    std::vector<Color32> before;
    int events = 0;
    s.WillUpdateColorActor.Add([&](TexturePaintScript*) { ++events; });
    s.ForceColorUpdate();
    EXPECT_EQ(events, int(c.firstStamps) + int(c.secondStamps));
    // The first actor is blue, so full red at the centre can come only from the second.
    EXPECT_EQ(PixelOf(s, 32, 32).r == 255, c.secondStamps);
}

// The last argument takes the test names from the name fields, so these must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Edges, StampEdgeRules,
                         ::testing::Values(
                             // local x = -10 gives u = 1 exactly; size 3 passes the distance test (7.42 + 3 > 10).
                             EdgeCase{"UEqualsOneEndsTheCycle", {-10, 0, 0}, 3.0f, false, false},
                             EdgeCase{"VEqualsOneEndsTheCycle", {0, 0, -10}, 3.0f, false, false},
                             EdgeCase{"JustInsideStamps", {-9.9f, 0, 0}, 3.0f, true, true},
                             EdgeCase{"ZeroIsInside", {10, 0, 0}, 3.0f, true, true},
                             // 7.42 + 1 < 9: too far, skipped, and the cycle goes on.
                             EdgeCase{"TooFarIsSkipped", {0, 0, 9}, 1.0f, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TexturePaintScriptTest, WillUpdateColorActorComesBeforeTheStampIsDrawn) {
    auto& s = MakeSurface();
    MakeActor({0, 0, 0}, SolidBrush());
    Settle();
    std::vector<uint8_t> alphaSeen;
    // The listener reads the painting while the cycle is under way: 0 in the first cycle shows
    // that the stamp was not there yet, and the second cycle sees what the first one left.
    s.WillUpdateColorActor.Add([&](TexturePaintScript* sender) {
        EXPECT_EQ(sender, &s);
        alphaSeen.push_back(PixelOf(s, 32, 32).a);
    });
    s.ForceColorUpdate();
    s.ForceColorUpdate();
    ASSERT_EQ(alphaSeen.size(), 2u);
    EXPECT_EQ(alphaSeen[0], 0);
    EXPECT_GT(alphaSeen[1], 0);
}

TEST_F(TexturePaintScriptTest, AStampLandsUnderTheActorTintedWithItsColour) {
    auto& s = MakeSurface();
    const Color pen{0.2f, 0.6f, 0.4f, 1.0f};
    MakeActor({-2.5f, 0, 1.25f}, SolidBrush(16, true), pen, 1.0f);
    Settle();
    s.ForceColorUpdate();
    const Vector2 expected = TargetPixel(s, -2.5f, 1.25f);
    const Vector2 centroid = PaintedCentroid(s);
    EXPECT_NEAR(centroid.x, expected.x, 0.6f);
    EXPECT_NEAR(centroid.y, expected.y, 0.6f);
    // Width: 1.8 x size world units of a 10-unit surface, 64 pixels wide.
    int across = 0;
    for (int x = 0; x < 64; ++x) across += PixelOf(s, x, int(expected.y)).a > 0;
    // 1.8 x 64 / 10 = 11.52 pixels, so 11, 12 or 13 painted ones in the actor's row are accepted.
    EXPECT_NEAR(across, 1.8f * 64 / 10, 1.5f);
    // On an empty surface the colour is the pen's own.
    const Color32 c = PixelOf(s, int(expected.x), int(expected.y));
    EXPECT_EQ(c.r, pen.ToColor32().r);
    EXPECT_EQ(c.g, pen.ToColor32().g);
    EXPECT_EQ(c.b, pen.ToColor32().b);
    EXPECT_GT(c.a, 0);
    // Pouring on converges on the pen's colour and full coverage.
    for (int i = 0; i < 20; ++i) s.ForceColorUpdate();
    EXPECT_EQ(PixelOf(s, int(expected.x), int(expected.y)), pen.ToColor32());
}

// The brush is painted on one side, so its centroid lies off the actor's position and a turn
// becomes visible. A symmetrical brush would give the same result before and after.
TEST_F(TexturePaintScriptTest, TheBrushTurnsWithTheActor) {
    auto& s = MakeSurface();
    auto& actor = MakeActor({0, 0, 0}, HalfBrush(), Color::Red(), 1.5f);
    Settle();
    s.ForceColorUpdate();
    const float firstX = PaintedCentroid(s).x;
    // Without this the first stamp would still count in the second centroid and pull it back to
    // the middle.
    s.ClearColorBuffer(Color::Clear());
    actor.transform().SetRotation(EulerDegrees(0, 180, 0));
    s.ForceColorUpdate();
    const float turnedX = PaintedCentroid(s).x;
    EXPECT_LT(firstX, 32.0f);
    EXPECT_GT(turnedX, 32.0f);
    // With the centre at 32, a first centroid at 28 asks for a turned one at 36, within 0.6.
    EXPECT_NEAR(firstX - 32.0f, 32.0f - turnedX, 0.6f) << "a half turn mirrors the stamp";
}

// A turned and stretched surface: the stamp still lands where the mesh shows
// the target under the actor.
TEST_F(TexturePaintScriptTest, StampsMatchTheMeshTextureCoordinatesOfATurnedSurface) {
    auto& s = MakeSurface();
    s.transform().SetRotation(EulerDegrees(0, 180, 0));
    s.transform().SetLocalScale({1.5f, 1, 0.75f});
    s.transform().SetPosition({1, 0, -2});
    const Vector3 at{3.0f, 0, -3.5f};
    MakeActor(at, SolidBrush(16, true), Color::Green(), 0.8f);
    Settle();
    s.ForceColorUpdate();
    RaycastHit hit;
    // A ray straight down gives the mesh's own texture coordinate under the actor. Times 64 it is
    // the expected pixel, found without the surface's own placement math, so turning, scaling and
    // moving are checked against something independent.
    ASSERT_TRUE(Physics::Raycast(Ray({at.x, 5, at.z}, {0, -1, 0}), hit));
    const Vector2 centroid = PaintedCentroid(s);
    EXPECT_NEAR(centroid.x, hit.textureCoord.x * 64, 0.8f);
    EXPECT_NEAR(centroid.y, hit.textureCoord.y * 64, 0.8f);
}

TEST_F(TexturePaintScriptTest, TheRayCycleStampsAtTheHitAndSkipsActorsThatMiss) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.use3DPaint = true; });
    // The ray is 2 x size long: from y = 0.5 it reaches down to -1.5 and crosses the surface at y
    // = 0, while the second actor's stops above it.
    MakeActor({2, 0.5f, -1}, SolidBrush(16, true), Color::Blue(), 1.0f, 3, "Above");
    MakeActor({-3, 2.5f, 3}, SolidBrush(16, true), Color::Red(), 1.0f, 3, "TooHigh");  // ray of 2 x size ends at 0.5
    Settle();
    int events = 0;
    s.WillUpdateColorActor.Add([&](TexturePaintScript*) { ++events; });
    s.ForceColorUpdate();
    EXPECT_EQ(events, 1);
    const Vector2 expected = TargetPixel(s, 2, -1);
    const Vector2 centroid = PaintedCentroid(s);
    EXPECT_NEAR(centroid.x, expected.x, 0.6f);
    EXPECT_NEAR(centroid.y, expected.y, 0.6f);
    const Vector2 missed = TargetPixel(s, -3, 3);
    EXPECT_EQ(PixelOf(s, int(missed.x), int(missed.y)).a, 0);
}

TEST_F(TexturePaintScriptTest, ActorsWithoutBrushTextureAreBatchedAndRaiseNoEvent) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.resolution = 128; });
    // 17 discs: one full batch of 16 and a partial one.
    std::vector<Vector3> places;
    // Six discs to a row, 1.6 units apart: the last, number 16, lies at x = 2.4, z = 2.5. With a
    // radius of 0.4 no two discs touch, so the colour at a centre is that disc's own. Number 16 is
    // also alone in the second batch, in column 0, which leaves columns 1 to 15 to be emptied.
    for (int i = 0; i < 17; ++i) places.push_back({-4.0f + (i % 6) * 1.6f, 0, -3.5f + (i / 6) * 3.0f});
    for (size_t i = 0; i < places.size(); ++i) {
        auto& a = MakeActor(places[i], nullptr, Color(0.1f * float(i % 10), 0.5f, 1.0f, 1.0f), 0.4f, 3,
                            "Disc" + std::to_string(i));
        a.colorDetails.colorFalloff = 0.2f;
    }
    Settle();
    int events = 0;
    s.WillUpdateColorActor.Add([&](TexturePaintScript*) { ++events; });
    s.ForceColorUpdate();
    EXPECT_EQ(events, 0);
    for (size_t i = 0; i < places.size(); ++i) {
        const Vector2 p = TargetPixel(s, places[i].x, places[i].z);
        const Color32 c = PixelOf(s, int(p.x), int(p.y));
        const Color32 want = Color(0.1f * float(i % 10), 0.5f, 1.0f, 1.0f).ToColor32();
        EXPECT_EQ(c.r, want.r) << "disc " << i;
        EXPECT_EQ(c.g, want.g) << "disc " << i;
        EXPECT_GT(c.a, 0) << "disc " << i;
    }
    // Radius: size world units.
    const Vector2 p0 = TargetPixel(s, places[0].x, places[0].z);
    int across = 0;
    // The window of 10 pixels keeps out the neighbours in the same row: their centres are 1.6 x
    // 12.8 = 20.48 pixels away and their near edges about 15.
    for (int x = 0; x < 128; ++x) across += PixelOf(s, x, int(p0.y)).a > 0 && std::fabs(x + 0.5f - p0.x) < 10;
    EXPECT_NEAR(across, 2 * 0.4f * 128 / 10, 2.0f);
    // The partial batch emptied the columns it did not use.
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column < 16; ++column)
            EXPECT_EQ(s.tempStorageArray[size_t(row * 16 + column)], Color::Clear()) << row << "," << column;
}

TEST_F(TexturePaintScriptTest, StickyMaskKeepsSandInsideAndUsesTheSurfaceOffsetAndScale) {
    auto& s = MakeSurface();
    // Size 3 makes the stamp reach over both halves, so a missing half is due to the mask.
    MakeActor({0, 0, 0}, SolidBrush(), Color::Red(), 3.0f);
    // Mask set in its left half only (x < 0.5), repeating.
    auto* mask = AssetRegistry::Create<Texture2D>(8, 8);
    mask->filterMode = FilterMode::Point;
    mask->wrapMode = TextureWrapMode::Repeat;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) mask->SetPixel32(x, y, {255, 255, 255, 255});
    mask->Apply();
    Settle();
    s.impulseLocationTexMat->SetTexture("stickyMask", mask);
    s.ForceColorUpdate();
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) ASSERT_EQ(PixelOf(s, x, y).a, 0) << x << "," << y;
    EXPECT_GT(PixelOf(s, 28, 32).a, 0);

    // Offset half a mask to the right: now only the right half holds sand.
    s.ClearColorBuffer(Color::Clear());
    // With repeat wrapping, a point at u = 0.75 now reads the mask at 0.25, which is set, and one
    // at 0.25 reads -0.25, which wraps to 0.75 and is empty.
    s.stickyMaskOffset = {-0.5f, 0};
    s.ForceColorUpdate();
    EXPECT_EQ(s.impulseLocationTexMat->GetTextureOffset("stickyMask"), Vector2(-0.5f, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(PixelOf(s, x, y).a, 0) << x << "," << y;
    EXPECT_GT(PixelOf(s, 36, 32).a, 0);
}

TEST_F(TexturePaintScriptTest, StrengthScalesTheStampAndZeroLeavesThePaintingAlone) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.colorStrength = 0.3f; });
    MakeActor({0, 0, 0}, SolidBrush());
    Settle();
    s.ForceColorUpdate();
    const uint8_t weak = PixelOf(s, 32, 32).a;
    EXPECT_GT(weak, 0);
    // The bound is 0.3 x 1.4 x 255 + 1 = 108.1, cut to 108, well below the 255 of full coverage.
    EXPECT_LE(weak, uint8_t(0.3f * 1.4f * 255 + 1));
    s.ChangeColorStrength(0);
    for (Material* m : {s.impulseLocationMat.Get(), s.impulseLocation4Mat.Get(), s.impulseLocation8Mat.Get(),
                        s.impulseLocationTexMat.Get()})
        EXPECT_EQ(m->GetFloat("globalStrength"), 0.0f);
    const auto before = PixelsOf(s.PaintTexture());
    s.ForceColorUpdate();
    EXPECT_EQ(PixelsOf(s.PaintTexture()), before);
}

TEST_F(TexturePaintScriptTest, ClearingWipesToTransparentAndToATexture) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.startingColor = Color::White(); });
    Step();
    s.ClearColorBuffer(Color::Clear());
    for (Color32 c : PixelsOf(s.PaintTexture())) ASSERT_EQ(c, (Color32{0, 0, 0, 0}));
    // The colour's alpha is not used: the clear stays transparent.
    s.ClearColorBuffer({1, 0.5f, 0, 1});
    EXPECT_EQ(PixelOf(s, 5, 5), (Color32{255, 128, 0, 0}));

    // A null texture is logged and leaves the painting as it was, so the pixel below still shows
    // the earlier clear.
    s.ClearColorBufferToTexture(nullptr);
    EXPECT_TRUE(
        log_.Contains("ClearColorBufferToTexture() was called without supplying a colorTexture to the function.  The "
                      "TexturePaint Color buffer has not been cleared to the texture value."));
    EXPECT_EQ(PixelOf(s, 5, 5), (Color32{255, 128, 0, 0}));
    auto* picture = AssetRegistry::Create<Texture2D>(1, 1);
    picture->SetPixel32(0, 0, {10, 20, 30, 40});
    picture->Apply();
    s.ClearColorBufferToTexture(picture);
    for (Color32 c : PixelsOf(s.PaintTexture())) ASSERT_EQ(c, (Color32{10, 20, 30, 40}));
}

TEST_F(TexturePaintScriptTest, AClearAfterDeviceLossRestoresTheTargets) {
    auto& s = MakeSurface();
    MakeActor({0, 0, 0}, SolidBrush());
    Settle();
    RenderTexture::SimulateDeviceLoss();
    EXPECT_FALSE(s.colorRenderTextureSource->IsCreated());
    // Clearing is the step that creates the lost targets again; their old content is gone, so the
    // surface starts empty and can be painted at once.
    s.ClearColorBuffer(Color::Clear());
    EXPECT_TRUE(s.colorRenderTextureSource->IsCreated());
    EXPECT_EQ(CountPainted(s), 0);
    s.ForceColorUpdate();
    EXPECT_GT(PixelOf(s, 32, 32).a, 0);
}

TEST_F(TexturePaintScriptTest, ACopyOfAStartedSurfacePaintsOnItsOwnTargets) {
    auto& original = MakeSurface();
    MakeActor({0, 0, 0}, SolidBrush());
    Settle();
    TexturePaintScript* copy = nullptr;
    {
        ConstructionScope scope;
        // The copy is made from a surface that already holds targets and materials. At its own
        // start it has to make new ones, since painting through copied references would change the
        // original.
        copy = &Instantiate(original);
    }
    Settle();
    ASSERT_TRUE(copy->IsStarted());
    EXPECT_NE(copy->colorRenderTextureSource.Get(), original.colorRenderTextureSource.Get());
    copy->ForceColorUpdate();
    EXPECT_GT(PixelOf(*copy, 32, 32).a, 0);
    // The cycle was forced on the copy alone, so paint here would mean the two still share a
    // target.
    EXPECT_EQ(PixelOf(original, 32, 32).a, 0);
    // Destroying the copy releases what it owns. If it released shared objects, the original would
    // lose its targets or materials, which the checks after this look for.
    Object::Destroy(&copy->sceneObject());
    Step();
    ASSERT_NE(original.colorRenderTextureSource.Get(), nullptr) << "the copy took only its own targets along";
    ASSERT_NE(original.impulseLocationTexMat.Get(), nullptr);
    original.ForceColorUpdate();
    EXPECT_GT(PixelOf(original, 32, 32).a, 0);
}

// ---- fading ---------------------------------------------------------------------------

class TexturePaintFadeTest : public PaintTestBase {
protected:
    // Blue fading towards red on a 4 x 4 target: the red channel rises by as much as blue falls,
    // so one pixel tells how many fade steps have run.
    TexturePaintScript& FadingSurface(float amount, bool texture = false) {
        return MakeSurface([&](TexturePaintScript& p) {
            p.resolution = 4;
            p.startingColor = {0, 0, 1, 1};
            p.useColorDissipation = true;
            p.colorDissipation = amount;
            p.colorDissipateTo = {1, 0, 0, 1};
            p.useColorDissipationTexture = texture;
        });
    }
};

// The first fade falls due at 0.13 s, the next at 0.18 s. At 0.19 s two have run: red goes 0, 128,
// 192 (128 + 127 x 0.5 = 191.5, rounded up) and blue 255, 128, 64.
TEST_F(TexturePaintFadeTest, FadesTowardsTheColourEveryTwentiethOfASecondAfterAStartDelay) {
    auto& s = FadingSurface(0.5f);
    StepSeconds(0.12f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 0), (Color32{0, 0, 255, 255})) << "nothing before 0.13 s";
    StepSeconds(0.02f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 0), (Color32{128, 0, 128, 255}));  // 255 x 0.5 = 127.5 rounds to 128
    StepSeconds(0.05f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 0), (Color32{192, 0, 64, 255}));
}

TEST_F(TexturePaintFadeTest, SwitchingFadingOffKeepsTheAmountForLater) {
    auto& s = FadingSurface(0.5f);
    StepSeconds(0.14f, 0.01f);
    const Color32 faded = PixelOf(s, 0, 0);
    // Writes 0 to the material and leaves the stored amount alone, so the fade can be resumed
    // later.
    s.ChangeColorDissipationBool(false);
    EXPECT_EQ(s.colorDissipationMat->GetFloat("dissipation"), 0.0f);
    StepSeconds(0.2f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 0), faded);

    // While fading is off, a new amount is stored and a log line says it has no visible effect;
    // the material stays at 0 until fading is switched on.
    s.ChangeColorDissipationStrength(0.25f);
    EXPECT_TRUE(log_.Contains(
        "TexturePaint Color dissipation is currently disabled. To see color dissipation, make sure it is enabled."));
    EXPECT_EQ(s.colorDissipationMat->GetFloat("dissipation"), 0.0f);
    s.ChangeColorDissipationBool(true);
    EXPECT_FLOAT_EQ(s.colorDissipation, 0.25f);
    EXPECT_FLOAT_EQ(s.colorDissipationMat->GetFloat("dissipation"), 0.25f);
    EXPECT_FLOAT_EQ(s.colorDissipationTexMat->GetFloat("dissipation"), 0.25f);
    StepSeconds(0.05f, 0.01f);
    // Red stood at 128 after one step of 0.5; a quarter of the remaining 127 makes 159.75, so 160
    // is expected after one more step.
    EXPECT_EQ(PixelOf(s, 0, 0).r, uint8_t(std::lround(faded.r + (255 - faded.r) * 0.25f)));

    s.ChangeColorDissipateTo({0, 1, 0, 1});
    EXPECT_EQ(s.colorDissipationMat->GetColor("dissipationColor"), Color(0, 1, 0, 1));
}

TEST_F(TexturePaintFadeTest, FadingSwitchedOnLaterStartsItsTimer) {
    auto& s = MakeSurface([](TexturePaintScript& p) {
        p.resolution = 4;
        p.startingColor = {0, 0, 1, 1};
        p.colorDissipation = 0.5f;
        p.colorDissipateTo = {1, 0, 0, 1};
    });
    // An amount is set but the switch is off, so nothing may fade; 0.3 s would be time for several
    // steps.
    StepSeconds(0.3f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 0), (Color32{0, 0, 255, 255}));
    s.ChangeColorDissipationBool(true);
    // Longer than the 0.13 s delay before the first fade, should the timer start with the switch.
    StepSeconds(0.15f, 0.01f);
    EXPECT_NE(PixelOf(s, 0, 0), (Color32{0, 0, 255, 255}));
}

TEST_F(TexturePaintFadeTest, TheDefaultAmountIsBelowAnEightBitStep) {
    auto& s = MakeSurface([](TexturePaintScript& p) {
        p.resolution = 4;
        p.startingColor = {0.5f, 0.5f, 0.5f, 1};
        p.useColorDissipation = true;  // default amount 0.001
    });
    // A step moves a channel by at most 255 x 0.001 = 0.255, which rounds back to the same 8-bit
    // value, so no number of steps adds up to a change.
    StepSeconds(2.0f, 0.02f);
    for (Color32 c : PixelsOf(s.PaintTexture())) ASSERT_EQ(c, (Color32{128, 128, 128, 255}));
}

TEST_F(TexturePaintFadeTest, TheTextureFadeWorksPerPixel) {
    auto* amount = AssetRegistry::Create<Texture2D>(2, 1);
    amount->filterMode = FilterMode::Point;
    // Red is the per-pixel factor: 1 in the left half and 0 in the right. It scales the amount of
    // 0.5, so the left half fades as usual and the right keeps its blue. Both alphas are 255,
    // which shows that alpha does not decide it.
    amount->SetPixel32(0, 0, {255, 0, 0, 255});
    amount->SetPixel32(1, 0, {0, 0, 0, 255});
    amount->Apply();
    auto& s = MakeSurface([&](TexturePaintScript& p) {
        p.resolution = 4;
        p.startingColor = {0, 0, 1, 1};
        p.useColorDissipation = true;
        p.colorDissipation = 0.5f;
        p.colorDissipateTo = {1, 0, 0, 1};
        p.useColorDissipationTexture = true;
        p.colorDissipationTextureSource = amount;
    });
    StepSeconds(0.14f, 0.01f);
    EXPECT_EQ(PixelOf(s, 0, 2), (Color32{128, 0, 128, 255}));
    EXPECT_EQ(PixelOf(s, 3, 2), (Color32{0, 0, 255, 255}));
}

// ---- fallback -----------------------------------------------------------------------------

TEST_F(TexturePaintScriptTest, WithoutRenderTargetsTheCpuPathPaintsTheSamePixels) {
    auto build = [&](const char* name) {
        auto& s = MakeSurface(
            [](TexturePaintScript& p) {
                p.resolution = 48;
                p.startingColor = {0.1f, 0.1f, 0.1f, 0.5f};
            },
            name);
        return &s;
    };
    TexturePaintScript* gpu = build("Gpu");
    Step();
    // Creation fails just while the second surface starts. The first has stepped a frame and has
    // its targets already, so the two end up on different paths in one scene.
    RenderTexture::SetCreateFailsForTesting(true);
    TexturePaintScript* cpu = build("Cpu");
    Step();
    RenderTexture::SetCreateFailsForTesting(false);
    EXPECT_TRUE(gpu->useGpuMethod);
    EXPECT_FALSE(cpu->useGpuMethod);
    EXPECT_TRUE(log_.Contains("painting falls back to the CPU"));
    ASSERT_NE(cpu->cpuColorTexture.Get(), nullptr);
    EXPECT_EQ(cpu->PaintTexture(), cpu->cpuColorTexture.Get());
    EXPECT_EQ(cpu->colorRenderTextureSource.Get(), nullptr);
    EXPECT_EQ(cpu->GetComponent<MeshRenderer>()->material()->GetTexture("_MainTex"), cpu->cpuColorTexture.Get());

    // One actor for each way of stamping, and below a mask set on both surfaces, so the pixel
    // comparison covers brush stamps, batched discs and masking together.
    MakeActor({1, 0, -1}, SolidBrush(16, true), {0.9f, 0.3f, 0.1f, 0.8f}, 1.2f, 4, "Brush");
    MakeActor({-2, 0, 2}, nullptr, {0.2f, 0.7f, 0.3f, 1}, 0.8f, 3, "Disc");
    Settle();
    auto* mask = AssetRegistry::Create<Texture2D>(3, 3);
    mask->SetPixel32(1, 1, {255, 255, 255, 255});
    mask->Apply();
    for (TexturePaintScript* s : {gpu, cpu}) {
        s->impulseLocationTexMat->SetTexture("stickyMask", mask);
        for (int i = 0; i < 3; ++i) s->ForceColorUpdate();
    }
    EXPECT_GT(CountPainted(*cpu), 0);
    EXPECT_EQ(PixelsOf(cpu->PaintTexture()), PixelsOf(gpu->PaintTexture()));

    // The CPU clear keeps the colour's alpha.
    cpu->ClearColorBuffer({0, 1, 0, 1});
    // With render targets the same kind of clear leaves alpha at 0; here it becomes 255.
    EXPECT_EQ(PixelOf(*cpu, 3, 3), (Color32{0, 255, 0, 255}));
}

TEST_F(TexturePaintScriptTest, TheCpuPathFadesOnItsOwnTimer) {
    RenderTexture::SetCreateFailsForTesting(true);
    auto& s = MakeSurface([](TexturePaintScript& p) {
        p.resolution = 4;
        p.startingColor = {0, 0, 1, 1};
        p.useColorDissipation = true;
        p.colorDissipation = 0.5f;
        p.colorDissipateTo = {1, 0, 0, 1};
    });
    StepSeconds(0.14f, 0.01f);
    EXPECT_FALSE(s.useGpuMethod);
    EXPECT_EQ(PixelOf(s, 0, 0), (Color32{128, 0, 128, 255}));
}

TEST_F(TexturePaintScriptTest, TimedUpdatesRunWithoutBeingForced) {
    auto& s = MakeSurface([](TexturePaintScript& p) { p.colorUpdateFPS = 25; });
    MakeActor({0, 0, 0}, SolidBrush());
    int events = 0;
    s.WillUpdateColorActor.Add([&](TexturePaintScript*) { ++events; });
    // Until the first hand-over there is no actor to go through, so timed updates raise no event.
    StepSeconds(0.25f, 0.01f);  // handed over at 0.25 s
    EXPECT_EQ(events, 0);
    StepSeconds(0.5f, 0.01f);
    // 25 updates a second make one every 0.04 s: 0.5 / 0.04 = 12.5, with room for where the steps
    // of 0.01 s fall.
    EXPECT_GE(events, 10);
    EXPECT_LE(events, 14);

    auto& synced = MakeSurface([](TexturePaintScript& p) { p.syncWithUpdate = true; }, "Synced");
    int syncedEvents = 0;
    synced.WillUpdateColorActor.Add([&](TexturePaintScript*) { ++syncedEvents; });
    StepFrames(6, 0.01f);
    EXPECT_GE(syncedEvents, 5) << "one update per frame";
}

// The decoder adds the first channel and 1/255 of the second, so the second carries the remainder
// the first one cannot hold.
TEST(TexturePaintEncoding, TwoChannelsRoundTripThroughEightBits) {
    for (int i = 0; i <= 10000; ++i) {
        const float v = i / 10000.0f * 0.9999f;
        const Vector2 e = TexturePaintScript::EncodeFloatRG(v);
        ASSERT_GE(e.x, -1e-6f);
        ASSERT_LT(e.y, 1.0f);
        // Goes through 8-bit channels as a texture would, since that rounding is what the pair has
        // to survive.
        const Color32 c = Color(e.x, e.y, 0, 0).ToColor32();
        const float back = TexturePaintScript::DecodeFloatRG(c.r / 255.0f, c.g / 255.0f);
        // One step of the second channel is worth 1 / (255 x 255), about 0.0000154, and rounding
        // costs at most half of it; 0.51 leaves a little room for float error.
        ASSERT_NEAR(back, v, 0.51f / (255.0f * 255.0f) + 1e-6f) << v;
    }
    // Values outside the range are held to its ends: -3 encodes as 0, and 7 comes back as 0.9999.
    EXPECT_EQ(TexturePaintScript::EncodeFloatRG(-3), Vector2(0, 0));
    const Vector2 top = TexturePaintScript::EncodeFloatRG(7);
    EXPECT_NEAR(TexturePaintScript::DecodeFloatRG(top.x, top.y), 0.9999f, 1e-6f);
    EXPECT_FLOAT_EQ(TexturePaintScript::DecodeFloatRG(0.5f, 0.51f), 0.5f + 0.51f / 255.0f);
}

}  // namespace
