/*
 * Checks that painting a stamp only inside the rectangle from StampBounds gives the same pixels as
 * running its shader over the whole target. Random factories build paintings and stamp materials,
 * and a shared helper blits each pair both ways and compares the results pixel by pixel. Further
 * tests pin down the size of the rectangle, the disc geometry of the batch shader and the rounding
 * of the fade and copy shaders. The last test drives two whole surfaces with the same moving
 * actors, one on each path.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "painting/TexturePaintShaders.h"

#define GLM_FORCE_XYZW_ONLY
#include <glm/gtc/matrix_transform.hpp>

#include "PaintTestSupport.h"
#include "painting/TexturePaintScript.h"
#include "platform/graphics/Graphics.h"

using namespace Platform;
using namespace PaintTest;

namespace {

// Registration happens in the constructor because the factories and tests look shaders up with
// Shader::Find. The generator has a fixed seed and gtest builds a new fixture for each test, so a
// test's draws don't depend on which tests ran before it. Adding or moving a draw changes all the
// random cases after it in that test.
class TexturePaintShadersTest : public PaintTestBase {
public:
    TexturePaintShadersTest() { TexturePaintShaders::Register(); }

    std::mt19937 rng{20240611};
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Both ends are included, so Int(0, 1) is a coin toss and Int(0, 3) == 0 holds one time in
    // four.
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
    // At least a quarter of the pixels get alpha 0 while keeping random colour, so fully
    // transparent paint is well represented.
    Color32 RandomPixel() {
        return {uint8_t(Int(0, 255)), uint8_t(Int(0, 255)), uint8_t(Int(0, 255)),
                uint8_t(Int(0, 3) == 0 ? 0 : Int(0, 255))};
    }

    RenderTexture* RandomPainting(int w, int h) {
        auto* t = AssetRegistry::Create<RenderTexture>(w, h);
        t->filterMode = FilterMode::Point;
        t->Create();
        for (Color32& c : t->Pixels()) c = RandomPixel();
        return t;
    }
    Texture2D* RandomTexture(int w, int h) {
        auto* t = AssetRegistry::Create<Texture2D>(w, h);
        for (Color32& c : t->Pixels()) c = RandomPixel();
        t->filterMode = Int(0, 1) ? FilterMode::Point : FilterMode::Bilinear;
        t->wrapMode = Int(0, 1) ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
        t->Apply();
        return t;
    }

    Material* RandomTextureStamp(RenderTexture* painting) {
        auto* m = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::ImpulseLocationTexShader));
        m->SetTexture("fluidTex", painting);
        // Hard cases too: opaque brushes turned by right angles fill their rectangle to the edge.
        const bool hard = Int(0, 1);
        m->SetTexture("colorTexMask", hard ? SolidBrush(Int(2, 24)) : RandomTexture(Int(2, 24), Int(2, 24)));
        // The first two values run from -0.1 to 1.1, a little past the unit range on both sides,
        // so stamps near and over the border are tried as well.
        m->SetVector("textureData", {Uniform(-0.1f, 1.1f), Uniform(-0.1f, 1.1f), hard ? 1 : Uniform(0, 1), 0});
        m->SetColor("modColor", {Uniform(0, 1), Uniform(0, 1), Uniform(0, 1), Uniform(0, 1)});
        const float angle = hard ? Int(0, 3) * 1.5707964f : Uniform(-7, 7);
        const Matrix4x4 r = glm::rotate(Matrix4x4(1.0f), angle, Vector3(0, 0, 1));
        // The scale is the reciprocal of the stamp's size as a fraction of the target: 0.02 gives
        // 50 and 0.7 gives about 1.43. glm::scale multiplies on the right, so a vector is scaled
        // first and turned afterwards. The two axes draw separate sizes, which covers stamps that
        // are not square.
        m->SetMatrix("rotationMatrix", glm::scale(r, Vector3(1 / Uniform(0.02f, 0.7f), 1 / Uniform(0.02f, 0.7f), 0)));
        m->SetFloat("globalStrength", Uniform(0, 1.5f));
        // Hard cases never get a mask, so nothing thins out their edge pixels. Of the others,
        // about three in four get one, with random offset and tiling.
        if (!hard && Int(0, 3) != 0) {
            m->SetTexture("stickyMask", RandomTexture(Int(1, 9), Int(1, 9)));
            m->SetTextureOffset("stickyMask", {Uniform(-1, 1), Uniform(-1, 1)});
            m->SetTextureScale("stickyMask", {Uniform(0.2f, 3), Uniform(0.2f, 3)});
        }
        return m;
    }

    Material* RandomBatchStamp(RenderTexture* painting) {
        const int count = Int(1, 16);
        // The stamp count picks the shader: 1 to 4, 5 to 8, or 9 to 16. The buffer is 16 columns
        // wide in each case, one column per stamp.
        const char* shader = count <= 4   ? TexturePaintShaders::ImpulseLocation4Shader
                             : count <= 8 ? TexturePaintShaders::ImpulseLocation8Shader
                                          : TexturePaintShaders::ImpulseLocationShader;
        auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
        auto* buffer = AssetRegistry::Create<Texture2D>(16, 4);
        buffer->filterMode = FilterMode::Point;
        for (int i = 0; i < 16; ++i) {
            if (i >= count) continue;
            // Positions and radii are each split over two channels by EncodeFloatRG. Row 0 holds
            // the centre as two such pairs, row 1 four plain values, and row 2 the radius pair
            // followed by the edge softness, where 0 means a hard edge.
            const Vector2 u = TexturePaintScript::EncodeFloatRG(Uniform(0.1f, 0.9f));
            const Vector2 v = TexturePaintScript::EncodeFloatRG(Uniform(0.1f, 0.9f));
            const Vector2 s = TexturePaintScript::EncodeFloatRG(Uniform(0, 0.15f));
            buffer->SetPixel(i, 0, {u.x, u.y, v.x, v.y});
            buffer->SetPixel(i, 1, {Uniform(0, 1), Uniform(0, 1), Uniform(0, 1), Uniform(0, 1)});
            buffer->SetPixel(i, 2, {s.x, s.y, Int(0, 1) ? 0.0f : Uniform(0, 1), 0});  // some hard discs
        }
        buffer->Apply();
        m->SetTexture("fluidTex", painting);
        m->SetTexture("tempStorageBuffer", buffer);
        // 0.03125 is half of 1/16, that is half a column of the 16-wide buffer, so it has to
        // change together with that width.
        m->SetFloat("halfStorageRDX", 0.03125f);
        m->SetFloat("globalStrength", Uniform(0, 1.5f));
        if (Int(0, 1)) m->SetTexture("stickyMask", RandomTexture(Int(1, 9), Int(1, 9)));
        return m;
    }

    // The full-target pass and the pass limited to StampBounds give the same pixels.
    void ExpectRectangleMatchesFullTarget(Material* (TexturePaintShadersTest::*make)(RenderTexture*), int trials) {
        int empty = 0;
        for (int trial = 0; trial < trials; ++trial) {
            // Width and height are drawn separately, so a mix-up of the two axes would show.
            const int w = Int(8, 96), h = Int(8, 96);
            RenderTexture* source = RandomPainting(w, h);
            Material* m = (this->*make)(source);
            auto* full = AssetRegistry::Create<RenderTexture>(w, h);
            auto* limited = AssetRegistry::Create<RenderTexture>(w, h);
            Graphics::Blit(source, full, m, -1);
            // The limited pass leaves pixels outside its rectangle alone, so the target must
            // already hold the painting. Comparing those pixels then proves that the full pass
            // changes nothing beyond the bounds.
            ASSERT_TRUE(Graphics::CopyTexture(source, limited));
            const RectInt bounds = TexturePaintShaders::StampBounds(*m, w, h);
            // With empty bounds there is no limited pass, and the full pass is expected to
            // reproduce the source exactly.
            if (bounds.Empty())
                ++empty;
            else
                Graphics::Blit(source, limited, m, -1, bounds);
            const auto a = PixelsOf(full), b = PixelsOf(limited);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << "trial " << trial << " pixel " << i % size_t(w) << "," << i / size_t(w)
                                      << " of " << w << "x" << h << ", bounds " << bounds.x << "," << bounds.y << " "
                                      << bounds.width << "x" << bounds.height;
            // The casts give the braced list a single element type, which the loop needs to deduce
            // it from mixed pointers.
            for (Object* o : {static_cast<Object*>(source), static_cast<Object*>(full), static_cast<Object*>(limited),
                              static_cast<Object*>(m)})
                AssetRegistry::Delete(o);
        }
        // If no trial had a rectangle, the limited pass would never have run and the comparison
        // would say nothing about it.
        EXPECT_LT(empty, trials) << "some stamps must touch the target";
    }
};

TEST_F(TexturePaintShadersTest, TextureStampRectangleMatchesTheFullTargetPass) {
    ExpectRectangleMatchesFullTarget(&TexturePaintShadersTest::RandomTextureStamp, 400);
}

TEST_F(TexturePaintShadersTest, BatchStampRectangleMatchesTheFullTargetPass) {
    ExpectRectangleMatchesFullTarget(&TexturePaintShadersTest::RandomBatchStamp, 200);
}

TEST_F(TexturePaintShadersTest, TheRectangleFollowsTheBrushNotTheTarget) {
    for (int side : {256, 1024, 2048}) {
        auto* m = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::ImpulseLocationTexShader));
        m->SetTexture("colorTexMask", SolidBrush(8));
        m->SetVector("textureData", {0.5f, 0.5f, 1, 0});
        // The fraction shrinks as the target grows: 0.25 at 256 and 0.03125 at 2048. The stamp
        // therefore stays 64 pixels wide, and the same limits hold for all three sides.
        const float k = 64.0f / float(side);  // 64 target pixels wide
        const Matrix4x4 r = glm::rotate(Matrix4x4(1.0f), 0.7f, Vector3(0, 0, 1));
        m->SetMatrix("rotationMatrix", glm::scale(r, Vector3(1 / k, 1 / k, 0)));
        const RectInt b = TexturePaintShaders::StampBounds(*m, side, side);
        // A 64-pixel square turned by 0.7 rad spans 64 (cos + sin) = 90 pixels, plus the margin.
        EXPECT_LE(b.width, 94) << side;
        // The lower limit catches a rectangle that ignores the turn and would cut off the corners.
        EXPECT_GE(b.width, 88) << side;
        EXPECT_EQ(b.width, b.height);
    }
}

TEST_F(TexturePaintShadersTest, BatchDiscsCoverTheirWholeCircle) {
    for (int trial = 0; trial < 30; ++trial) {
        const int side = Int(16, 120);
        auto* painting = AssetRegistry::Create<RenderTexture>(side, side);
        painting->Create();
        auto* m = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::ImpulseLocation4Shader));
        auto* buffer = AssetRegistry::Create<Texture2D>(16, 4);
        buffer->filterMode = FilterMode::Point;
        const float u = Uniform(0.2f, 0.8f), v = Uniform(0.2f, 0.8f), radius = Uniform(0.02f, 0.2f);
        const Vector2 eu = TexturePaintScript::EncodeFloatRG(u), ev = TexturePaintScript::EncodeFloatRG(v);
        const Vector2 er = TexturePaintScript::EncodeFloatRG(radius);
        buffer->SetPixel(0, 0, {eu.x, eu.y, ev.x, ev.y});
        buffer->SetPixel(0, 1, {1, 0, 0, 1});
        buffer->SetPixel(0, 2, {er.x, er.y, 0, 0});  // hard edge
        buffer->Apply();
        m->SetTexture("fluidTex", painting);
        m->SetTexture("tempStorageBuffer", buffer);
        m->SetFloat("halfStorageRDX", 0.03125f);
        auto* out = AssetRegistry::Create<RenderTexture>(side, side);
        Graphics::Blit(painting, out, m);
        // Decoded as the kernel sees them; in target pixels the radius doubles.
        const Color32 p = buffer->GetPixel32(0, 0), r = buffer->GetPixel32(0, 2);
        const Vector2 c =
            TexturePaintShaders::StampToTarget({TexturePaintScript::DecodeFloatRG(p.r / 255.0f, p.g / 255.0f),
                                                TexturePaintScript::DecodeFloatRG(p.b / 255.0f, p.a / 255.0f)});
        // A stored radius of 0.1 on a target of side 100 gives 20 pixels.
        const float rad = 2 * TexturePaintScript::DecodeFloatRG(r.r / 255.0f, r.g / 255.0f) * side;
        const auto px = PixelsOf(out);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Distances are measured from pixel centres, hence the half-pixel offset.
                const float d = std::hypot(x + 0.5f - c.x * side, y + 0.5f - c.y * side);
                const uint8_t a = px[size_t(y) * size_t(side) + size_t(x)].a;
                // Pixels within 0.05 of the edge are not judged, since float rounding may put them
                // on either side. With a radius of 20, those nearer than 19.95 must be painted and
                // those beyond 20.05 must not.
                if (d < rad - 0.05f) {
                    ASSERT_GT(a, 0) << trial << ": " << x << "," << y << " d " << d << " r " << rad;
                }
                // This relies on the painting starting out with zero alpha.
                if (d > rad + 0.05f) {
                    ASSERT_EQ(a, 0) << trial << ": " << x << "," << y << " d " << d << " r " << rad;
                }
            }
    }
}

TEST_F(TexturePaintShadersTest, FadeAndCopyKernelsGiveExactPixels) {
    auto* source = AssetRegistry::Create<RenderTexture>(4, 1);
    source->Create();
    const Color32 in[4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {100, 50, 200, 128}, {10, 240, 30, 1}};
    std::copy(std::begin(in), std::end(in), source->Pixels().begin());
    auto* dest = AssetRegistry::Create<RenderTexture>(4, 1);
    Material fade(Shader::Find(TexturePaintShaders::ColorDissipationShader));
    fade.SetTexture("fluidTex", source);
    fade.SetFloat("dissipation", 0.3f);
    fade.SetColor("dissipationColor", {0.2f, 0.4f, 0.6f, 0.8f});
    Graphics::Blit(source, dest, &fade);
    const float to[4] = {0.2f * 255, 0.4f * 255, 0.6f * 255, 0.8f * 255};
    for (int i = 0; i < 4; ++i) {
        // The pointer steps from r through the other channels, so Color32 must keep its four bytes
        // in r, g, b, a order.
        const uint8_t* s = &in[i].r;
        const uint8_t* d = &dest->Pixels()[size_t(i)].r;
        // The result is rounded to nearest, not cut off: alpha 128 fading towards 204 gives 128 +
        // 76 * 0.3 = 150.8, so 151.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(d[c], std::lround(s[c] + (to[c] - s[c]) * 0.3f)) << i << "," << c;
    }
    Material copy(Shader::Find(TexturePaintShaders::BlitShader));
    auto* back = AssetRegistry::Create<RenderTexture>(4, 1);
    Graphics::Blit(source, back, &copy);
    EXPECT_EQ(PixelsOf(back), PixelsOf(source));
}

// Surfaces painting with and without the rectangle path stay identical
// through a stroke of moving, turning brushes of both kinds.
TEST_F(TexturePaintShadersTest, ASurfaceOnTheRectanglePathPaintsLikeFullTargetPasses) {
    auto& limited = MakeSurface([](TexturePaintScript& s) { s.resolution = 96; }, "Limited");
    auto& full = MakeSurface(
        [](TexturePaintScript& s) {
            s.resolution = 96;
            s.fullTargetPasses = true;
        },
        "Full");
    auto& brush = MakeActor({0, 0, 0}, SolidBrush(12, true), {0.8f, 0.5f, 0.2f, 0.9f}, 0.9f, 4, "Brush");
    auto& disc = MakeActor({0, 0, 0}, nullptr, {0.1f, 0.4f, 0.9f, 1}, 0.5f, 3, "Disc");
    Settle();
    auto* mask = RandomTexture(5, 5);
    // Both surfaces share one mask, because a second random draw would make them differ.
    for (auto* s : {&limited, &full}) s->impulseLocationTexMat->SetTexture("stickyMask", mask);
    for (int i = 0; i < 40; ++i) {
        brush.transform().SetPosition({Uniform(-5.5f, 5.5f), 0, Uniform(-5.5f, 5.5f)});
        brush.transform().SetRotation(EulerDegrees(Uniform(0, 360), Uniform(0, 360), 0));
        disc.transform().SetPosition({Uniform(-5, 5), 0, Uniform(-5, 5)});
        // Both surfaces update after the actors have moved and before they move again, so they see
        // the same poses. Paint builds up over the 40 steps, which lets an early difference carry
        // through to the final comparison.
        limited.ForceColorUpdate();
        full.ForceColorUpdate();
    }
    // Two blank surfaces would also compare equal, so a minimum amount of paint is required first.
    EXPECT_GT(CountPainted(limited), 500);
    EXPECT_EQ(PixelsOf(limited.PaintTexture()), PixelsOf(full.PaintTexture()));
}

}  // namespace
