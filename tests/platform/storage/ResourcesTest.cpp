/*
 * Checks loading of built-in content against a real directory tree. The fixture writes small
 * pictures and text files into a temporary root before each test and points Paths at it, so
 * lookups go through the real File, codec and texture code. Resources and AssetRegistry keep
 * process-wide state, so teardown unpins and releases what a test loaded before the next one
 * starts. Failures are checked twice: by the null or empty result and by the log lines that
 * LogCapture collects.
 */
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>

#include "platform/core/Assets.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/Resources.h"
#include "platform/storage/TestTempDir.h"

using namespace Platform;

namespace {

Image Filled(int w, int h, Color32 c) { return Image{w, h, std::vector<Color32>(size_t(w) * h, c)}; }

// A real PNG of w x h one-bit grey pixels, all black: a few kilobytes of file
// that decode to w * h * 4 bytes.
std::vector<uint8_t> BlackOneBitPng(uint32_t w, uint32_t h) {
    // One-bit rows are padded to whole bytes: width 4097 needs (4097 + 7) / 8 = 513 bytes a row,
    // width 4096 needs 512. Zero bits are black in a greyscale picture.
    std::vector<uint8_t> raw(size_t((w + 7) / 8) * h, 0);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding; otherwise there is no internal buffer to fetch below.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{w, h, 1, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG says the rows are already in the header's own layout, and FINALIZE writes the
    // closing chunk that makes the file complete.
    spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int err = 0;
    // The library hands the buffer over to the caller, so it is copied into a vector and then
    // released with free, not delete.
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
    std::vector<uint8_t> png(buffer, buffer + size);
    free(buffer);
    spng_ctx_free(ctx);
    return png;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the content root is filled; the tests reach their files through it.
        Paths::Configure({root / "data", root / "content", root / "cache", root / "pictures"});
        File::CreateDirectory(root / "content/drawings");
        File::WriteAllBytes(root / "content/drawings/cat.png", EncodePng(Filled(6, 4, {255, 0, 0, 255})));
        File::WriteAllBytes(root / "content/drawings/dog.jpg", EncodeJpeg(Filled(16, 8, {0, 0, 255, 255})));
        // Both forms: the PNG wins.
        File::WriteAllBytes(root / "content/drawings/both.png", EncodePng(Filled(2, 2, {0, 255, 0, 255})));
        File::WriteAllBytes(root / "content/drawings/both.jpg", EncodeJpeg(Filled(8, 8, {0, 0, 0, 255})));
        // The file exists under a picture's name, so the failure comes from decoding and not from
        // the lookup.
        File::WriteAllText(root / "content/drawings/broken.png", "not a picture");
        File::WriteAllText(root / "content/notes.txt", "hello");
        File::WriteAllText(root / "secret.txt", "outside");
    }
    void TearDown() override {
        // UnloadAll drops the pins first; UnloadUnused can release the textures only after that.
        // Cached textures would otherwise answer the next test, which uses the same resource names
        // in another directory.
        Resources::UnloadAll();
        AssetRegistry::UnloadUnused();
        Paths::Reset();
    }
    // Built before SetUp and destroyed after TearDown, so the files outlast everything that reads
    // them.
    StorageTestSupport::TempDir root;
};

TEST_F(ResourcesTest, LoadsTexturesByPathWithoutExtension) {
    Texture2D* cat = Resources::Load<Texture2D>("drawings/cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->width(), 6);
    EXPECT_EQ(cat->height(), 4);
    EXPECT_EQ(cat->Name(), "cat");
    // PNG is lossless, so the exact colour can be compared; for the JPEG only the size is checked.
    EXPECT_EQ(cat->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    Texture2D* dog = Resources::Load<Texture2D>("drawings/dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->width(), 16);
    Texture2D* both = Resources::Load<Texture2D>("drawings/both");
    ASSERT_NE(both, nullptr);
    // both.png is 2 wide and both.jpg 8, so the width tells which file was read.
    EXPECT_EQ(both->width(), 2);
}

TEST_F(ResourcesTest, RepeatedLoadsShareOneTextureThatSurvivesUnloading) {
    Texture2D* first = Resources::Load<Texture2D>("drawings/cat");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Resources::Load<Texture2D>("drawings/cat"), first);
    AssetRegistry::UnloadUnused();
    // The test holds only a raw pointer, so what keeps the texture alive here is the pin held by
    // Resources.
    EXPECT_TRUE(IsAlive(first));
    EXPECT_EQ(Resources::Load<Texture2D>("drawings/cat"), first);

    Object::DestroyImmediate(first);  // destroyed: the next load reads the file again
    Texture2D* again = Resources::Load<Texture2D>("drawings/cat");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width(), 6);

    const auto handle = again->Handle();  // tells whether the texture still exists, without holding it
    Resources::UnloadAll();
    AssetRegistry::UnloadUnused();  // unpinned and unreferenced: released
    EXPECT_EQ(handle->target, nullptr);
    EXPECT_NE(Resources::Load<Texture2D>("drawings/cat"), nullptr);
}

TEST_F(ResourcesTest, MissingBrokenAndEscapingPathsGiveNothing) {
    // Covers a missing file, an undecodable one, climbs out of the root at the start and in the
    // middle, an absolute path, and a backslash in a path that loads with a forward slash.
    const char* paths[] = {"drawings/none", "drawings/broken", "../secret", "drawings/../../secret",
                           "/etc/passwd",   "drawings\\cat",   ""};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // A new capture for each path, so a line logged for one cannot satisfy the check of the
        // next.
        StorageTestSupport::LogCapture log;
        EXPECT_EQ(Resources::Load<Texture2D>(path), nullptr);
        EXPECT_GE(log.Count(), 1u);
    }
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(Resources::LoadText("../secret.txt", File::MaxTextBytes).has_value());
    EXPECT_FALSE(Resources::LoadBytes("/etc/hostname", File::MaxPictureBytes).has_value());
    EXPECT_FALSE(Resources::Exists("../secret.txt"));
    // Three calls but two lines: this fits one message for each failed load and none from Exists,
    // where false is an ordinary answer.
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(ResourcesTest, FilesAndExistence) {
    EXPECT_EQ(Resources::LoadText("notes.txt", File::MaxTextBytes), "hello");
    // Raw bytes are asked for by full file name, unlike textures, which are named without the
    // extension.
    auto bytes = Resources::LoadBytes("drawings/cat.png", File::MaxPictureBytes);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(IsPng(bytes->data(), bytes->size()));
    EXPECT_TRUE(Resources::Exists("notes.txt"));
    EXPECT_TRUE(Resources::Exists("drawings/cat"));  // as a texture
    EXPECT_TRUE(Resources::Exists("drawings/dog.jpg"));
    EXPECT_FALSE(Resources::Exists("drawings/none"));
    EXPECT_FALSE(Resources::Exists("drawings"));  // a directory is no resource
}

// A small file whose header asks for more pixels than any built-in picture
// has is refused before decoding; the same file is a valid picture otherwise.
TEST_F(ResourcesTest, ContentPicturesHaveAPixelCapOfTheirOwn) {
    // 4097 x 4096 is 16,781,312 pixels, one column of 4096 more than the 16,777,216 of the picture
    // accepted below, so the two sizes pin the cap from both sides.
    const auto huge = BlackOneBitPng(4097, 4096);
    ASSERT_LT(huge.size(), 64u << 10);
    File::WriteAllBytes(root / "content/drawings/huge.png", huge);
    StorageTestSupport::LogCapture log;
    EXPECT_EQ(Resources::Load<Texture2D>("drawings/huge"), nullptr);
    // The text of the message proves that the pixel cap refused the file, not some other loading
    // error.
    EXPECT_TRUE(log.Contains("pixels allowed here"));
    EXPECT_TRUE(log.Contains("huge.png"));

    const auto fits = BlackOneBitPng(4096, 4096);
    File::WriteAllBytes(root / "content/drawings/fits.png", fits);
    Texture2D* texture = Resources::Load<Texture2D>("drawings/fits");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 4096);
}

}  // namespace
