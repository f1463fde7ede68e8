/*
 * Checks the helpers that turn sprites, textures and render targets into readable textures,
 * encoded image bytes and files, and back again. A small atlas with a different colour in each
 * quadrant serves as the source, so a wrong offset or a flipped row shows up as a wrong colour.
 * File tests work inside a temporary directory, and textures handed to the fixture's owner are
 * destroyed when the test ends. The active render target is global state, so it is reset after
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/GraphicsUtilities.h"
#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "platform/storage/TestTempDir.h"

using Mervanta::Utilities::GraphicsUtilities;
using namespace Platform;

namespace {

constexpr Color32 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, Yellow{255, 255, 0, 255};

// Destroys the textures a test made.
struct Owned {
    // Objects are destroyed in the order they were added, when the fixture itself goes away after
    // TearDown.
    std::vector<Object*> objects;
    template <class T>
    T* operator()(T* object) {
        // Null is passed through without being stored, so a call can be wrapped first and its
        // result checked for null afterwards.
        if (object) objects.push_back(object);
        return object;
    }
    ~Owned() {
        for (Object* o : objects) Object::DestroyImmediate(o);
    }
};

// An 8 x 8 atlas in four 4 x 4 quadrants: lower-left red, lower-right green,
// upper-left blue, upper-right yellow.
Texture2D* MakeAtlas(Owned& own) {
    auto* atlas = own(AssetRegistry::Create<Texture2D>(8, 8));
    // Row 0 is the bottom row, so y < 4 selects the lower half: (5, 1) is green and (5, 6) is
    // yellow.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) atlas->SetPixel32(x, y, y < 4 ? (x < 4 ? Red : Green) : (x < 4 ? Blue : Yellow));
    atlas->Apply();
    return atlas;
}

class GraphicsUtilitiesTest : public ::testing::Test {
protected:
    // The active target outlives a single test, and one test points it at a local RenderTexture,
    // so it is cleared before the next test can see it.
    void TearDown() override { RenderTexture::SetActive(nullptr); }
    StorageTestSupport::TempDir dir;
    Owned own;
};

TEST_F(GraphicsUtilitiesTest, SpriteTextureIsTheSpritesOwnBlockOfTheAtlas) {
    Texture2D* atlas = MakeAtlas(own);
    const struct {
        Rect rect;
        Color32 colour;
    } cases[] = {
        {{0, 0, 4, 4}, Red},
        {{4, 0, 4, 4}, Green},
        {{0, 4, 4, 4}, Blue},
        {{4, 4, 4, 4}, Yellow},  // read from (4, 4), not from the atlas origin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        Sprite* sprite = own(Sprite::Create(atlas, c.rect, {0.5f, 0.5f}));
        ASSERT_NE(sprite, nullptr);
        // The helper returns a new texture that the caller has to destroy, hence the wrapping in
        // own.
        Texture2D* texture = own(GraphicsUtilities::GetImageTexture2D(sprite));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 4);
        EXPECT_EQ(texture->height(), 4);
        for (const Color32& p : texture->GetPixels32()) EXPECT_EQ(p, c.colour);
    }
    // A block across quadrants keeps its layout.
    Sprite* middle = own(Sprite::Create(atlas, {2, 3, 4, 2}, {0, 0}));
    Texture2D* texture = own(GraphicsUtilities::GetImageTexture2D(middle));
    // The block starts at atlas pixel (2, 3), so its pixel (3, 1) is atlas pixel (5, 4). Columns 2
    // and 3 lie on the left and 4 and 5 on the right, while row 3 is in the lower half and row 4
    // in the upper.
    EXPECT_EQ(texture->GetPixel32(0, 0), Red);
    EXPECT_EQ(texture->GetPixel32(3, 0), Green);
    EXPECT_EQ(texture->GetPixel32(0, 1), Blue);
    EXPECT_EQ(texture->GetPixel32(3, 1), Yellow);

    // The cast picks the overload, since a bare nullptr would fit both the sprite and the render
    // target version.
    EXPECT_EQ(GraphicsUtilities::GetImageTexture2D(static_cast<const Sprite*>(nullptr)), nullptr);
}

TEST_F(GraphicsUtilitiesTest, RenderTargetReadBackRestoresTheActiveTarget) {
    // Width and height differ, so swapping them anywhere in the read-back would fail the size
    // checks.
    RenderTexture target(5, 3), other(2, 2);
    target.Create();
    target.Clear(Blue);
    // Marks the last pixel of the last row, which is read back below as (4, 2); a vertical flip
    // would move it to (4, 0).
    target.Row(2)[4] = Red;
    // Another target is made active first, because reading back has to leave the caller's choice
    // in place, on success and on failure alike.
    RenderTexture::SetActive(&other);
    Texture2D* texture = own(GraphicsUtilities::GetImageTexture2D(&target));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 5);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->GetPixel32(4, 2), Red);
    EXPECT_EQ(texture->GetPixel32(0, 0), Blue);
    EXPECT_EQ(RenderTexture::Active(), &other);
    EXPECT_EQ(GraphicsUtilities::GetImageTexture2D(static_cast<RenderTexture*>(nullptr)), nullptr);

    RenderTexture::SetCreateFailsForTesting(true);
    // Create is not called on this target, so it has no contents when the read-back starts, and
    // making them is set to fail.
    RenderTexture lost(2, 2);
    StorageTestSupport::LogCapture log;
    EXPECT_EQ(GraphicsUtilities::GetImageTexture2D(&lost), nullptr);
    EXPECT_EQ(RenderTexture::Active(), &other);
    // The flag is static and would carry over into later tests. Only EXPECT checks stand before
    // this line, so a failed check does not return early and skip the reset.
    RenderTexture::SetCreateFailsForTesting(false);
}

TEST_F(GraphicsUtilitiesTest, EncodingTexturesAndTargets) {
    Texture2D* atlas = MakeAtlas(own);
    auto png = GraphicsUtilities::GetImageBytes(atlas);
    ASSERT_TRUE(png.has_value());
    auto decoded = DecodeImage(*png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels[0], Blue);  // the file's first pixel is the upper-left
    // Index 63 is 7 * 8 + 7, the lower-right corner, because decoded rows run from top to bottom
    // while texture rows run from bottom to top.
    EXPECT_EQ(decoded->pixels[63], Green);

    auto jpeg = GraphicsUtilities::GetJpegImageBytes(atlas);
    ASSERT_TRUE(jpeg.has_value());
    // JPEG is lossy, so the format is checked here rather than exact pixel values.
    EXPECT_TRUE(IsJpeg(jpeg->data(), jpeg->size()));

    RenderTexture target(6, 6);
    target.Create();
    target.Clear(Green);
    // Counted before encoding a render target, which goes through a temporary texture that has to
    // be destroyed again.
    const size_t before = AssetRegistry::Count();
    auto targetPng = GraphicsUtilities::GetImageBytes(&target);
    auto targetJpeg = GraphicsUtilities::GetJpegImageBytes(&target);
    EXPECT_EQ(AssetRegistry::Count(), before);  // the read-back textures are not left behind
    ASSERT_TRUE(targetPng.has_value());
    EXPECT_EQ(DecodeImage(*targetPng)->pixels[0], Green);
    ASSERT_TRUE(targetJpeg.has_value());
    EXPECT_EQ(DecodeImage(*targetJpeg)->width, 6);

    EXPECT_FALSE(GraphicsUtilities::GetImageBytes(static_cast<const Texture2D*>(nullptr)).has_value());
    EXPECT_FALSE(GraphicsUtilities::GetImageBytes(static_cast<RenderTexture*>(nullptr)).has_value());
    EXPECT_FALSE(GraphicsUtilities::GetJpegImageBytes(static_cast<const Texture2D*>(nullptr)).has_value());
    EXPECT_FALSE(GraphicsUtilities::GetJpegImageBytes(static_cast<RenderTexture*>(nullptr)).has_value());
}

TEST_F(GraphicsUtilitiesTest, SaveImageCreatesDirectoriesAndReplacesFiles) {
    const std::vector<uint8_t> first = {1, 2, 3}, second = {9};
    // None of the three directories exists yet, so the first save has to create the whole chain.
    const std::string path = dir / "projects/new/deep/preview.png";
    EXPECT_TRUE(GraphicsUtilities::SaveImage(first, path));
    EXPECT_EQ(File::ReadAllBytes(path, Platform::File::MaxPictureBytes), first);
    // The second content is shorter on purpose: writing over the old file without truncating it
    // would leave 9, 2, 3.
    EXPECT_TRUE(GraphicsUtilities::SaveImage(second, path));
    EXPECT_EQ(File::ReadAllBytes(path, Platform::File::MaxPictureBytes), second);

    // An encoder that failed hands over an empty optional, which has to end as false without
    // creating a file.
    EXPECT_FALSE(GraphicsUtilities::SaveImage(std::optional<std::vector<uint8_t>>(), dir / "absent.png"));
    EXPECT_FALSE(File::Exists(dir / "absent.png"));

    // File-system errors come back as false with a log line, never as an exception.
    File::WriteAllText(dir / "plainfile", "x");
    StorageTestSupport::LogCapture log;
    // A plain file stands where a directory is needed, so the path below it cannot be created.
    EXPECT_FALSE(GraphicsUtilities::SaveImage(first, dir / "plainfile/sub/a.png"));
    EXPECT_FALSE(GraphicsUtilities::SaveImage(first, dir.Path()));  // a directory is in the way
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(GraphicsUtilitiesTest, SavingTargetsAndJpegsByKind) {
    RenderTexture target(4, 4);
    target.Create();
    target.Clear(Red);
    Texture2D* atlas = MakeAtlas(own);
    EXPECT_TRUE(GraphicsUtilities::SaveImage(&target, dir / "a/target.png"));
    // Passing the base type Texture selects the overload that has to find out at run time which
    // kind of texture it was given.
    EXPECT_TRUE(GraphicsUtilities::SaveJpegImage(static_cast<Texture*>(atlas), dir / "b/atlas.jpg"));
    EXPECT_TRUE(GraphicsUtilities::SaveJpegImage(static_cast<Texture*>(&target), dir / "b/target.jpg"));
    auto png = File::ReadAllBytes(dir / "a/target.png", Platform::File::MaxPictureBytes);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(DecodeImage(*png)->pixels[5], Red);
    for (const char* name : {"b/atlas.jpg", "b/target.jpg"}) {
        auto bytes = File::ReadAllBytes(dir / name, Platform::File::MaxPictureBytes);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(IsJpeg(bytes->data(), bytes->size()));
    }

    // A texture that is neither a Texture2D nor a RenderTexture, so saving it has to be refused
    // without leaving a file.
    struct OtherTexture : Texture {
        OtherTexture() : Texture(1, 1, "other") {}
    } other;
    EXPECT_FALSE(GraphicsUtilities::SaveJpegImage(static_cast<Texture*>(&other), dir / "other.jpg"));
    EXPECT_FALSE(GraphicsUtilities::SaveImage(static_cast<RenderTexture*>(nullptr), dir / "null.png"));
    EXPECT_FALSE(File::Exists(dir / "other.jpg"));
    EXPECT_FALSE(File::Exists(dir / "null.png"));
}

TEST_F(GraphicsUtilitiesTest, LoadImageFromFiles) {
    Texture2D* atlas = MakeAtlas(own);
    ASSERT_TRUE(GraphicsUtilities::SaveImage(GraphicsUtilities::GetImageBytes(atlas), dir / "atlas.png"));
    Texture2D* loaded = own(GraphicsUtilities::LoadImage(dir / "atlas.png"));
    ASSERT_NE(loaded, nullptr);
    // PNG is lossless, so all 64 pixels must match; this also shows that the row flip made when
    // encoding is undone when loading.
    EXPECT_EQ(loaded->GetPixels32(), atlas->GetPixels32());

    // An empty file and a file with the wrong content fail differently: the first gives null
    // silently, the second also logs a line.
    File::WriteAllBytes(dir / "empty.png", {});
    File::WriteAllText(dir / "text.png", "hello");
    StorageTestSupport::LogCapture log;
    EXPECT_EQ(GraphicsUtilities::LoadImage(dir / "missing.png"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.png"));  // looking does not create
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(GraphicsUtilities::LoadImage(dir / "empty.png"), nullptr);
    EXPECT_EQ(GraphicsUtilities::LoadImage(dir / "text.png"), nullptr);
    EXPECT_EQ(GraphicsUtilities::LoadImage(dir.Path()), nullptr);
    EXPECT_EQ(log.Count(), 1u);  // only the file that failed to decode
}

TEST_F(GraphicsUtilitiesTest, BlackAndWhiteThreshold) {
    // A pixel turns white only if red, green and blue each reach the threshold; otherwise it turns
    // black. For {199, 250, 250} against 200 the average is 233, yet 199 falls short, so the
    // result is black. A NaN threshold gives black because comparisons with NaN are false.
    const struct {
        Color32 pixel;
        float threshold;
        bool white;
    } cases[] = {
        {{0, 0, 0, 0}, 0.0f, true},
        {{12, 200, 3, 255}, -5.0f, true},
        {{255, 255, 255, 255}, 256.0f, false},
        {{255, 255, 255, 255}, 255.0f, true},
        {{200, 200, 199, 255}, 200.0f, false},
        {{200, 200, 200, 255}, 200.0f, true},
        {{199, 250, 250, 255}, 200.0f, false},
        {{200, 200, 200, 0}, 200.0f, true},  // alpha takes no part
        {{200, 200, 200, 255}, 199.5f, true},
        {{199, 199, 199, 255}, 199.5f, false},
        {{255, 255, 255, 255}, NAN, false},
    };
    // One texture serves all cases, since each case overwrites its only pixel before the call.
    Texture2D texture(1, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        texture.SetPixel32(0, 0, cases[i].pixel);
        GraphicsUtilities::CleanBlackAndWhiteTexture(&texture, cases[i].threshold);
        // The result is opaque in both outcomes, even for the cases whose input alpha is 0.
        EXPECT_EQ(texture.GetPixel32(0, 0), cases[i].white ? Color32(255, 255, 255, 255) : Color32(0, 0, 0, 255));
    }
    GraphicsUtilities::CleanBlackAndWhiteTexture(nullptr, 10.0f);  // no effect, no crash
}

}  // namespace
