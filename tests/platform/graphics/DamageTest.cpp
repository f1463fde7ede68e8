// Damage tracking: what changed is found, only that is drawn, and the pixels
// are those of a whole redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/graphics/Damage.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderFixture.h"

using namespace Platform;
using namespace GraphicsTest;

namespace {

int64_t Area(const RectInt& r) { return int64_t(r.width) * r.height; }

TEST(TextureChangeTest, RemembersTheRectanglesWrittenSinceAVersion) {
    Texture2D t(100, 50);
    const uint64_t start = t.Version();
    EXPECT_TRUE(t.ChangedSince(start).Empty());
    t.Apply({10, 10, 5, 5});
    const uint64_t one = t.Version();
    t.Apply({40, 20, 10, 4});
    EXPECT_EQ(t.ChangedSince(start), (RectInt{10, 10, 40, 14}));
    EXPECT_EQ(t.ChangedSince(one), (RectInt{40, 20, 10, 4}));
    EXPECT_TRUE(t.ChangedSince(t.Version()).Empty());
    // Rectangles past the edges are cut to the texture.
    const uint64_t two = t.Version();
    t.Apply({90, 45, 30, 30});
    EXPECT_EQ(t.ChangedSince(two), (RectInt{90, 45, 10, 5}));
    // A write without a rectangle, or more writes than are remembered, is all of it.
    const uint64_t three = t.Version();
    t.Apply();
    EXPECT_EQ(t.ChangedSince(three), (RectInt{0, 0, 100, 50}));
    const uint64_t four = t.Version();
    for (int i = 0; i < 40; ++i) t.Apply({1, 1, 1, 1});
    EXPECT_EQ(t.ChangedSince(four), (RectInt{0, 0, 100, 50}));
    // Whole-texture writers say so.
    const uint64_t five = t.Version();
    t.SetPixels32(std::vector<Color32>(100 * 50));
    EXPECT_EQ(t.ChangedSince(five), (RectInt{0, 0, 100, 50}));
}

// The rectangles drawn are disjoint (a pixel drawn twice would blend twice),
// cover every damaged pixel and are few.
TEST(DamageRegionTest, RectanglesAreDisjointCoverAndAreFew) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        const RectInt bounds{0, 0, 300, 200};
        DamageRegion damage(bounds);
        std::vector<RectInt> added;
        const int count = int(random() % (round % 4 == 0 ? 300 : 30));
        for (int i = 0; i < count; ++i) {
            const RectInt r{int(random() % 340) - 20, int(random() % 240) - 20, int(random() % 60), int(random() % 60)};
            damage.Add(r);
            added.push_back(Damage::Intersect(r, bounds));
        }
        const auto rects = damage.Rects();
        EXPECT_LE(rects.size(), 16u);
        EXPECT_EQ(damage.Empty(), rects.empty());
        std::vector<int> cover(size_t(bounds.width * bounds.height), 0);
        for (const RectInt& r : rects) {
            ASSERT_EQ(Damage::Intersect(r, bounds), r) << "inside the bounds";
            for (int y = r.y; y < r.yMax(); ++y)
                for (int x = r.x; x < r.xMax(); ++x) ++cover[size_t(y * bounds.width + x)];
        }
        for (int c : cover) ASSERT_LE(c, 1) << "round " << round << ": rectangles overlap";
        for (const RectInt& r : added)
            for (int y = r.y; y < r.yMax(); ++y)
                for (int x = r.x; x < r.xMax(); ++x)
                    ASSERT_EQ(cover[size_t(y * bounds.width + x)], 1) << "round " << round << ": not covered";
    }
}

// A scene of overlapping quads (opaque, translucent, a texture with a
// rectangle written, particles) under an orthographic camera.
class DamageRenderTest : public RenderTest {
protected:
    DamageRenderTest() {
        Renderer::SetFullRedraw(false);
        target = Target(120, 100);
        camera = &MakeCamera(target, true);
        camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
        painting = AssetRegistry::Create<Texture2D>(32, 32, "Painting");
        painting->filterMode = FilterMode::Bilinear;
        painting->wrapMode = TextureWrapMode::Clamp;
        for (auto& p : painting->Pixels()) p = {200, 180, 40, 160};
        painting->Apply();
        back = &MakeQuad("Back", {-1, 0, 1}, {6, 6}, MakeMaterial("Unlit/Texture", Quadrants()));
        glass = &MakeQuad("Glass", {1, 1, 0.5f}, {5, 4}, MakeMaterial("Unlit/Transparent", painting));
        tint = &MakeQuad("Tint", {-2, -2, 0}, {3, 3}, MakeMaterial("UI/Default", nullptr, {0, 1, 0, 0.5f}));
        Step();
    }
    ~DamageRenderTest() override { Renderer::SetFullRedraw(false); }

    // What the last frame drew equals a whole redraw of the same state.
    void ExpectSameAsWholeRedraw(const char* what) {
        const std::vector<Color32> drawn(target->Pixels().begin(), target->Pixels().end());
        Renderer::SetFullRedraw(true);
        Renderer::RenderFrame();
        Renderer::SetFullRedraw(false);
        int differ = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differ += std::memcmp(&drawn[i], &target->Pixels()[i], 4) != 0;
        EXPECT_EQ(differ, 0) << what;
    }
    // The pixels of the target the next frame draws.
    RectInt DrawnByNextFrame() {
        const uint64_t v = target->Version();
        Step();
        return target->ChangedSince(v);
    }

    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    Texture2D* painting = nullptr;
    SceneObject *back = nullptr, *glass = nullptr, *tint = nullptr;
};

TEST_F(DamageRenderTest, AFrameWithoutChangesDrawsNothing) {
    const uint64_t v = target->Version();
    StepFrames(3);
    EXPECT_EQ(target->Version(), v);
}

// The orthographic camera shows 10 units on 100 rows: 10 pixels a unit.
TEST_F(DamageRenderTest, AMovedQuadRedrawsItsOldAndNewPlaceOnly) {
    tint->transform().SetPosition({-3, -2, 0});
    const RectInt drawn = DrawnByNextFrame();
    // The target is 120 wide, its centre column 60: the old place is columns
    // 25..55, the new 15..45, rows 15..45 both; a pixel or two of margin.
    EXPECT_LE(drawn.x, 15);
    EXPECT_GE(drawn.xMax(), 55);
    EXPECT_LE(drawn.y, 15);
    EXPECT_GE(drawn.yMax(), 45);
    EXPECT_LE(Area(drawn), Area({0, 0, 46, 36}));
    ExpectSameAsWholeRedraw("moved");
}

TEST_F(DamageRenderTest, AWrittenTextureRedrawsWhereItsTexelsShow) {
    // 32 texels on 50 pixels: texels 8..12 of the glass show about 12 pixels wide.
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x) painting->SetPixel32(x, y, {10, 20, 250, 255});
    painting->Apply({8, 8, 4, 4});
    const RectInt drawn = DrawnByNextFrame();
    EXPECT_FALSE(drawn.Empty());
    EXPECT_LE(Area(drawn), 14 * 14);
    ExpectSameAsWholeRedraw("texture rectangle");
    // Without Apply nothing shows: what is on screen stays as it was.
    painting->SetPixel32(20, 20, {0, 0, 0, 255});
    EXPECT_TRUE(DrawnByNextFrame().Empty());
}

// Every kind of change, each checked against a whole redraw.
TEST_F(DamageRenderTest, EveryKindOfChangeMatchesAWholeRedraw) {
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    ParticleSystem* particles = nullptr;
    const std::vector<Change> changes = {
        {"material colour",
         [&] {
             tint->GetComponent<MeshRenderer>()->sharedMaterial()->SetColor({1, 0, 0, 0.7f});
         }},
        {"own material",
         [&] {
             glass->GetComponent<MeshRenderer>()->material()->SetColor({0.5f, 0.5f, 1, 1});
         }},
        {"texture swapped", [&] { glass->GetComponent<MeshRenderer>()->material()->SetMainTexture(Quadrants()); }},
        {"mesh swapped", [&] { tint->GetComponent<MeshFilter>()->mesh = Mesh::Quad(1, 4); }},
        {"turned", [&] { glass->transform().SetRotation(EulerDegrees(0, 0, 30)); }},
        {"scaled",
         [&] {
             back->transform().SetLocalScale({0.5f, 1.2f, 1});
         }},
        {"moved over the glass",
         [&] {
             tint->transform().SetPosition({1, 1, 0});
         }},
        {"order swapped", [&] { tint->GetComponent<MeshRenderer>()->sortingOrder = -5; }},
        {"disabled", [&] { glass->GetComponent<MeshRenderer>()->SetEnabled(false); }},
        {"enabled again", [&] { glass->GetComponent<MeshRenderer>()->SetEnabled(true); }},
        {"deactivated", [&] { back->SetActive(false); }},
        {"culled by layer", [&] { tint->SetLayer(5), camera->cullingMask = ~(1 << 5); }},
        {"whole texture written",
         [&] {
             for (auto& p : painting->Pixels()) p = {30, 60, 90, 200};
             painting->Apply();
         }},
        {"particles",
         [&] {
             SceneObject& o = SceneObject::Create("Sparks");
             particles = &o.AddComponent<ParticleSystem>();
             particles->main.startSpeed = 3;
             particles->main.startSize = 0.8f;
             particles->emission.rateOverTime = 50;
         }},
        {"particles fly", [&] {}},
        {"particles fly on", [&] {}},
        {"particles stop", [&] { particles->Stop(); }},
        {"camera moved",
         [&] {
             camera->transform().SetPosition({0.5f, -0.3f, -10});
         }},
        {"camera background",
         [&] {
             camera->backgroundColor = {0.9f, 0.1f, 0.1f, 1};
         }},
        {"camera viewport", [&] { camera->rect = Rect(0.1f, 0.2f, 0.7f, 0.6f); }},
        {"destroyed", [&] { Object::DestroyImmediate(tint); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        Step();
        ExpectSameAsWholeRedraw(c.what);
    }
}

// A camera drawing into a texture that a later camera shows: both redraw in
// the same frame, and the screen shows this frame's texture.
TEST_F(DamageRenderTest, ATextureDrawnByACameraShowsInTheSameFrame) {
    RenderTexture* mirror = Target(40, 40);
    Camera& first = MakeCamera(mirror, true, {0, 0, -10}, "Mirror camera");
    first.depth = -1;
    first.cullingMask = 1 << 3;
    SceneObject& subject = MakeQuad("Subject", {0, 0, 0}, {4, 4}, MakeMaterial("Unlit/Texture", Quadrants()), 3);
    camera->cullingMask = ~(1 << 3);
    MakeQuad("Mirror", {2, -2, -1}, {4, 4}, MakeMaterial("Unlit/Texture", mirror));
    Step();
    ExpectSameAsWholeRedraw("first frame");
    subject.transform().SetPosition({1.5f, 0, 0});
    Step();
    ExpectSameAsWholeRedraw("moved in the mirror");
}

// A pass that cannot say what it changed makes every frame whole.
TEST_F(DamageRenderTest, APlainOverlayPassDrawsEveryFrame) {
    int calls = 0;
    const uint64_t id = Renderer::AddOverlayPass([&](RenderTexture&) { ++calls; });
    StepFrames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(Renderer::ScreenChanged());
    Renderer::RemoveOverlayPass(id);
    Step();
    Step();
    EXPECT_FALSE(Renderer::ScreenChanged());
}

}  // namespace
