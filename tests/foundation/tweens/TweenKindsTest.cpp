/*
 * Samples tweens at a chosen factor and checks what they write to their target. Sample is called
 * directly, so playing, frame stepping and timing take no part, and with the default linear method
 * the expected value is from + (to - from) * factor. Kinds that write a vector share one table of
 * cases. The others have their own tests, because they also choose between targets, switch a
 * component on and off, or read their ends from other objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenAnchoredPosition.h"
#include "foundation/tweens/TweenAnchoredSize.h"
#include "foundation/tweens/TweenColor.h"
#include "foundation/tweens/TweenHue.h"
#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/TweenRotation.h"
#include "foundation/tweens/TweenScale.h"
#include "foundation/tweens/TweenSizeDelta.h"
#include "foundation/tweens/TweenTransform.h"
#include "foundation/tweens/TweenVolume.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

using namespace Mervanta::Utilities::Deprecated::Tweens;
using Platform::SceneObject;
using Platform::Vector2;
using Platform::Vector3;

namespace {

class TweenKindsTest : public TestSupport::EngineTest {
protected:
    // A UI object under a 400 x 200 parent, so that anchors mean something.
    SceneObject& UIObject() {
        // A new parent and child on every call, so that one case cannot leave state behind for the
        // next.
        auto& parent = SceneObject::CreateUI("Parent");
        parent.rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {400, 200});
        return SceneObject::CreateUI("Child", &parent);
    }
};

// Compares with an absolute tolerance, because interpolation and rotation leave small rounding
// errors in floats.
void ExpectVec(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TweenKindsTest, VectorKindsInterpolateTheirPropertyLinearly) {
    // Two-dimensional properties are returned with z = 0, so that one expected type and one
    // comparison serve all the rows.
    struct Case {
        const char* name;
        std::function<Vector3(SceneObject&)> run;  // samples at 0.25, returns the property
        Vector3 expected;
    } cases[] = {
        {"local position",
         [](SceneObject& o) {
             auto& t = o.AddComponent<TweenPosition>();
             t.from = {0, 0, 0};
             t.to = {100, -40, 8};
             t.Sample(0.25f, false);
             return o.transform().localPosition();
         },
         {25, -10, 2}},
        {"world position",
         [](SceneObject& o) {
             // The scaled parent makes local and world positions differ. Writing (25, 10) as a
             // local position would put the child twice as far from its parent, so the row fails
             // if worldSpace is ignored.
             o.Parent()->transform().SetLocalScale({2, 2, 2});
             auto& t = o.AddComponent<TweenPosition>();
             t.worldSpace = true;
             t.from = {0, 0, 0};
             t.to = {100, 40, 0};
             t.Sample(0.25f, false);
             return o.transform().position();
         },
         {25, 10, 0}},
        {"anchored position",
         [](SceneObject& o) {
             auto& t = o.AddComponent<TweenAnchoredPosition>();
             // A quarter of the way from -100 to 100 is -100 + 0.25 * 200 = -50, which shows that
             // from is added and not just to scaled.
             t.from = {-100, 0};
             t.to = {100, 80};
             t.Sample(0.25f, false);
             return Vector3(o.rectTransform()->anchoredPosition(), 0);
         },
         {-50, 20, 0}},
        {"size delta",
         [](SceneObject& o) {
             auto& t = o.AddComponent<TweenSizeDelta>();
             t.from = {0, 0};
             t.to = {40, 400};
             t.Sample(0.25f, false);
             return Vector3(o.rectTransform()->sizeDelta(), 0);
         },
         {10, 100, 0}},
        {"scale",
         [](SceneObject& o) {
             auto& t = o.AddComponent<TweenScale>();
             // x gives 1 + 0.25 * 2 = 1.5 and y gives 1 + 0.25 * 4 = 2; z has equal ends and must
             // stay at 1.
             t.from = {1, 1, 1};
             t.to = {3, 5, 1};
             t.Sample(0.25f, false);
             return o.transform().localScale();
         },
         {1.5f, 2, 1}},
    };
    for (auto& c : cases) {
        // A failure inside ExpectVec is reported at the helper's own lines, so the trace is what
        // names the row.
        SCOPED_TRACE(c.name);
        ExpectVec(c.run(UIObject()), c.expected);
    }
}

TEST_F(TweenKindsTest, AnchoredSizeKeepsTheAnchors) {
    auto& o = UIObject();
    auto* rt = o.rectTransform();
    rt->SetAnchors({0.25f, 0}, {0.75f, 1});  // 200 wide from the anchors
    rt->SetSizeDelta({0, 0});
    auto& t = o.AddComponent<TweenAnchoredSize>();
    // Half way is 250. The anchors alone give 200 and must not move, so the other 50 has to come
    // from the size delta.
    t.from = 200;
    t.to = 300;
    t.Sample(0.5f, false);
    EXPECT_NEAR(rt->rect().width, 250, 1e-4f);
    EXPECT_EQ(rt->anchorMin(), Vector2(0.25f, 0));
    EXPECT_EQ(rt->anchorMax(), Vector2(0.75f, 1));
    // Vertically the anchors span the parent's full height of 200, so a height of 100 needs a
    // negative size delta of -100.
    t.axis = TweenAnchoredSize::Axis::Vertical;
    t.from = 100;
    t.to = 100;
    t.Sample(0.5f, false);
    EXPECT_NEAR(rt->rect().height, 100, 1e-4f);
    t.SetEndToCurrentValue();
    EXPECT_NEAR(t.to, 100, 1e-4f);
}

TEST_F(TweenKindsTest, RotationLerpsAnglesOrSlerpsRotations) {
    auto& o = SceneObject::Create("Wheel");
    auto& t = o.AddComponent<TweenRotation>();
    // The angles go past a full turn on purpose: 540 degrees is one and a half turns, which only
    // angle-by-angle interpolation can keep.
    t.from = {0, 0, 0};
    t.to = {0, 0, 540};
    // Angle by angle: half way is 270 degrees.
    t.Sample(0.5f, false);
    Vector3 right = o.transform().TransformDirection({1, 0, 0});
    // At 270 degrees about z the x axis becomes (cos 270, sin 270) = (0, -1).
    ExpectVec(right, {0, -1, 0});
    // Shortest turn between the two rotations (540 = 180): half way is 90 either way.
    t.quaternionLerp = true;
    t.Sample(0.5f, false);
    right = o.transform().TransformDirection({1, 0, 0});
    // Only the size of y is checked, since a half turn is equally short both ways and right may
    // end up pointing along +y or -y.
    EXPECT_NEAR(std::fabs(right.y), 1.0f, 1e-4f);
    EXPECT_NEAR(right.x, 0.0f, 1e-4f);
}

TEST_F(TweenKindsTest, AlphaWritesTheFirstTargetInOrder) {
    // Image before canvas group.
    {
        // Every block builds its own object, so a target from an earlier block cannot be picked by
        // mistake.
        auto& o = SceneObject::CreateUI("Both");
        auto& image = o.AddComponent<Platform::UI::Image>();
        auto& group = o.AddComponent<Platform::UI::CanvasGroup>();
        auto& t = o.AddComponent<TweenAlpha>();
        t.from = 1;
        t.to = 0;
        t.Sample(0.25f, false);
        EXPECT_NEAR(image.color.a, 0.75f, 1e-5f);
        // The group has to keep its initial 1: only the first target found is written, not all of
        // them.
        EXPECT_EQ(group.alpha, 1.0f);
    }
    // Text when there is no image.
    {
        auto& o = SceneObject::CreateUI("Label");
        auto& text = o.AddComponent<Platform::UI::Text>();
        auto& t = o.AddComponent<TweenAlpha>();
        t.from = 0;
        t.to = 1;
        t.Sample(0.5f, false);
        EXPECT_NEAR(text.color.a, 0.5f, 1e-5f);
    }
    // A canvas group alone.
    {
        auto& o = SceneObject::CreateUI("Group");
        auto& group = o.AddComponent<Platform::UI::CanvasGroup>();
        auto& t = o.AddComponent<TweenAlpha>();
        t.from = 0;
        t.to = 1;
        t.Sample(0.5f, true);
        EXPECT_NEAR(group.alpha, 0.5f, 1e-5f);
    }
    // The renderer's material.
    {
        auto& o = SceneObject::Create("Mesh");
        auto& renderer = o.AddComponent<Platform::MeshRenderer>();
        renderer.SetSharedMaterial(Platform::AssetRegistry::Create<Platform::Material>(nullptr));
        auto& t = o.AddComponent<TweenAlpha>();
        t.from = 1;
        t.to = 0;
        t.Sample(1.0f, true);
        // Read back through the renderer's material(), not through the shared material assigned
        // above, because the tween's result is expected there.
        EXPECT_NEAR(renderer.material()->color().a, 0.0f, 1e-5f);
    }
}

TEST_F(TweenKindsTest, ColorAndHue) {
    auto& o = SceneObject::CreateUI("Swatch");
    auto& image = o.AddComponent<Platform::UI::Image>();
    auto& c = o.AddComponent<TweenColor>();
    // Alpha is interpolated along with the colour channels: 1 to 0 at a quarter gives 0.75, the
    // same as red.
    c.from = Platform::Color(1, 0, 0, 1);
    c.to = Platform::Color(0, 0, 1, 0);
    c.Sample(0.25f, false);
    EXPECT_NEAR(image.color.r, 0.75f, 1e-5f);
    EXPECT_NEAR(image.color.b, 0.25f, 1e-5f);
    EXPECT_NEAR(image.color.a, 0.75f, 1e-5f);

    auto& m = SceneObject::Create("Mesh");
    auto& renderer = m.AddComponent<Platform::MeshRenderer>();
    renderer.SetSharedMaterial(Platform::AssetRegistry::Create<Platform::Material>(nullptr));
    auto& h = m.AddComponent<TweenHue>();
    h.from = 0.2f;
    h.to = 0.6f;
    h.Sample(0.5f, false);
    // The hue is a float property of the material, not a colour channel: 0.2 + 0.5 * 0.4 = 0.4.
    EXPECT_NEAR(renderer.material()->GetFloat("_Hue"), 0.4f, 1e-5f);
}

TEST_F(TweenKindsTest, VolumeEnablesTheSourceAboveTheThreshold) {
    auto& o = SceneObject::Create("Music");
    auto& source = o.AddComponent<Platform::AudioSource>();
    auto& t = o.AddComponent<TweenVolume>();
    t.from = 1;
    t.to = 0;
    t.Sample(0.5f, false);
    EXPECT_NEAR(source.volume(), 0.5f, 1e-5f);
    EXPECT_TRUE(source.Enabled());
    t.Sample(0.995f, false);  // 0.005: below 0.01
    EXPECT_FALSE(source.Enabled());
    // Factor 0 brings the volume back to 1. The tween must still reach the source it has just
    // disabled, or a fade-out could not be followed by a fade-in.
    t.Sample(0.0f, false);
    EXPECT_TRUE(source.Enabled());
}

TEST_F(TweenKindsTest, TransformMovesBetweenTwoPoses) {
    auto& a = SceneObject::Create("A");
    auto& b = SceneObject::Create("B");
    a.transform().SetPosition({0, 0, 0});
    b.transform().SetPosition({10, 20, 0});
    // A keeps its initial scale of 1, so half way to 3 is 2: the scale follows the two poses as
    // well as the position.
    b.transform().SetLocalScale({3, 3, 3});
    auto& o = SceneObject::Create("Mover");
    auto& t = o.AddComponent<TweenTransform>();
    // The tween is given the addresses of these transforms, so both objects have to exist while it
    // is sampled.
    t.from = &a.transform();
    t.to = &b.transform();
    t.Sample(0.5f, false);
    ExpectVec(o.transform().position(), {5, 10, 0});
    ExpectVec(o.transform().localScale(), {2, 2, 2});
}

TEST_F(TweenKindsTest, StartAndEndCanBeTakenFromThePresentValue) {
    auto& o = SceneObject::Create("O");
    o.transform().SetLocalScale({2, 2, 2});
    auto& t = o.AddComponent<TweenScale>();
    t.SetStartToCurrentValue();
    // The scale changes between the two captures, so start is 2 and end is 4. The result of 3
    // differs from both, which shows that each end was stored at its own call.
    o.transform().SetLocalScale({4, 4, 4});
    t.SetEndToCurrentValue();
    t.Sample(0.5f, false);
    ExpectVec(o.transform().localScale(), {3, 3, 3});
}

TEST_F(TweenKindsTest, KindsWithoutTheirTargetDoNothing) {
    // Made with Create, not CreateUI, and given no image, text, group, renderer or audio source,
    // so the three tweens find nothing to write to.
    auto& o = SceneObject::Create("Bare");
    auto& alpha = o.AddComponent<TweenAlpha>();
    auto& volume = o.AddComponent<TweenVolume>();
    auto& size = o.AddComponent<TweenSizeDelta>();
    alpha.Sample(0.5f, false);
    volume.Sample(0.5f, false);
    size.Sample(0.5f, false);
    // Without a target the value reads as 0. For the size tween it is enough that Sample returns.
    EXPECT_EQ(alpha.value(), 0.0f);
    EXPECT_EQ(volume.value(), 0.0f);
}

}  // namespace
