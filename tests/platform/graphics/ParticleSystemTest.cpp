/*
 * Steps particle systems through simulated frames of fixed length and checks how many particles
 * live, where they are and what they draw. Each test builds its system with Make, changes
 * settings, advances time with Step or StepFrames and then reads counts, state flags or pixels.
 * Expected counts follow from rate, lifetime and frame length, so these three have to be changed
 * together.
 */
#include <gtest/gtest.h>

#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderFixture.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;
using namespace GraphicsTest;

namespace {

class ParticleSystemTest : public RenderTest {
protected:
    // Scene values are set before Awake, as a scene builder does.
    ParticleSystem& Make(float rate, float lifetime, bool playOnAwake = true) {
        // The scope stays open until the return, so the fields below are written while it is
        // active. Moving them after it would be too late for playOnAwake, which has to hold its
        // value when Awake runs.
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create("Particles");
        auto& ps = o.AddComponent<ParticleSystem>();
        ps.emission.rateOverTime = rate;
        ps.main.startLifetime = lifetime;
        ps.main.playOnAwake = playOnAwake;
        return ps;
    }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesDieAtTheirLifetime) {
    // One particle per 0.1 s frame. The lifetime ends between two frames, so float rounding cannot
    // move a death to another frame, and the count settles at 5 although 10 x 0.45 is 4.5.
    ParticleSystem& ps = Make(10, 0.45f);
    EXPECT_TRUE(ps.IsPlaying());
    StepFrames(5, 0.1f);
    EXPECT_EQ(ps.particleCount(), 5);
    StepFrames(15, 0.1f);
    EXPECT_EQ(ps.particleCount(), 5) << "steady state: rate x lifetime";
    for (auto& p : ps.Particles()) EXPECT_GT(p.remainingLifetime, 0);
}

TEST_F(ParticleSystemTest, StopLetsLiveParticlesFinishAndClearRemovesThem) {
    ParticleSystem& ps = Make(20, 1.0f);
    StepFrames(10, 0.05f);
    const int live = ps.particleCount();
    EXPECT_GT(live, 5);
    ps.Stop();
    // A stopped system reports not playing at once, even while its particles live on.
    EXPECT_FALSE(ps.IsPlaying());
    Step(0.05f);
    EXPECT_LE(ps.particleCount(), live) << "no new particles";
    // With the single step above this makes 1.05 s since Stop, just past the lifetime of 1 s.
    StepFrames(20, 0.05f);
    EXPECT_EQ(ps.particleCount(), 0);

    ps.Play();
    StepFrames(10, 0.05f);
    EXPECT_GT(ps.particleCount(), 5);
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.IsPlaying());
}

TEST_F(ParticleSystemTest, EmissionSwitchPausesEmittingOnly) {
    ParticleSystem& ps = Make(10, 10);
    ps.emission.enabled = false;
    StepFrames(10, 0.1f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_FALSE(ps.IsEmitting());
    ps.emission.enabled = true;
    StepFrames(10, 0.1f);
    // Exactly 10, not 20: the second spent with emission off is not made up for later. The
    // lifetime of 10 s keeps deaths out of the count.
    EXPECT_EQ(ps.particleCount(), 10);
}

TEST_F(ParticleSystemTest, NonLoopingSystemPlaysUntilItsLastParticleDies) {
    ParticleSystem& ps = Make(10, 0.35f);
    ps.main.loop = false;
    ps.main.duration = 1.0f;
    StepFrames(10, 0.1f);
    EXPECT_TRUE(ps.IsPlaying());
    // The duration of 1 s has passed, so emission is over, but IsPlaying stays true for as long as
    // particles remain, unlike after Stop.
    EXPECT_FALSE(ps.IsEmitting());
    const int live = ps.particleCount();
    EXPECT_GT(live, 0);
    StepFrames(2, 0.1f);
    EXPECT_TRUE(ps.IsPlaying()) << "particles are still alive";
    EXPECT_LT(ps.particleCount(), live);
    // Half a second after emission ended, beyond the lifetime of 0.35 s, so even the last particle
    // is gone.
    StepFrames(3, 0.1f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(ParticleSystemTest, PlayOnAwakeOffWaitsForPlay) {
    ParticleSystem& ps = Make(10, 1, false);
    StepFrames(5, 0.1f);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.particleCount(), 0);
    ps.Emit(50);
    EXPECT_EQ(ps.particleCount(), 50) << "Emit works while stopped";
    // The limit cuts a burst short instead of refusing it: 50 are alive, so only 10 of the next 50
    // fit.
    ps.main.maxParticles = 60;
    ps.Emit(50);
    EXPECT_EQ(ps.particleCount(), 60);
}

// Particles start with the start values, fly along the forward axis and fall
// with gravity in world space even when the system is turned.
TEST_F(ParticleSystemTest, ParticlesFlyForwardAndFall) {
    ParticleSystem& ps = Make(0, 10, false);
    ps.main.startColor = Color::Red();
    ps.main.startSize = 0.25f;
    ps.main.startSpeed = 2;
    // No spread, so the single particle follows the forward axis exactly.
    ps.shape.angle = 0;
    ps.main.gravityModifier = 1;
    ps.transform().SetLocalRotation(EulerDegrees(0, 90, 0));  // forward = +X
    ps.Emit(1);
    ASSERT_EQ(ps.particleCount(), 1);
    EXPECT_EQ(ps.Particles()[0].color, Color::Red());
    EXPECT_EQ(ps.Particles()[0].size, 0.25f);
    StepFrames(100, 0.01f);
    const Vector3 world = ps.transform().TransformPoint(ps.Particles()[0].position);
    EXPECT_NEAR(world.x, 2, 1e-3);
    // Half of 9.81 over one second is 4.905. Adding gravity in 100 steps differs from that by
    // about 0.049, hence the wider tolerance than for x and z.
    EXPECT_NEAR(world.y, -4.905f, 0.06f);
    EXPECT_NEAR(world.z, 0, 1e-3);
}

TEST_F(ParticleSystemTest, RendererDrawsParticlesAsSoftSpots) {
    RenderTexture* rt = Target(100, 100);
    MakeCamera(rt, true);
    ParticleSystem& ps = Make(0, 10, false);
    ps.main.startColor = Color::Red();
    ps.main.startSpeed = 0;
    ps.main.startSize = 2;  // 20 pixels on this camera
    // At 10 pixels per unit, x = 2 lies 20 pixels right of the middle, at column 70. The radius is
    // 10 pixels, so column 78 is near the rim and column 85 outside.
    ps.transform().SetPosition({2, 0, 0});
    ps.Emit(1);
    Step();
    const Color32 centre = Px(rt, 70, 50);
    EXPECT_GT(centre.r, 240);
    EXPECT_EQ(centre.g, 0);
    const Color32 rim = Px(rt, 78, 50);
    EXPECT_GT(rim.r, 0);
    EXPECT_LT(rim.r, centre.r) << "soft towards the rim";
    EXPECT_EQ(Px(rt, 85, 50), Black);
    EXPECT_EQ(Renderer::Stats().particles, 1);

    // With a material: its texture and colour, and its blend mode.
    auto* tex = AssetRegistry::Create<Texture2D>(1, 1);
    tex->SetPixel32(0, 0, White);
    tex->Apply();
    Material* add = MakeMaterial("Particles/Additive", tex, Color(0, 0, 1, 1));
    ps.material = add;
    // The red particle would live for 10 s and be drawn too. The new start colour applies to
    // particles emitted after it is set.
    ps.Clear();
    ps.main.startColor = Color(1, 1, 1, 0.25f);
    ps.Emit(2);  // two particles in one place: additive adds a quarter twice
    Step();
    EXPECT_EQ(Px(rt, 70, 50).r, 0);
    // A quarter of 255 is about 64, added twice. The blue material colour takes red out of the
    // white particles.
    EXPECT_NEAR(Px(rt, 70, 50).b, 128, 2);
}

}  // namespace
