/*
 * Checks how textures, render targets and sprites hold pixels, reject bad input and survive the
 * loss of what they refer to. Textures and targets store row 0 at the bottom while images start at
 * the top, so loading and encoding both flip the rows. Version changes when contents are uploaded,
 * cleared out or lost, which lets users of a texture notice that a cached copy is stale. Where
 * input is refused, a LogCapture opened beforehand counts the messages, so a silent or repeated
 * report fails too. The active target and the forced creation failure are shared by all targets
 * and are reset after the tests that use them.
 */
#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/TestTempDir.h"

using namespace Platform;

namespace {

constexpr Color32 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255}, Green{0, 255, 0, 255}, White{255, 255, 255, 255};

// A 4 x 3 file picture: top row red, bottom row blue, green between.
Image FilePicture() {
    Image image{4, 3, std::vector<Color32>(12, Green)};
    // Images are stored top row first, so indices 0 to 3 are the top row and 8 to 11 the bottom
    // one. The white corner set next makes a left-right mirror visible as well.
    for (int x = 0; x < 4; ++x) image.pixels[x] = Red, image.pixels[8 + x] = Blue;
    image.pixels[3] = White;  // top-right corner
    return image;
}

TEST(Texture2D, LoadImagePutsTheFilesTopRowAtTheTop) {
    // Starting from a single pixel shows that loading takes over the picture's size.
    Texture2D texture(1, 1);
    const uint64_t version = texture.Version();
    ASSERT_TRUE(texture.LoadImage(EncodePng(FilePicture())));
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 3);
    EXPECT_EQ(texture.GetPixel32(0, 0), Blue);  // row 0 is the bottom
    EXPECT_EQ(texture.GetPixel32(0, 2), Red);
    EXPECT_EQ(texture.GetPixel32(3, 2), White);
    EXPECT_NE(texture.Version(), version);  // loading uploads

    // And encoding turns it back: file order is kept through a round trip.
    auto again = DecodeImage(texture.EncodeToPNG());
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->pixels == FilePicture().pixels);
}

TEST(Texture2D, JpegKeepsTheOrientationToo) {
    Image bands{32, 32, std::vector<Color32>(32 * 32, Blue)};
    // JPEG is lossy, so the picture has two broad bands, and the samples stay well away from the
    // seam at row 16, where colours may smear. The checks use thresholds for the same reason.
    std::fill(bands.pixels.begin(), bands.pixels.begin() + 16 * 32, Red);  // top half
    Texture2D texture(1, 1);
    ASSERT_TRUE(texture.LoadImage(EncodeJpeg(bands, 95)));
    EXPECT_GT(texture.GetPixel32(4, 28).r, 200);  // near the top: red
    EXPECT_GT(texture.GetPixel32(4, 4).b, 200);   // near the bottom: blue
    auto decoded = DecodeImage(texture.EncodeToJPG(95));
    ASSERT_TRUE(decoded.has_value());
    // The decoded image is in file order again, so row 4 is now near the top and has to be red.
    EXPECT_GT(decoded->pixels[4 * 32 + 4].r, 200);
    EXPECT_GT(decoded->pixels[28 * 32 + 4].b, 200);
}

TEST(Texture2D, LoadImageOfBadBytesLeavesTheTextureAlone) {
    Texture2D texture(2, 2);
    texture.SetPixel32(1, 1, Red);
    const uint64_t version = texture.Version();
    StorageTestSupport::LogCapture log;
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    EXPECT_FALSE(texture.LoadImage(junk));
    // Size, pixels and version all have to survive, so a failed load must not touch the texture
    // before decoding has succeeded.
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(texture.GetPixel32(1, 1), Red);
    EXPECT_EQ(texture.Version(), version);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(Texture2D, OutOfRangeCoordinatesWrapOrClamp) {
    Texture2D texture(3, 2);
    // Each pixel stores its own coordinates as red and green, so the colour read back names the
    // pixel that was used.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) texture.SetPixel32(x, y, Color32(uint8_t(x), uint8_t(y), 0, 255));
    const struct {
        int x, y;
        TextureWrapMode mode;
        int ex, ey;
    } cases[] = {
        {-1, 0, TextureWrapMode::Repeat, 2, 0},    {3, 1, TextureWrapMode::Repeat, 0, 1},
        {-4, -3, TextureWrapMode::Repeat, 2, 1},   {7, 5, TextureWrapMode::Repeat, 1, 1},
        {-1, 0, TextureWrapMode::Clamp, 0, 0},     {3, 1, TextureWrapMode::Clamp, 2, 1},
        {-100, 100, TextureWrapMode::Clamp, 0, 1},
    };
    // Repeat needs a remainder that is never negative: x = -4 on a width of 3 gives 2, where the %
    // operator of C++ gives -1. Clamp takes the nearest edge, so (-100, 100) reads (0, 1).
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " mode " << int(c.mode));
        texture.wrapMode = c.mode;
        EXPECT_EQ(texture.GetPixel32(c.x, c.y), Color32(uint8_t(c.ex), uint8_t(c.ey), 0, 255));
    }
}

TEST(Texture2D, BilinearSamplingBlendsNeighbours) {
    Texture2D texture(2, 1);
    texture.SetPixel32(0, 0, Color32(0, 0, 0, 255));
    texture.SetPixel32(1, 0, Color32(255, 255, 255, 255));
    texture.wrapMode = TextureWrapMode::Clamp;
    // Pixel centres lie at (i + 0.5) / width, so on two pixels u = 0.25 and 0.75 hit one exactly
    // and u = 0.5 mixes both equally.
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(0.25f, 0.5f).r, 0.0f);  // pixel centre
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(0.75f, 0.5f).r, 1.0f);
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(0.5f, 0.5f).r, 0.5f);
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(0.0f, 0.5f).r, 0.0f);  // clamped edge
    texture.wrapMode = TextureWrapMode::Repeat;
    // At u = 0 the sample lies halfway between pixel -1 and pixel 0. Repeat turns -1 into the
    // white pixel 1, giving 0.5, while Clamp reads the black pixel twice.
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(0.0f, 0.5f).r, 0.5f);   // blends with the far side
    // A value like 1e30 does not fit an integer, so it has to be reduced before it becomes a pixel
    // index. Alpha is 1 in both pixels, so the check holds wherever the sample lands.
    EXPECT_FLOAT_EQ(texture.GetPixelBilinear(1e30f, 0.5f).a, 1.0f);  // huge values stay in range
}

TEST(Texture2D, SetPixels32NeedsTheExactCount) {
    Texture2D texture(2, 2);
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(texture.SetPixels32(std::vector<Color32>(3, Red)));
    // A list of the wrong length is refused as a whole; the three colours it does have are not
    // written.
    EXPECT_EQ(texture.GetPixel32(0, 0), Color32());
    EXPECT_TRUE(texture.SetPixels32(std::vector<Color32>(4, Red)));
    EXPECT_EQ(texture.GetPixel32(1, 1), Red);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(Texture2D, ApplyAndReinitialize) {
    Texture2D texture(2, 2);
    const uint64_t v0 = texture.Version();
    texture.SetPixel32(0, 0, Red);
    EXPECT_EQ(texture.Version(), v0);  // writes alone do not upload
    texture.Apply();
    EXPECT_GT(texture.Version(), v0);

    EXPECT_TRUE(texture.Reinitialize(5, 1));
    EXPECT_EQ(texture.width(), 5);
    EXPECT_EQ(texture.GetPixels32().size(), 5u);
    // The pixel was red before, so a new size also drops the old contents.
    EXPECT_EQ(texture.GetPixel32(0, 0), Color32());

    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(texture.Reinitialize(0, 4));
    EXPECT_FALSE(texture.Reinitialize(4, MaxImageDimension + 1));
    EXPECT_EQ(texture.width(), 5);
    Texture2D clamped(0, -3);  // a texture always has a pixel
    EXPECT_EQ(clamped.width(), 1);
    EXPECT_EQ(clamped.height(), 1);
    // The four messages cover the two refused sizes and the clamped constructor; the successful
    // calls came before the capture was opened.
    EXPECT_EQ(log.Count(), 4u);
}

class RenderTextureTest : public ::testing::Test {
protected:
    // Both settings are static and would leak into the next test. Resetting them here also covers
    // a test that leaves early through a failed ASSERT.
    void TearDown() override {
        RenderTexture::SetActive(nullptr);
        RenderTexture::SetCreateFailsForTesting(false);
    }
};

TEST_F(RenderTextureTest, ReadPixelsCopiesAndClipsFromTheActiveTarget) {
    RenderTexture target(4, 4);
    ASSERT_TRUE(target.Create());
    auto pixels = target.Pixels();
    // The target's pixels carry their own coordinates, and the constant 7 in blue tells a copied
    // pixel from an untouched one even at (0, 0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels[size_t(y) * 4 + x] = Color32(uint8_t(x), uint8_t(y), 7, 255);
    RenderTexture::SetActive(&target);

    // Clipping drops pixels but never shifts the rest. With the source at (-1, -1), the one pixel
    // that exists, (0, 0), still lands at (1, 1). With the destination at (2, -2), only source
    // column 0 and rows 2 and 3 fall inside the 3 x 3 texture.
    const struct {
        const char* name;
        RectInt source;
        int dx, dy;
        // expected (x, y) of the source pixel at each destination pixel of a 3 x 3 texture; -1 untouched
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"inside",
         {1, 1, 2, 2},
         0,
         0,
         {{1, 1}, {2, 1}, {-1, -1}, {1, 2}, {2, 2}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"offset",
         {0, 0, 2, 1},
         1,
         2,
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 0}, {1, 0}}},
        {"source past the corner",
         {3, 3, 5, 5},
         0,
         0,
         {{3, 3}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"negative source",
         {-1, -1, 2, 2},
         0,
         0,
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 0}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"destination past the edge",
         {0, 0, 4, 4},
         2,
         -2,
         {{-1, -1}, {-1, -1}, {0, 2}, {-1, -1}, {-1, -1}, {0, 3}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {"empty", {0, 0, 0, 3}, 0, 0, std::vector<std::pair<int, int>>(9, {-1, -1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D texture(3, 3);
        texture.ReadPixels(c.source, c.dx, c.dy);
        for (int i = 0; i < 9; ++i) {
            const auto [sx, sy] = c.expected[size_t(i)];
            // The texture is new in each round, so an untouched pixel still has the default
            // colour.
            const Color32 want = sx < 0 ? Color32() : Color32(uint8_t(sx), uint8_t(sy), 7, 255);
            EXPECT_EQ(texture.GetPixel32(i % 3, i / 3), want) << "at " << i % 3 << "," << i / 3;
        }
    }
}

TEST_F(RenderTextureTest, ReadPixelsWithoutATargetChangesNothing) {
    Texture2D texture(2, 2);
    texture.SetPixel32(0, 0, Red);
    StorageTestSupport::LogCapture log;
    texture.ReadPixels({0, 0, 2, 2}, 0, 0);
    EXPECT_EQ(texture.GetPixel32(0, 0), Red);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(RenderTextureTest, CreateReleaseDiscardAndActivation) {
    RenderTexture target(8, 4);
    EXPECT_FALSE(target.IsCreated());
    // A target is only a description until it is created: it has a size but no storage, so Pixels
    // is empty and Row gives null.
    EXPECT_TRUE(target.Pixels().empty());
    EXPECT_EQ(target.Row(0), nullptr);
    RenderTexture::SetActive(&target);  // activation creates
    EXPECT_TRUE(target.IsCreated());
    EXPECT_EQ(RenderTexture::Active(), &target);
    EXPECT_EQ(target.Pixels().size(), 32u);

    target.Clear(Red);
    EXPECT_EQ(target.Row(3)[7], Red);
    const uint64_t v = target.Version();
    target.DiscardContents();
    // Discarding keeps the storage but resets the pixels, and it counts as a change of version.
    // Release below gives up the storage itself.
    EXPECT_EQ(target.Pixels()[0], Color32());
    EXPECT_NE(target.Version(), v);

    target.Release();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_TRUE(target.Pixels().empty());
}

TEST_F(RenderTextureTest, ActiveIsEmptyOnceTheTargetIsDestroyed) {
    // The target comes from the registry, not the stack, because DestroyImmediate ends its life
    // here.
    auto* target = AssetRegistry::Create<RenderTexture>(2, 2);
    RenderTexture::SetActive(target);
    EXPECT_EQ(RenderTexture::Active(), target);
    Object::DestroyImmediate(target);
    EXPECT_EQ(RenderTexture::Active(), nullptr);
}

TEST_F(RenderTextureTest, DeviceLossDropsEveryCreatedTargetUntilCreatedAgain) {
    // The third target is never created, which shows that a loss does not bring storage to one
    // that had none.
    RenderTexture a(2, 2), b(3, 3), described(4, 4);
    a.Create();
    b.Create();
    a.Clear(Red);
    b.Clear(Blue);
    const uint64_t va = a.Version();
    RenderTexture::SimulateDeviceLoss();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
    EXPECT_FALSE(described.IsCreated());
    EXPECT_NE(a.Version(), va);  // renderers drop what they cached
    ASSERT_TRUE(a.Create());
    EXPECT_EQ(a.Pixels()[0], Color32());  // contents are gone
    EXPECT_FALSE(b.IsCreated());          // each target comes back on its own
}

TEST_F(RenderTextureTest, CreateCanBeMadeToFail) {
    RenderTexture target(2, 2);
    RenderTexture::SetCreateFailsForTesting(true);
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(target.Create());
    // Activation normally creates the target, so this is a second attempt that fails and leaves it
    // without storage.
    RenderTexture::SetActive(&target);
    EXPECT_FALSE(target.IsCreated());
    Texture2D texture(2, 2);
    texture.ReadPixels({0, 0, 2, 2}, 0, 0);  // refused, not a crash
    // Create, SetActive and ReadPixels were all refused, which accounts for the three messages.
    EXPECT_EQ(log.Count(), 3u);
    RenderTexture::SetCreateFailsForTesting(false);
    // The earlier failures leave no mark on the target, so it can be created once the switch is
    // off.
    EXPECT_TRUE(target.Create());
}

TEST(Sprite, CreateChecksTheRectangleAgainstTheTexture) {
    Texture2D texture(64, 32);
    const struct {
        Rect rect;
        bool ok;
    } cases[] = {
        {{0, 0, 64, 32}, true},   {{16, 8, 16, 16}, true}, {{48, 16, 16, 16}, true}, {{49, 0, 16, 16}, false},
        {{0, 17, 16, 16}, false}, {{-1, 0, 4, 4}, false},  {{0, 0, 0, 4}, false},    {{0, 0, NAN, 4}, false},
    };
    StorageTestSupport::LogCapture log;
    int failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height);
        Sprite* sprite = Sprite::Create(&texture, c.rect, {0.5f, 0.5f});
        EXPECT_EQ(sprite != nullptr, c.ok);
        if (sprite) {
            EXPECT_EQ(sprite->texture(), &texture);
            EXPECT_EQ(sprite->rect(), c.rect);
            Object::DestroyImmediate(sprite);
        } else {
            ++failures;
        }
    }
    EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}, {0, 0}), nullptr);
    // Five of the rectangles are refused and the null texture adds one more, so six messages are
    // due.
    EXPECT_EQ(log.Count(), size_t(failures) + 1);
}

TEST(Sprite, PivotInPixelsAndTheTextureRef) {
    auto* texture = AssetRegistry::Create<Texture2D>(40, 20);
    Sprite* sprite = Sprite::Create(texture, {10, 0, 20, 10}, {0.25f, 1.0f}, 50.0f);
    ASSERT_NE(sprite, nullptr);
    // The pivot is scaled by the rectangle, not the texture, and counts from the rectangle's own
    // corner: 0.25 * 20 = 5 and 1 * 10 = 10.
    EXPECT_EQ(sprite->pivot(), Vector2(5.0f, 10.0f));
    EXPECT_EQ(sprite->normalizedPivot(), Vector2(0.25f, 1.0f));
    EXPECT_EQ(sprite->pixelsPerUnit(), 50.0f);
    Object::DestroyImmediate(texture);
    EXPECT_EQ(sprite->texture(), nullptr);  // a destroyed texture reads as missing
    Object::DestroyImmediate(sprite);
}

}  // namespace

namespace {

TEST(Texture2D, APictureTakenOverEndsUpAsACopiedOneWouldForEveryHeight) {
    // Turning the rows over swaps them in pairs, so odd heights leave a middle row in place and a
    // height of 1 has nothing to swap.
    for (int height : {1, 2, 5, 6}) {
        SCOPED_TRACE(height);
        Platform::Image image{3, height, {}};
        // The index goes into red, and with at most 18 pixels it never wraps, so any misplaced
        // pixel shows.
        for (int i = 0; i < 3 * height; ++i)
            image.pixels.push_back(Platform::Color32{uint8_t(i), uint8_t(i * 7), 9, 255});
        Platform::Texture2D copied(1, 1), taken(1, 1);
        // The copy has to be made first, because moving the image away leaves its pixels
        // unspecified.
        copied.FromImage(image);
        taken.FromImage(std::move(image));
        EXPECT_EQ(taken.width(), 3);
        EXPECT_EQ(taken.height(), height);
        EXPECT_EQ(taken.GetPixels32(), copied.GetPixels32());
    }
}

}  // namespace
