// The small components that tie brushes and surfaces to the scene.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "PaintTestSupport.h"
#include "painting/FloatLinearAttribute.h"
#include "painting/TextureOffsetScaleConfig.h"
#include "painting/TexturePainActorMover.h"
#include "painting/TexturePaintActorRotator.h"
#include "painting/TexturePaintBrushRandomizer.h"
#include "painting/TexturePaintBrushSize.h"
#include "painting/TexturePaintProxy.h"
#include "painting/TexturePaintStickyMaskController.h"
#include "platform/graphics/Camera.h"
#include "platform/input/InputSystem.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionProcessor.h"

using namespace Platform;
using namespace PaintTest;

namespace {

class TexturePaintSupportTest : public PaintTestBase {};

TEST(FloatLinearAttributeTest, CompositeIsBasePlusOffsetsTimesFactors) {
    FloatLinearAttribute a(0.5f);
    EXPECT_FLOAT_EQ(a.Value(), 0.5f);
    a.SetOffset("pen", 0.1f);
    a.SetOffset("thin", 0.2f);
    a.SetFactor("zoom", 2.0f);
    a.SetFactor("half", 0.5f);
    EXPECT_FLOAT_EQ(a.Value(), 0.8f);
    // With "pen" at -0.3 the sum is 0.5 - 0.3 + 0.2 = 0.4, and the two factors still cancel out.
    // Had the new offset been added to the old one, the result would be 0.5.
    a.SetOffset("pen", -0.3f);  // replaces, does not add up
    EXPECT_FLOAT_EQ(a.Value(), 0.4f);
    // Dropping "half" leaves the factor 2.0 in force, so 0.4 becomes 0.8. The new base then gives
    // (1.0 - 0.3 + 0.2) * 2 = 1.8.
    a.RemoveFactor("half");
    EXPECT_FLOAT_EQ(a.Value(), 0.8f);
    a.SetBaseValue(1.0f);
    EXPECT_FLOAT_EQ(a.Value(), 1.8f);
    a.RemoveOffset("pen");
    a.RemoveOffset("thin");
    // Removing a name that was not set must change nothing. The value is then the bare base times
    // "zoom", 1.0 * 2.0.
    a.RemoveOffset("never there");
    EXPECT_FLOAT_EQ(a.Value(), 2.0f);
    // Clear drops the remaining "zoom" factor but keeps the base, so the result is 1.0 and not the
    // 0.5 passed to the constructor.
    a.Clear();
    EXPECT_FLOAT_EQ(a.Value(), 1.0f);
}

TEST_F(TexturePaintSupportTest, BrushSizeFollowsTheAttributeFromCreationOn) {
    // The scope sits in a unique_ptr so that the test can end it halfway. Attribute values set
    // before the reset are in place when the component comes to life, and 0.3 * 2 = 0.6 must reach
    // the actor without a Step.
    auto scope = std::make_unique<ConstructionScope>();
    auto& actor = MakeActor({0, 0, 0}, nullptr);
    auto& size = actor.sceneObject().AddComponent<TexturePaintBrushSize>();
    size.size.SetBaseValue(0.3f);
    size.size.SetFactor("double", 2.0f);
    scope.reset();
    EXPECT_FLOAT_EQ(actor.colorDetails.colorSize, 0.6f) << "set when created";
    // The offset joins the base before the factor applies: (0.3 + 0.2) * 2 = 1.0. This change
    // comes after creation, so it needs a frame to reach the actor.
    size.size.SetOffset("bigger", 0.2f);
    Step();
    EXPECT_FLOAT_EQ(actor.colorDetails.colorSize, 1.0f) << "and every frame";
}

TEST_F(TexturePaintSupportTest, RandomizerPicksEveryListedTextureAndNothingElse) {
    auto& actor = MakeActor({0, 0, 0}, nullptr);
    auto& randomizer = actor.sceneObject().AddComponent<TexturePaintBrushRandomizer>();
    std::vector<Texture2D*> textures = {SolidBrush(4), SolidBrush(5), SolidBrush(6)};
    randomizer.actor = &actor;
    // A fixed seed makes the picks repeatable, so the count check below cannot fail by chance from
    // run to run.
    randomizer.SeedRandom(3);
    // The actor is set but the texture list is still empty. A frame in this state must leave the
    // actor's mask texture null.
    Step();
    EXPECT_EQ(actor.colorDetails.colorMaskTexture.Get(), nullptr) << "no textures, no change";
    for (Texture2D* t : textures) randomizer.brushTextures.emplace_back(t);
    std::map<Texture2D*, int> seen;
    // One pick per frame gives about 100 hits per texture over 300 frames. The bound of 60 leaves
    // wide room for uneven draws, while the map size of exactly 3 rules out null or any texture
    // not on the list.
    for (int i = 0; i < 300; ++i) {
        Step();
        ++seen[actor.colorDetails.colorMaskTexture.Get()];
    }
    ASSERT_EQ(seen.size(), 3u);
    for (Texture2D* t : textures) EXPECT_GT(seen[t], 60) << "roughly uniform";
    // Without an actor the randomizer has nothing to write to. The frames must run through, and
    // the texture from the last pick must stay.
    randomizer.actor = nullptr;
    Texture2D* last = actor.colorDetails.colorMaskTexture.Get();
    StepFrames(5);
    EXPECT_EQ(actor.colorDetails.colorMaskTexture.Get(), last);
}

TEST_F(TexturePaintSupportTest, StickyMaskIsWiredToTheListedSurfacesAfterAFifthOfASecond) {
    auto* image = AssetRegistry::Create<Texture2D>(8, 6);
    for (Color32& c : image->Pixels()) c = {255, 255, 255, 255};
    image->Apply();
    // The mask starts at 1 x 1, unlike the 8 x 6 image, so a width of 8 at the end can only come
    // from a resize by the filler.
    auto* mask = AssetRegistry::Create<Texture2D>(1, 1);
    ImageRegionFiller* filler = nullptr;
    {
        // The scope keeps the components from starting until it closes, so the filler already has
        // its processor, colour and target when it does. The controllers below are set up the same
        // way.
        ConstructionScope scope;
        SceneObject& drawing = SceneObject::Create("Drawing");
        auto& processor = drawing.AddComponent<ImageRegionProcessor>();
        processor.SetImage(image);
        filler = &drawing.AddComponent<ImageRegionFiller>();
        filler->processor = &processor;
        filler->filledRegionColor = Color::White();
        filler->targetTexture = mask;
    }
    auto& wired = MakeSurface({}, "Wired");
    auto& other = MakeSurface({}, "Other");
    {
        ConstructionScope scope;
        auto& controller = SceneObject::Create("Sticky").AddComponent<TexturePaintStickyMaskController>();
        controller.texturePaintScripts.emplace_back(&wired);
        controller.filler = filler;
        // This controller lists a surface but has no filler. It must run through its delay without
        // a mask to hand out, leaving the "Other" surface's stickyMask null.
        auto& orphan = SceneObject::Create("NoFiller").AddComponent<TexturePaintStickyMaskController>();
        orphan.texturePaintScripts.emplace_back(&other);
    }
    // 0.15 s falls short of the 0.2 s delay, and the next 0.1 s brings the total to 0.25 s, past
    // it. Checking on both sides shows that the wiring is delayed and not merely done at some
    // point.
    StepSeconds(0.15f, 0.01f);
    EXPECT_EQ(wired.impulseLocationTexMat->GetTexture("stickyMask"), nullptr);
    StepSeconds(0.1f, 0.01f);
    EXPECT_EQ(wired.impulseLocationTexMat->GetTexture("stickyMask"), mask);
    EXPECT_EQ(mask->width(), 8) << "the filler's mask, sized by the filler";
    EXPECT_EQ(other.impulseLocationTexMat->GetTexture("stickyMask"), nullptr);
}

TEST_F(TexturePaintSupportTest, OffsetAndScaleGoToTheMaterialAndTheStickyMask) {
    auto& s = MakeSurface();
    TextureOffsetScaleConfig* config = nullptr;
    {
        // The property name, offset and scale are set before the scope closes. The checks that
        // follow call neither Apply nor Step, so the component has to apply its values on its own
        // when it starts.
        ConstructionScope scope;
        config = &s.sceneObject().AddComponent<TextureOffsetScaleConfig>();
        config->texturePropertyName = "_GrainTex";
        config->textureOffset = {0.25f, 0.5f};
        config->textureScale = {2, 3};
    }
    Material* m = s.GetComponent<MeshRenderer>()->material();
    EXPECT_EQ(m->GetTextureOffset("_GrainTex"), Vector2(0.25f, 0.5f));
    EXPECT_EQ(m->GetTextureScale("_GrainTex"), Vector2(2, 3));
    EXPECT_EQ(s.stickyMaskOffset, Vector2(0.25f, 0.5f));
    EXPECT_EQ(s.stickyMaskScale, Vector2(2, 3));

    // Material and sticky mask are handled separately: an unknown property name leaves the
    // material's offset reading (0, 0), yet the surface's stickyMaskOffset still takes the new
    // (-1, -1).
    config->texturePropertyName = "_NotOnThisShader";
    config->textureOffset = {-1, -1};
    config->Apply();
    EXPECT_EQ(m->GetTextureOffset("_NotOnThisShader"), Vector2(0, 0)) << "a property the material lacks is left alone";
    EXPECT_EQ(s.stickyMaskOffset, Vector2(-1, -1));
}

TEST_F(TexturePaintSupportTest, ProxyShowsTheSurfacePaintingOnItsRenderer) {
    auto& gpu = MakeSurface({}, "Gpu");
    Step();
    // The switch is static and affects surfaces made while it is on. The Step before it lets the
    // first surface set up with render textures, and the Step after makes the second one set up
    // without them. It is turned off again before the previews are built.
    RenderTexture::SetCreateFailsForTesting(true);
    auto& cpu = MakeSurface({}, "Cpu");
    Step();
    RenderTexture::SetCreateFailsForTesting(false);
    for (TexturePaintScript* s : {&gpu, &cpu}) {
        SceneObject& o = SceneObject::Create("Preview");
        o.AddComponent<MeshRenderer>().SetSharedMaterial(
            AssetRegistry::Create<Material>(Shader::Find("Unlit/Texture")));
        auto& proxy = o.AddComponent<TexturePaintProxy>();
        proxy.shaderTextureProperty = "_PaintTex";
        // Applying with no surface assigned must leave the property null. The second call, after
        // texturePaint is set, has to pick up the surface's texture.
        proxy.ApplyTexture();
        EXPECT_EQ(o.GetComponent<MeshRenderer>()->material()->GetTexture("_PaintTex"), nullptr) << "no surface yet";
        proxy.texturePaint = s;
        proxy.ApplyTexture();
        EXPECT_EQ(o.GetComponent<MeshRenderer>()->material()->GetTexture("_PaintTex"), s->PaintTexture());
    }
    // These two lines pin down which texture PaintTexture hands out: the render texture where one
    // could be made, the CPU texture where creation failed. The loop alone would also pass if both
    // surfaces used the same kind.
    EXPECT_EQ(gpu.PaintTexture(), gpu.colorRenderTextureSource.Get());
    EXPECT_EQ(cpu.PaintTexture(), cpu.cpuColorTexture.Get());
}

TEST_F(TexturePaintSupportTest, RotatorTurnsAboutTheObjectsOwnAxes) {
    SceneObject& o = SceneObject::Create("Brush");
    const Quaternion start = EulerDegrees(0, 30, 0);
    o.transform().SetLocalRotation(start);
    auto& rotator = o.AddComponent<TexturePaintActorRotator>();
    rotator.rotationSpeed = 90;
    Step(0.5f);
    // Half a second at 90 degrees per second would be a clear turn, so exact equality shows that
    // the speed alone does nothing until alwaysUpdateRotation is set.
    EXPECT_EQ(o.transform().localRotation(), start) << "off unless asked";
    rotator.alwaysUpdateRotation = true;
    Step(0.25f);
    // 90 degrees per second for 0.25 s is 22.5 degrees on each axis. The turn is multiplied on the
    // right of the start rotation, which makes it act in the object's local axes; on the left it
    // would turn about the parent's.
    const Quaternion expected = start * EulerDegrees(22.5f, 22.5f, 22.5f);
    // q and -q describe the same rotation, so the absolute dot product is compared with 1 instead
    // of comparing components.
    EXPECT_NEAR(std::fabs(glm::dot(o.transform().localRotation(), expected)), 1.0f, 1e-5f);
}

class MoverTest : public PaintTestBase {
protected:
    void SetUp() override {
        MakeSurface();  // the plane the pointer ray meets, 10 x 10 at y = 0
        SceneObject& c = SceneObject::Create("Camera");
        c.SetTag("MainCamera");
        c.transform().SetPosition({0, 10, 0});
        // Turning 90 degrees about x points the camera straight down. With an orthographic view
        // the rays are parallel, so the ray through ScreenOf(p) meets the plane at p itself for
        // points at y = 0.
        c.transform().SetRotation(EulerDegrees(90, 0, 0));
        camera = &c.AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 5;
        brush = &SceneObject::Create("Brush");
        mover = &brush->AddComponent<TexturePainActorMover>();
    }
    // Projects a world point to pointer coordinates and drops the depth, so tests can name the
    // spot they want hit instead of a pixel.
    Vector2 ScreenOf(Vector3 world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    Camera* camera = nullptr;
    SceneObject* brush = nullptr;
    TexturePainActorMover* mover = nullptr;
};

TEST_F(MoverTest, DriftsTowardsThePointerOrFollowsItExactly) {
    InputSystem::InjectMouseMove(ScreenOf({2, 0, -1}));
    brush->transform().SetPosition({0, 0, 4});
    Step(0.25f);
    EXPECT_NEAR(glm::distance(mover->lastHitLocation, Vector3(2, 0, -1)), 0, 1e-3f);
    // In drift mode the brush covers a share of the gap equal to the frame time. From (0, 0, 4)
    // towards (2, 0, -1), a quarter of the way is (0.5, 0, 2.75).
    const Vector3 drifted = Vector3(0, 0, 4) - (Vector3(0, 0, 4) - Vector3(2, 0, -1)) * 0.25f;
    EXPECT_NEAR(glm::distance(brush->transform().position(), drifted), 0, 1e-3f);

    // With alwaysUpdatePos the brush lands on the hit point within one frame, whatever the frame
    // time.
    mover->alwaysUpdatePos = true;
    InputSystem::InjectMouseMove(ScreenOf({-3, 0, 2}));
    Step(0.25f);
    EXPECT_NEAR(glm::distance(brush->transform().position(), Vector3(-3, 0, 2)), 0, 1e-3f);

    // Off the surface the ray meets nothing: the last hit stays.
    InputSystem::InjectMouseMove(ScreenOf({7.5f, 0, 0}));
    // The plane ends at x = 5, so a pointer at 7.5 misses it. lastHitLocation must then keep (-3,
    // 0, 2) and not fall back to zero.
    Step(0.25f);
    EXPECT_NEAR(glm::distance(mover->lastHitLocation, Vector3(-3, 0, 2)), 0, 1e-3f);
}

TEST_F(MoverTest, ClickPaintJumpsOnThePressAndParksOtherwise) {
    mover->clickPaint = true;
    InputSystem::InjectMouseMove(ScreenOf({1, 0, 1}));
    // The pointer is over the surface but no button is down, so click mode parks the brush.
    Step();
    EXPECT_EQ(brush->transform().position(), TexturePainActorMover::ParkedPosition);
    InputSystem::InjectMouseButton(0, true, ScreenOf({1, 0, 1}));
    Step();
    EXPECT_NEAR(glm::distance(brush->transform().position(), Vector3(1, 0, 1)), 0, 1e-3f);
    // No new input is injected, so the button is still down but was not pressed in this frame. The
    // brush returns to its parking spot after a single frame on the surface.
    Step();
    EXPECT_EQ(brush->transform().position(), TexturePainActorMover::ParkedPosition) << "held is not pressed";
    // Setting alwaysUpdatePos as well changes what holding means: with the button still down, the
    // brush goes back to the pointer.
    mover->alwaysUpdatePos = true;
    Step();
    EXPECT_NEAR(glm::distance(brush->transform().position(), Vector3(1, 0, 1)), 0, 1e-3f);
    InputSystem::InjectMouseButton(0, false, ScreenOf({1, 0, 1}));
    Step();
}

}  // namespace
