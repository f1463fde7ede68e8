/*
 * Runs materials and blits against small textures and compares the resulting pixels exactly. The
 * material tests set, read back and copy properties. The blit tests fill a source with Gradient,
 * draw into a target from the fixture, and read it with Px, either through built-in shaders or
 * through passes registered here as lambdas. Expected colours are worked out from the gradient, so
 * changing its formula changes what several tests compare with.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/RenderFixture.h"

using namespace Platform;
using namespace GraphicsTest;

namespace {

class MaterialTest : public RenderTest {};

TEST_F(MaterialTest, BuiltinShadersAreFoundByName) {
    for (const char* name : {"Unlit/Texture", "Unlit/Transparent", "Unlit/Color", "UI/Default", "Hidden/BlitCopy"})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    EXPECT_EQ(Shader::Find("Unlit/Nope"), nullptr);
    EXPECT_EQ(Shader::Find("Unlit/Transparent")->renderQueue(), RenderQueue::Transparent);
    EXPECT_EQ(Shader::Find("Hidden/BlitCopy")->passCount(), 1);
}

TEST_F(MaterialTest, PropertiesReadBackAndFallBackToShaderDefaults) {
    // Nothing is set yet, so these reads show the two levels of fallback: a value declared by the
    // shader comes first, and a name nobody declared reads as a neutral value, such as 0 for a
    // float or a scale of (1, 1).
    Material m(Shader::Find("UI/Default"));
    EXPECT_EQ(m.GetColor("_Color"), Color::White()) << "the shader's default";
    EXPECT_EQ(m.GetFloat("unknown"), 0.0f);
    EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(1, 1));
    EXPECT_TRUE(m.HasProperty("_MainTex")) << "declared by the shader";
    EXPECT_FALSE(m.HasProperty("stickyMask"));

    Texture2D tex(2, 2);
    m.SetTexture("stickyMask", &tex);
    m.SetTextureOffset("stickyMask", {0.25f, 0.5f});
    m.SetTextureScale("stickyMask", {2, 3});
    m.SetFloat("globalStrength", 0.75f);
    m.SetVector("textureData", {1, 2, 3, 4});
    // Two on the diagonal keeps this apart from the identity, which is what an unset matrix reads
    // as at the end of this block.
    Matrix4x4 rot = glm::mat4(2.0f);
    m.SetMatrix("rotationMatrix", rot);
    EXPECT_TRUE(m.HasProperty("stickyMask"));
    EXPECT_EQ(m.GetTexture("stickyMask"), &tex);
    EXPECT_EQ(m.GetTextureOffset("stickyMask"), Vector2(0.25f, 0.5f));
    EXPECT_EQ(m.GetTextureScale("stickyMask"), Vector2(2, 3));
    EXPECT_EQ(m.GetFloat("globalStrength"), 0.75f);
    EXPECT_EQ(m.GetVector("textureData"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(m.GetMatrix("rotationMatrix"), rot);
    EXPECT_EQ(m.GetMatrix("other"), Matrix4x4(1.0f));

    // A copy is independent and keeps everything.
    Material copy(m);
    EXPECT_NE(copy.InstanceId(), m.InstanceId());
    EXPECT_EQ(copy.shader(), m.shader());
    EXPECT_EQ(copy.GetTexture("stickyMask"), &tex);
    EXPECT_EQ(copy.GetTextureScale("stickyMask"), Vector2(2, 3));
    // The write goes to the copy and the check reads the original, so property storage shared
    // between the two would show here.
    copy.SetFloat("globalStrength", 0.1f);
    EXPECT_EQ(m.GetFloat("globalStrength"), 0.75f);
}

TEST_F(MaterialTest, ADestroyedTextureReadsAsNone) {
    Material m(Shader::Find("Unlit/Texture"));
    Texture2D* t = AssetRegistry::Create<Texture2D>(1, 1);
    m.SetMainTexture(t);
    // The material is not told about the destruction, so the getter itself has to report null for
    // the texture it was given.
    Object::DestroyImmediate(t);
    EXPECT_EQ(m.mainTexture(), nullptr);
}

// Red encodes the column and green the row, 40 per step, so texel (1, 1) is {40, 40, 7, 255}. In
// the sizes used here only column 0 has red 0, which TintPass relies on; column 7 wraps to 280 -
// 256 = 24. Point filtering keeps scaled blits on exact texel values.
Texture2D* Gradient(int w, int h) {
    auto* t = AssetRegistry::Create<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, {uint8_t(x * 40), uint8_t(y * 40), 7, 255});
    t->filterMode = FilterMode::Point;
    t->Apply();
    return t;
}

TEST_F(MaterialTest, PlainBlitScalesTheSourceAndMakesTheTargetActive) {
    Texture2D* src = Gradient(2, 2);
    RenderTexture* dst = Target(4, 6);
    // Taken before the blit, since the check is only that the number changes, not by how much.
    const uint64_t version = dst->Version();
    Graphics::Blit(src, dst);
    // Each texel covers 2 x 3 pixels: pixel (3, 4) reads texel (1, 1).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y), src->GetPixel32(x / 2, y / 3)) << x << "," << y;
    EXPECT_NE(dst->Version(), version);
    EXPECT_EQ(RenderTexture::Active(), dst);
}

// A pass that reads a float and a colour: out = colour x strength, except
// where the source is black.
Shader& TintPass() {
    ShaderDescription d;
    d.name = "Test/TintPass";
    d.passes.push_back([](const BlitContext& ctx) {
        // Read once per call, outside the loops, because the properties are the same for the whole
        // rectangle.
        const Color c = ctx.material.GetColor("modColor") * ctx.material.GetFloat("globalStrength");
        for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y)
            for (int x = ctx.rect.x; x < ctx.rect.xMax(); ++x) {
                const Color32 s = ctx.source.Sample(ctx.UV(x, y));
                // The alpha is set to 1 instead of being taken from the product, so a strength
                // below 1 darkens the colour without making it translucent.
                ctx.target.Row(y)[x] = s.r == 0 ? s : Color(c.r, c.g, c.b, 1).ToColor32();
            }
    });
    // A second pass marks the lower-left pixel, to tell "all passes" from one.
    d.passes.push_back([](const BlitContext& ctx) {
        // The rectangle is checked first, so a blit that starts elsewhere leaves the corner pixel
        // alone.
        if (ctx.rect.x == 0 && ctx.rect.y == 0) ctx.target.Row(0)[0] = {1, 2, 3, 4};
    });
    return Shader::Register(d);
}

TEST_F(MaterialTest, BlitRunsTheChosenPassWithTheMaterialsProperties) {
    Material m(&TintPass());
    m.SetColor("modColor", Color(1, 0.5f, 0, 1));
    m.SetFloat("globalStrength", 0.5f);
    Texture2D* src = Gradient(4, 4);
    RenderTexture* dst = Target(4, 4);

    Graphics::Blit(src, dst, &m, 0);
    EXPECT_EQ(Px(dst, 0, 0), src->GetPixel32(0, 0)) << "black source red stays";
    // Source red at column 2 is 80, so the tint applies: 0.5 x 255 = 127.5 gives 128, and 0.5 x
    // 0.5 x 255 = 63.75 gives 64.
    EXPECT_EQ(Px(dst, 2, 1), Color32(128, 64, 0, 255));

    Graphics::Blit(src, dst, &m);  // -1: every pass in order
    // Pass 0 leaves this pixel as the source has it, so the marker can only come from pass 1
    // having run as well.
    EXPECT_EQ(Px(dst, 0, 0), Color32(1, 2, 3, 4));

    // The capture has to exist before the failing blits. The shader has passes 0 and 1, so 5 is
    // out of range.
    TestSupport::LogCapture log;
    Graphics::Blit(src, dst, &m, 5);
    EXPECT_TRUE(log.Contains("has no pass 5"));
    Graphics::Blit(src, dst, nullptr);
    EXPECT_TRUE(log.Contains("no material"));
}

TEST_F(MaterialTest, BlitOnARectangleLeavesTheRestAlone) {
    Material m(&TintPass());
    m.SetColor("modColor", Color::White());
    m.SetFloat("globalStrength", 1);
    Texture2D* src = Gradient(8, 8);
    RenderTexture* dst = Target(8, 8);
    dst->Clear({9, 9, 9, 9});
    // Columns 2 to 4 and rows 3 to 4. Gradient's red is 80, 120 and 160 there, never 0, so the
    // pass tints every pixel of the rectangle.
    Graphics::Blit(src, dst, &m, 0, RectInt{2, 3, 3, 2});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(Px(dst, x, y), inside ? White : Color32(9, 9, 9, 9)) << x << "," << y;
        }
}

// Shifting left by one pixel in place must read the old pixels, not the ones
// the pass just wrote.
TEST_F(MaterialTest, BlitFromATargetIntoItselfReadsTheOldPixels) {
    ShaderDescription d;
    d.name = "Test/ShiftLeft";
    d.passes.push_back([](const BlitContext& ctx) {
        for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y)
            for (int x = ctx.rect.x; x < ctx.rect.xMax(); ++x) {
                // The last column has no right neighbour and repeats itself, so reds 0 1 2 3 4
                // become 1 2 3 4 4.
                const int from = std::min(x + 1, ctx.source.image.width - 1);
                ctx.target.Row(y)[x] = ctx.source.image.Row(y)[from];
            }
    });
    Material m(&Shader::Register(d));
    RenderTexture* rt = Target(5, 1);
    for (int x = 0; x < 5; ++x) rt->Row(0)[x] = {uint8_t(x), 0, 0, 255};
    Graphics::Blit(rt, rt, &m);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(rt, x, 0).r, std::min(x + 1, 4)) << x;
}

TEST_F(MaterialTest, FragmentShadersBlitOverTheWholeTarget) {
    Texture2D* src = Gradient(2, 2);
    RenderTexture* dst = Target(4, 4);
    dst->Clear(Black);
    // Transparent: half-alpha white over the target, tinted by UI/Default's colour.
    Material ui(Shader::Find("UI/Default"));
    ui.SetColor(Color(1, 1, 1, 0.5f));
    auto* white = AssetRegistry::Create<Texture2D>(1, 1);
    white->SetPixel32(0, 0, White);
    white->Apply();
    Graphics::Blit(white, dst, &ui);
    // Half of white over black is 127.5, rounded to 128, while the opaque target keeps its alpha
    // of 255.
    EXPECT_EQ(Px(dst, 3, 3), Color32(128, 128, 128, 255));
    // Opaque Unlit/Texture copies (here 2x2 scaled up, point filter).
    Material unlit(Shader::Find("Unlit/Texture"));
    Graphics::Blit(src, dst, &unlit);
    // Two pixels per texel each way: column 3 falls in texel 1 and row 1 in texel 0.
    EXPECT_EQ(Px(dst, 3, 1), src->GetPixel32(1, 0));
    // The built-in copy honours the "_MainTex" scale: the left half, stretched.
    Material copy(Shader::Find("Hidden/BlitCopy"));
    copy.SetMainTextureScale({0.5f, 1});
    Graphics::Blit(src, dst, &copy);
    // Pixel 3 has u = 3.5 / 4 = 0.875, halved by the scale to 0.4375, which lies in texel 0. The
    // unscaled draw above read texel 1 at the same pixel.
    EXPECT_EQ(Px(dst, 3, 1), src->GetPixel32(0, 0));
}

TEST_F(MaterialTest, BlitToNoTargetDrawsOnTheScreen) {
    // The size is fixed first so that (7, 7) is the far corner; a green corner shows that the draw
    // reached the whole screen.
    Renderer::SetScreenSize(8, 8);
    Material m(Shader::Find("Unlit/Color"));
    m.SetColor(Color::Green());
    Graphics::Blit(nullptr, nullptr, &m);
    EXPECT_EQ(Renderer::ScreenTarget().Row(7)[7], Green);
    EXPECT_EQ(RenderTexture::Active(), nullptr);
}

TEST_F(MaterialTest, CopyTextureNeedsEqualSizes) {
    Texture2D* src = Gradient(3, 2);
    RenderTexture* rt = Target(3, 2);
    auto* back = AssetRegistry::Create<Texture2D>(3, 2);
    // The pixels go to the render texture and back, so both directions have to keep every byte for
    // the final comparison to hold.
    EXPECT_TRUE(Graphics::CopyTexture(src, rt));
    EXPECT_TRUE(Graphics::CopyTexture(rt, back));
    EXPECT_EQ(back->GetPixels32(), src->GetPixels32());
    TestSupport::LogCapture log;
    EXPECT_FALSE(Graphics::CopyTexture(src, Target(2, 2)));
    EXPECT_TRUE(log.Contains("sizes differ"));
}

}  // namespace
