// Pointer cursors: tinting, caching, installing only with a mouse, and the
// pictures of the content.
#include <gtest/gtest.h>

#include <vector>

#include "painting/CursorConfig.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/InputSystem.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// Holds a picture whose pixels differ in colour and alpha, so that a swapped channel or a tinted
// alpha shows up.
class CursorConfigTest : public TestSupport::EngineTest {
protected:
    CursorConfigTest() {
        picture = AssetRegistry::Create<Texture2D>(4, 2, "Picture");
        // Eight pixels for the 4 by 2 picture, with alphas from 0 to 255.
        const std::vector<Color32> pixels = {{255, 255, 255, 255}, {200, 100, 50, 128}, {0, 0, 0, 0},
                                             {40, 80, 120, 255},   {255, 255, 255, 10}, {10, 20, 30, 40},
                                             {255, 0, 255, 255},   {1, 2, 3, 4}};
        picture->SetPixels32(pixels);
        picture->Apply();
    }
    Texture2D* picture = nullptr;
};

TEST_F(CursorConfigTest, TheTintMultipliesColourKeepsAlphaAndIsBuiltOncePerTint) {
    // Has to come first: without a mouse TintedTexture returns null, as the next test shows.
    InputSystem::SetMousePresent(true);
    CursorConfig c(picture, {1, 1, 0}, CursorMode::ForceSoftware);
    // The tint's alpha of 0.1 must have no effect, and green at 1.0 must come through unchanged.
    c.SetTintColor({0.5f, 1.0f, 0.25f, 0.1f});
    Texture2D* tinted = c.TintedTexture();
    ASSERT_NE(tinted, nullptr);
    ASSERT_NE(tinted, picture);
    EXPECT_EQ(tinted->width(), 4);
    EXPECT_EQ(tinted->height(), 2);
    const auto in = picture->GetPixels32(), out = tinted->GetPixels32();
    for (size_t i = 0; i < in.size(); ++i) {
        // The product is cut off, not rounded: 255 * 0.5 = 127.5 gives 127, and for blue 255 *
        // 0.25 = 63.75 gives 63.
        EXPECT_EQ(out[i].r, uint8_t(in[i].r * 0.5f)) << i;
        EXPECT_EQ(out[i].g, in[i].g) << i;
        EXPECT_EQ(out[i].b, uint8_t(in[i].b * 0.25f)) << i;
        EXPECT_EQ(out[i].a, in[i].a) << "alpha is the picture's, not the tint's";
    }
    c.Apply();
    c.Apply();
    EXPECT_EQ(c.TintedTexture(), tinted) << "applied twice, built once";
    EXPECT_EQ(Cursor::texture(), tinted);
    EXPECT_EQ(Cursor::hotspot(), Vector2(1, 1));
    EXPECT_EQ(Cursor::mode(), CursorMode::ForceSoftware);
    // A new tint builds a new picture at the next use.
    c.SetTintColor({1, 0, 0, 1});
    c.Apply();
    Texture2D* red = Cursor::texture();
    ASSERT_NE(red, nullptr);
    EXPECT_NE(red, tinted);
    // The first pixel is white, so it takes on the tint itself.
    EXPECT_EQ(red->GetPixels32()[0], (Color32{255, 0, 0, 255}));
    EXPECT_EQ(c.TintedTexture(), red);
    CursorConfig::Reset();
    EXPECT_EQ(Cursor::texture(), nullptr);
    EXPECT_EQ(Cursor::mode(), CursorMode::Auto);
}

TEST_F(CursorConfigTest, WithoutAMouseNothingIsBuiltInstalledOrReset) {
    InputSystem::SetMousePresent(true);
    // A cursor is installed while there is a mouse, so that Reset below has something it could
    // wrongly remove.
    CursorConfig installed(picture, {0, 0, 0});
    installed.Apply();
    Texture2D* shown = Cursor::texture();
    ASSERT_NE(shown, nullptr);
    InputSystem::SetMousePresent(false);
    CursorConfig c(picture, {2, 1, 0});
    EXPECT_EQ(c.TintedTexture(), nullptr);
    // The version is compared as well as the texture, to catch a change that ends with the same
    // picture showing.
    const uint64_t version = Cursor::Version();
    c.Apply();
    CursorConfig::Reset();
    EXPECT_EQ(Cursor::Version(), version);
    EXPECT_EQ(Cursor::texture(), shown);
    // Without a picture there is nothing to show either.
    InputSystem::SetMousePresent(true);
    // With the mouse back, the absent picture is the only reason left for a null result.
    CursorConfig empty;
    EXPECT_EQ(empty.TintedTexture(), nullptr);
    empty.Apply();
    EXPECT_EQ(Cursor::texture(), shown);
}

TEST_F(CursorConfigTest, TheContentsHandsAreScaledWithTheirHotSpots) {
    UseRealContent();
    InputSystem::SetMousePresent(true);
    struct Case {
        // Names are tried as alternatives: "noSuchCursor" is missing, so "peel" supplies the
        // picture.
        std::initializer_list<const char*> names;
        bool found;
        // Hot spots are in shown pixels: at 48 / 128 = 0.375, the hands' (24, 30) is (64, 80) in
        // the full picture.
        Vector3 hot;  // 128-pixel pictures shown 48 across
        bool palm;    // the hot spot lies on the picture (a hand's palm)
    };
    const Case cases[] = {
        {{"openHand"}, true, {24, 30, 0}, true},
        {{"closedHand"}, true, {24, 30, 0}, true},
        {{"noSuchCursor", "peel"}, true, {6, 6, 0}, false},
        {{"noSuchCursor"}, false, {0, 0, 0}, false},
    };
    for (const Case& k : cases) {
        const CursorConfig c = CursorConfig::FromContent(k.names);
        ASSERT_EQ(c.Texture() != nullptr, k.found) << *k.names.begin();
        // The case that finds nothing ends here, because the checks below dereference the texture.
        if (!k.found) continue;
        EXPECT_EQ(c.Texture()->width(), 48);
        EXPECT_EQ(c.Texture()->height(), 48);
        EXPECT_EQ(c.PixelOffset(), k.hot) << *k.names.begin();
        // A hand grabs with its palm: opaque white where the hot spot points (rows run bottom-up).
        if (k.palm) {
            // The hot spot counts down from the top, so y = 30 is read from row 47 - 30 = 17.
            EXPECT_EQ(c.Texture()->GetPixel32(int(k.hot.x), 47 - int(k.hot.y)), (Color32{255, 255, 255, 255}));
        }
    }
    const CursorConfig open = CursorConfig::FromContent({"openHand"});
    const CursorConfig closed = CursorConfig::FromContent({"closedHand"});
    // Guards against both names leading to one and the same picture, which the size and palm
    // checks would not notice.
    EXPECT_NE(open.Texture()->GetPixels32(), closed.Texture()->GetPixels32());
}

}  // namespace
