// The drawing screen's moving pieces on the real scene: the grains falling
// from the pen, the film lifting off a peeled region, the wipe of the loose
// sand and the glitter clock (which must let an untouched screen go idle).
#include <gtest/gtest.h>

#include <set>

#include "PaintTestSupport.h"
#include "foundation/tweens/UITweener.h"
#include "painting/DrawingGlitterAnimator.h"
#include "painting/PeeledRegionAnimator.h"
#include "painting/SandGlitterOverlay.h"
#include "painting/SandPourParticles.h"
#include "painting/TexturePaintScript.h"
#include "platform/core/Assets.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Shader.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/DrawingWheel.h"

using namespace Platform;
using Tivolanti::Scenes::DrawingRootController;
using Category = SandPenController::ColorCategory;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace {

// ---- the glitter clock, on its own ---------------------------------------------------

class GlitterClockTest : public TestSupport::EngineTest {
protected:
    GlitterClockTest() {
        material = AssetRegistry::Create<Material>(Shader::Find("Unlit/Color"));
        SceneObject& o = SceneObject::Create("Sand");
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetSharedMaterial(material);
        glitter = &o.AddComponent<DrawingGlitterAnimator>();
        glitter->renderers.emplace_back(&r);
        glitter->accelerationDamping = 1;  // every reading taken whole: the angle is the turn of the frame
        glitter->timeScaleAngularFactor = 30;
        glitter->maxTimeScaleFactor = 4;
        InputSystem::InjectAcceleration({0, 0, -1});
        Step();  // Start: the clock begins at 0
    }
    // Turns the device by `degrees` about x during one frame of `dt`.
    float ClockStepTurning(float degrees, float dt) {
        const float a = (turned += degrees) * Mathf::Deg2Rad;
        InputSystem::InjectAcceleration({0, std::sin(a), -std::cos(a)});
        const float before = glitter->TimeScaleFactor();
        Step(dt);
        return glitter->TimeScaleFactor() - before;
    }
    float turned = 0;
    Material* material = nullptr;
    DrawingGlitterAnimator* glitter = nullptr;
};

TEST_F(GlitterClockTest, StillRunsAtRealTimeTurningSpeedsUpToTheLargestFactor) {
    struct Case {
        const char* what;
        float degrees, dt, expected;  // expected clock step
    };
    const Case cases[] = {
        {"lying still: exactly the frame time", 0, 1 / 60.0f, 1 / 60.0f},
        {"a long still frame", 0, 0.25f, 0.25f},
        {"a slow turn (below one unit) still runs at real time", 0.2f, 1 / 60.0f, 1 / 60.0f},
        // 1.5 degrees in 1/60 s = 90 degrees a second = 3 units of 30.
        {"a turn of three units", 1.5f, 1 / 60.0f, 3 / 60.0f},
        {"a fast turn is held at the largest factor", 20, 1 / 60.0f, 4 / 60.0f},
    };
    for (const Case& c : cases) {
        const float step = ClockStepTurning(c.degrees, c.dt);
        EXPECT_NEAR(step, c.expected, 2e-4f) << c.what;
        EXPECT_FLOAT_EQ(material->GetFloat(DrawingGlitterAnimator::TimeScaleProperty), glitter->TimeScaleFactor())
            << c.what;
    }
}

TEST_F(GlitterClockTest, SmoothingTakesOnlyTheDampedShareOfANewReading) {
    glitter->accelerationDamping = 0.25f;
    InputSystem::InjectAcceleration({0, 1, 0});  // a quarter turn at once
    Step(1 / 60.0f);
    const Vector3 p = glitter->PreviousFrameAcceleration();
    EXPECT_NEAR(p.y, 0.25f, 1e-6f);
    EXPECT_NEAR(p.z, -0.75f, 1e-6f);
    // Out-of-range damping is clamped: 3 behaves as 1.
    glitter->accelerationDamping = 3;
    Step(1 / 60.0f);
    EXPECT_NEAR(glitter->PreviousFrameAcceleration().y, 1.0f, 1e-6f);
}

TEST_F(GlitterClockTest, RestingHoldsTheMaterialsUntilSomethingHappens) {
    glitter->restAfterSeconds = 0.5f;
    StepSeconds(0.6f);
    ASSERT_TRUE(glitter->Resting());
    const float held = material->GetFloat(DrawingGlitterAnimator::TimeScaleProperty);
    const uint64_t version = material->Version();
    StepSeconds(0.5f);
    EXPECT_EQ(material->Version(), version) << "a resting glitter changes nothing";
    EXPECT_FLOAT_EQ(material->GetFloat(DrawingGlitterAnimator::TimeScaleProperty), held);
    EXPECT_GT(glitter->TimeScaleFactor(), held) << "the clock itself keeps running";
    // A press wakes it; so does turning the device.
    InputSystem::InjectMouseButton(0, true, {10, 10});
    Step();
    EXPECT_FALSE(glitter->Resting());
    EXPECT_FLOAT_EQ(material->GetFloat(DrawingGlitterAnimator::TimeScaleProperty), glitter->TimeScaleFactor());
    InputSystem::InjectMouseButton(0, false, {10, 10});
    StepSeconds(0.6f);
    ASSERT_TRUE(glitter->Resting());
    ClockStepTurning(10, 1 / 60.0f);
    EXPECT_FALSE(glitter->Resting());
}

// ---- on the drawing screen -----------------------------------------------------------

class DrawingEffectsTest : public TestSupport::EngineTest {
protected:
    DrawingEffectsTest() {
        UseRealContent();
        Renderer::Install(engine());
        PlayerPrefs::SetInt(Tivolanti::Scenes::DrawingHintAnimator::ShownPrefsKey, 1);  // no hint over the pictures
        input = std::make_unique<ScriptedInput>(engine());
        Tivolanti::Scenes::RegisterDrawingScene();
        for (const char* name : {"MainMenu", "DrawingSelection", "SharingHub"})
            SceneManager::RegisterScene(name, [](Scene&) {});
        Renderer::SetScreenSize(1280, 800);
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
        Step();
        root = SceneObject::FindObjectOfType<DrawingRootController>();
        surface = root->texturePaint.Get();
        dirty = root->dirtyTexturePaint.Get();
        processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        peeled = SceneObject::Find("PeeledRegions")->GetComponent<ImageRegionFiller>();
        grains = root->sandParticles.Get();
        // The wheels' own idle turn (45 s) would keep these screens moving; the pictures compared here are the
        // drawing's.
        for (auto* wheel : SceneObject::FindObjectsOfType<Tivolanti::Scenes::DrawingWheel>())
            wheel->autoRotationDelay = 1e6f;
        // Restored after 0.1 s; the wheels fan out after 1 s.
        StepSeconds(1.5f);
    }
    Vector2 ScreenOf(Vector2 uv) const {
        const Vector3 s = Camera::main()->WorldToScreenPoint(root->WorldOfTextureCoordinate(uv));
        return {s.x, s.y};
    }
    Vector2 ScreenOfObject(const std::string& name) const {
        SceneObject* o = SceneObject::Find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return {-1, -1};
        const Vector3 s = Camera::main()->WorldToScreenPoint(o->transform().position());
        return {s.x, s.y};
    }
    void Press(const std::string& name) { input->Tap(ScreenOfObject(name)); }
    // A point deep inside a large region that does not touch the edge.
    Vector2 InnerPoint() const {
        const auto labels = processor->PixelRegions();
        const int w = processor->Image()->width(), h = processor->Image()->height();
        for (int y = 40; y < h - 40; y += 17)
            for (int x = 40; x < w - 40; x += 17) {
                const int r = labels[size_t(y * w + x)];
                if (r == 0 || processor->RegionSizes()[size_t(r)] < 4000) continue;
                bool inside = true;
                for (int d = -12; d <= 12 && inside; d += 4)
                    inside = labels[size_t((y + d) * w + x)] == r && labels[size_t(y * w + x + d)] == r;
                if (inside) return {(x + 0.5f) / float(w), (y + 0.5f) / float(h)};
            }
        return {0.5f, 0.5f};
    }
    std::vector<Color32> Screen() const {
        const auto& p = Renderer::ScreenTarget().Pixels();
        return {p.begin(), p.end()};
    }
    // Lets every fade, grain and glitter come to rest.
    void Settle(float seconds = 4.0f) { StepSeconds(seconds); }
    std::vector<Tweens::UITweener*> WipeTweens() const {
        return root->dirtySandTransform->sceneObject().GetComponentsInChildren<Tweens::UITweener>(true);
    }

    std::unique_ptr<ScriptedInput> input;
    Ref<DrawingRootController> root;
    TexturePaintScript* surface = nullptr;
    TexturePaintScript* dirty = nullptr;
    ImageRegionProcessor* processor = nullptr;
    ImageRegionFiller* peeled = nullptr;
    SandPourParticles* grains = nullptr;
};

TEST_F(DrawingEffectsTest, GrainsFallInThePenColourExactlyWhileAStrokeLasts) {
    ASSERT_NE(grains, nullptr);
    ParticleSystem* system = grains->Particles();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->particleCount(), 0) << "nothing falls before pouring";
    const Vector2 a = ScreenOf({0.3f, 0.5f}), b = ScreenOf({0.7f, 0.5f});
    for (Category pen : {Category::Red, Category::Blue}) {
        Press(SandPenController::ColorCategoryName(pen));
        const Color colour = root->CurrentSandPen()->GetColor();
        input->Press(a);
        for (int i = 1; i <= 20; ++i) input->MoveTo(a + (b - a) * (float(i) / 20.0f));
        EXPECT_TRUE(grains->IsPouring());
        EXPECT_TRUE(system->IsEmitting());
        ASSERT_GT(system->particleCount(), 10);
        for (const auto& p : system->Particles()) EXPECT_EQ(p.color, colour);
        // The grains fall around the pen: near the pointer on screen, above the drawing.
        const Vector3 at = Camera::main()->WorldToScreenPoint(system->Particles().back().position);
        EXPECT_LT(std::hypot(at.x - b.x, at.y - b.y), 80.0f);
        input->Release(b);
        EXPECT_FALSE(grains->IsPouring());
        EXPECT_FALSE(system->IsEmitting());
        StepSeconds(0.5f);
        EXPECT_EQ(system->particleCount(), 0) << "the last grains landed";
    }
    // The peeler pours nothing and drops nothing.
    Press("None");
    input->Drag({a, b}, 10);
    EXPECT_EQ(system->particleCount(), 0);
}

TEST_F(DrawingEffectsTest, APeelLiftsTheFilmAndEndsWithTheSameMaskAndPictureAsAnInstantPeel) {
    const Vector2 point = ScreenOf(InnerPoint());
    auto* animator = SceneObject::FindObjectOfType<PeeledRegionAnimator>();
    ASSERT_NE(animator, nullptr);
    Settle(1.0f);
    const std::vector<Color32> before = Screen();
    input->Tap(point);
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_TRUE(animator->piece->ActiveSelf());
    const std::vector<Color32> mask = peeled->TargetTexture()->GetPixels32();
    StepFrames(12);
    const std::vector<Color32> lifting = Screen();
    Settle(1.0f);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FALSE(animator->piece->ActiveSelf()) << "the piece hides once it has faded";
    EXPECT_EQ(peeled->TargetTexture()->GetPixels32(), mask) << "the animation never touches the mask";
    const std::vector<Color32> animated = Screen();
    EXPECT_NE(animated, before);
    EXPECT_NE(lifting, animated) << "the lifting film shows while it plays";

    // The same peel without the animation.
    Press("Undo");
    Settle(1.0f);
    animator->SetEnabled(false);
    input->Tap(point);
    EXPECT_FALSE(animator->piece->ActiveSelf());
    Settle(1.0f);
    EXPECT_EQ(peeled->TargetTexture()->GetPixels32(), mask);
    EXPECT_EQ(Screen(), animated);
}

TEST_F(DrawingEffectsTest, UndoSweepsTheLooseSandAwayAndEndsClean) {
    const Vector3 rest = root->dirtySandTransform->localPosition();
    MeshRenderer* display = root->dirtySandTransform->sceneObject().GetComponent<MeshRenderer>();
    const float alpha = display->sharedMaterial()->color().a;
    Press("Red");
    // Over the film nothing sticks: all of it is loose sand.
    input->Drag({ScreenOf({0.2f, 0.2f}), ScreenOf({0.8f, 0.25f})}, 20);
    const int loose = PaintTest::CountPainted(*dirty);
    ASSERT_GT(loose, 500);
    ASSERT_TRUE(root->ThereIsSand());
    Press("Undo");
    EXPECT_TRUE(root->WipingDirtySand());
    EXPECT_FALSE(root->ThereIsSand());
    StepFrames(10);
    EXPECT_GT(PaintTest::CountPainted(*dirty), 0) << "the sand is swept, not dropped at once";
    EXPECT_LT(display->sharedMaterial()->color().a, alpha);
    EXPECT_GT(root->dirtySandTransform->localPosition().x, rest.x);
    const float factor = WipeTweens().front()->tweenFactor();
    root->Undo();  // nothing loose left to wipe: the sweep goes on
    EXPECT_GE(WipeTweens().front()->tweenFactor(), factor);
    StepSeconds(1.0f);
    EXPECT_FALSE(root->WipingDirtySand());
    EXPECT_EQ(PaintTest::CountPainted(*dirty), 0);
    EXPECT_EQ(root->dirtySandTransform->localPosition(), rest);
    EXPECT_FLOAT_EQ(display->sharedMaterial()->color().a, alpha);
    for (auto* t : WipeTweens()) EXPECT_FALSE(t->Enabled());
}

TEST_F(DrawingEffectsTest, ThePeelerWipesAndAStrokeDuringTheSweepKeepsItsSand) {
    Press("Red");
    input->Drag({ScreenOf({0.2f, 0.2f}), ScreenOf({0.4f, 0.2f})}, 10);
    ASSERT_GT(PaintTest::CountPainted(*dirty), 0);
    Press("None");
    EXPECT_TRUE(root->WipingDirtySand());
    StepSeconds(1.0f);
    EXPECT_EQ(PaintTest::CountPainted(*dirty), 0);

    Press("Red");
    input->Drag({ScreenOf({0.2f, 0.2f}), ScreenOf({0.4f, 0.2f})}, 10);
    const Vector2 first = PaintTest::PaintedCentroid(*dirty);
    Press("Undo");
    ASSERT_TRUE(root->WipingDirtySand());
    StepFrames(5);
    // A new stroke finishes the sweep at once and pours on a clean, resting layer.
    input->Drag({ScreenOf({0.6f, 0.7f}), ScreenOf({0.8f, 0.7f})}, 10);
    EXPECT_FALSE(root->WipingDirtySand());
    StepSeconds(1.0f);
    const Vector2 second = PaintTest::PaintedCentroid(*dirty);
    ASSERT_GT(second.x, 0) << "the new loose sand stays";
    // With the old sand still there the middle of all sand would lie half-way between the strokes.
    EXPECT_GT(std::hypot(second.x - first.x, second.y - first.y), 0.3f * float(dirty->resolution))
        << "only the new stroke is left";
}

TEST_F(DrawingEffectsTest, AnUntouchedScreenGoesIdleAfterPouringAndPeeling) {
    auto* glitter = SceneObject::FindObjectOfType<DrawingGlitterAnimator>();
    ASSERT_NE(glitter, nullptr);
    ASSERT_FALSE(glitter->Renderers().empty());
    // The largest glitter clock any of the glitter's tiles shows.
    auto shown = [&] {
        float t = 0;
        for (auto& r : glitter->Renderers())
            t = std::max(t, r->sharedMaterial()->GetFloat(DrawingGlitterAnimator::TimeScaleProperty));
        return t;
    };
    auto* overlay = SceneObject::FindObjectOfType<SandGlitterOverlay>();
    ASSERT_NE(overlay, nullptr);
    auto tilesWithSand = [&] {
        int n = 0;
        for (size_t i = 0; i < overlay->Tiles().size(); ++i) {
            n += overlay->TileHasSand(i);
            EXPECT_EQ(overlay->Tiles()[i]->Enabled(), overlay->TileHasSand(i)) << "only tiles with sand are drawn";
        }
        return n;
    };
    EXPECT_EQ(tilesWithSand(), 0) << "no sand, no glitter";
    Press(SandPenController::ColorCategoryName(Category::None));
    input->Tap(ScreenOf(InnerPoint()));
    Press("Red");
    const Vector2 p = ScreenOf(InnerPoint());
    input->Press(p);
    // While the finger is down the glitter moves with its clock.
    const float t0 = shown();
    input->MoveTo(p + Vector2(20, 0));
    input->MoveTo(p + Vector2(40, 0));
    EXPECT_GT(shown(), t0);
    input->Release(p + Vector2(40, 0));
    ASSERT_GT(PaintTest::CountPainted(*surface), 0);
    const int withSand = tilesWithSand();
    EXPECT_GT(withSand, 0);
    EXPECT_LT(withSand, int(overlay->Tiles().size())) << "a short stroke reaches a few tiles";
    Settle();
    // Settled: nothing is drawn again, frame after frame.
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_FALSE(Renderer::ScreenChanged()) << "frame " << i;
        EXPECT_TRUE(Renderer::ScreenDamage().empty()) << "frame " << i;
    }
    // A touch wakes the glitter again: within a round of the tiles the sand's glitter moves.
    input->Press(ScreenOf({1.02f, 0.5f}));  // beside the drawing
    bool moved = false;
    for (int i = 0; i < 10 && !moved; ++i) {
        Step();
        moved = Renderer::ScreenChanged();
    }
    EXPECT_TRUE(moved);
    // The glitter moves a few tiles a frame: the poured sand sparkles
    // differently a second later, and no frame redraws more than a small part of the screen.
    const std::vector<Color32> now = Screen();
    int64_t most = 0;
    for (int i = 0; i < 60; ++i) {
        Step();
        most = std::max(most, Renderer::Stats().damagePixels);
    }
    EXPECT_NE(Screen(), now);
    EXPECT_GT(most, 0);
    EXPECT_LT(most, 1280 * 800 / 8);
    input->Release();
    // Undo restores the surface whole: the stroke's tiles have no sand again.
    Press("Undo");
    StepFrames(2);
    ASSERT_EQ(PaintTest::CountPainted(*surface), 0);
    EXPECT_EQ(tilesWithSand(), 0);
}

}  // namespace
