/*
 * Tests the PNG and JPEG encoders, the whole-picture decoder and the decoder that works in steps.
 * Helpers make repeatable noise and gradients, and others alter the bytes of an encoded file so
 * that its header promises a different size. Good files are encoded and decoded again, exactly for
 * PNG and within a margin for JPEG. Bad files must give no picture and one log line, or an error
 * text when the caller passes a string for it. The step tests at the end compare the number of
 * steps, the pixels and the refusals with what a whole decode does.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <spng.h>

#include <cstring>
#include <functional>
#include <random>

#include "platform/graphics/ImageCodec.h"
#include "platform/storage/TestTempDir.h"

using Platform::Color32;
using Platform::DecodeImage;
using Platform::EncodeJpeg;
using Platform::EncodePng;
using Platform::Image;

namespace {

// The same seed gives the same picture each time, which lets tests build two equal images or
// change a single pixel. One random number supplies all four channels of a pixel, and an opaque
// picture just ignores its top byte.
Image Noise(int width, int height, bool opaque, uint32_t seed) {
    Image image{width, height, std::vector<Color32>(size_t(width) * height)};
    std::mt19937 rng(seed);
    for (auto& p : image.pixels) {
        const uint32_t v = rng();
        p = Color32(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), opaque ? 255 : uint8_t(v >> 24));
    }
    return image;
}

// Smooth picture: what JPEG is made for.
Image Gradient(int width, int height) {
    // Dividing by the full width and height also works for a side of 1, but 255 is never reached:
    // at width 100 the last column is 99 * 255 / 100 = 252.
    Image image{width, height, std::vector<Color32>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[size_t(y) * width + x] =
                Color32(uint8_t(x * 255 / width), uint8_t(y * 255 / height), 128, 255);
    return image;
}

// Decodes from a buffer of exactly the given size, so that a sanitizer build
// catches any read past the end.
std::optional<Image> DecodeExact(const std::vector<uint8_t>& bytes, size_t size) {
    // An empty input still gets one byte of memory but is passed on with size 0, and the copy is
    // skipped.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), bytes.data(), size);
    return DecodeImage(exact.get(), size);
}

// PNG stores its integers with the highest byte first, whatever the machine's own order.
void WriteBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Sets the IHDR size and fixes its CRC, so that only the size lies.
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    // The signature takes 8 bytes, then the chunk's length and type take 4 each, which puts the
    // width at 16 and the height at 20. The checksum at 29 covers the type and the 13 data bytes,
    // hence 17 bytes from offset 12. It must be computed after both sizes are written.
    WriteBe32(&png[16], width);
    WriteBe32(&png[20], height);
    WriteBe32(&png[29], libdeflate_crc32(0, &png[12], 17));
    return png;
}

// Sets the size in the JPEG's start-of-frame segment.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpg, uint16_t width, uint16_t height) {
    // Walks the segments from just after the two-byte start marker. A segment's length counts its
    // own two bytes but not the marker, so the next one is 2 + length further on: a length of 16
    // at offset 2 leads to offset 20.
    for (size_t i = 2; i + 9 < jpg.size();) {
        if (jpg[i] != 0xFF) break;
        const uint8_t marker = jpg[i + 1];
        const size_t length = size_t(jpg[i + 2]) << 8 | jpg[i + 3];
        // 0xC0 starts a baseline frame and 0xC2 a progressive one. Height comes before width,
        // after the two length bytes and one byte of precision.
        if (marker == 0xC0 || marker == 0xC2) {
            jpg[i + 5] = uint8_t(height >> 8), jpg[i + 6] = uint8_t(height);
            jpg[i + 7] = uint8_t(width >> 8), jpg[i + 8] = uint8_t(width);
            return jpg;
        }
        i += 2 + length;
    }
    // Marks the test as failed but does not stop it, and the bytes are returned unchanged.
    ADD_FAILURE() << "no start-of-frame segment";
    return jpg;
}

TEST(PngCodec, RoundTripIsExactForEveryWriterSetting) {
    // The sizes cover a single pixel, odd widths, one pixel more than 256, and both opaque and
    // translucent content. With five filters and four levels this makes 100 encodings.
    const Image images[] = {Noise(1, 1, false, 1), Noise(3, 7, true, 2), Noise(257, 13, false, 3),
                            Noise(64, 64, true, 4), Gradient(100, 37)};
    const Platform::PngFilter filters[] = {Platform::PngFilter::None, Platform::PngFilter::Sub, Platform::PngFilter::Up,
                                           Platform::PngFilter::Paeth, Platform::PngFilter::Adaptive};
    for (const auto& image : images)
        for (auto filter : filters)
            for (int level : {0, 1, 6, 12}) {
                SCOPED_TRACE(testing::Message()
                             << image.width << "x" << image.height << " filter " << int(filter) << " level " << level);
                const auto png = EncodePng(image, {level, filter});
                ASSERT_TRUE(Platform::IsPng(png.data(), png.size()));
                auto decoded = DecodeImage(png);
                ASSERT_TRUE(decoded.has_value());
                EXPECT_EQ(decoded->width, image.width);
                EXPECT_EQ(decoded->height, image.height);
                EXPECT_TRUE(decoded->pixels == image.pixels);
            }
}

TEST(PngCodec, OpaquePicturesAreWrittenWithoutAlpha) {
    auto opaque = EncodePng(Noise(16, 16, true, 5));
    auto translucent = Noise(16, 16, true, 5);
    // One pixel that is not fully opaque is enough to make the writer keep alpha for the whole
    // picture. Otherwise the image equals the opaque one, since the seed is the same.
    translucent.pixels[100].a = 254;
    auto withAlpha = EncodePng(translucent);
    EXPECT_EQ(opaque[25], 2);     // IHDR colour type: truecolour
    EXPECT_EQ(withAlpha[25], 6);  // truecolour with alpha
    EXPECT_EQ(DecodeImage(withAlpha)->pixels[100].a, 254);
}

TEST(PngCodec, DecodesOtherFormatsToRgba) {
    // An 8-bit grey PNG and a 16-bit RGB one, written by libspng.
    auto write = [](int colorType, int depth, const std::vector<uint8_t>& raw, int w, int h) {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr{uint32_t(w), uint32_t(h), uint8_t(depth), uint8_t(colorType), 0, 0, 0};
        spng_set_ihdr(ctx, &ihdr);
        spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE);  // big-endian samples
        size_t size = 0;
        int err = 0;
        auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &err));
        // The buffer belongs to the caller once libspng has handed it over, so it is copied into
        // the vector first and then released with free.
        std::vector<uint8_t> png(buffer, buffer + size);
        free(buffer);
        spng_ctx_free(ctx);
        return png;
    };
    auto grey = DecodeImage(write(SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 100, 200, 255}, 2, 2));
    ASSERT_TRUE(grey.has_value());
    // A grey sample is repeated in red, green and blue, and alpha is filled in as 255.
    EXPECT_EQ(grey->pixels[1], Color32(100, 100, 100, 255));
    EXPECT_EQ(grey->pixels[3], Color32(255, 255, 255, 255));
    auto deep = DecodeImage(write(SPNG_COLOR_TYPE_TRUECOLOR, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}, 1, 1));
    ASSERT_TRUE(deep.has_value());
    // Each 16-bit sample is reduced to its high byte: 0x1234 becomes 0x12 and 0xABCD becomes 0xAB.
    EXPECT_EQ(deep->pixels[0], Color32(0x12, 0xAB, 0xFF, 255));
}

TEST(JpegCodec, RoundTripKeepsSizeAndLooksAlike) {
    const Image image = Gradient(120, 80);
    for (int quality : {30, 75, 95}) {
        SCOPED_TRACE(quality);
        const auto jpg = EncodeJpeg(image, quality);
        ASSERT_TRUE(Platform::IsJpeg(jpg.data(), jpg.size()));
        auto decoded = DecodeImage(jpg);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->width, 120);
        ASSERT_EQ(decoded->height, 80);
        double error = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            error += std::abs(int(decoded->pixels[i].r) - int(image.pixels[i].r));
            error += std::abs(int(decoded->pixels[i].g) - int(image.pixels[i].g));
            EXPECT_EQ(decoded->pixels[i].a, 255);
        }
        // The mean error per sample over red and green, hence the factor 2; blue is constant in
        // this picture and is not counted. For 9600 pixels the summed error must stay below 4 *
        // 19200 = 76800.
        EXPECT_LT(error / double(image.pixels.size() * 2), 4.0);
    }
    EXPECT_LT(EncodeJpeg(Noise(64, 64, true, 9), 30).size(), EncodeJpeg(Noise(64, 64, true, 9), 95).size());
    // Out-of-range qualities are clamped, not refused.
    EXPECT_FALSE(EncodeJpeg(image, 0).empty());
    EXPECT_FALSE(EncodeJpeg(image, 1000).empty());
}

TEST(ImageCodec, EncodersRefuseMalformedImages) {
    StorageTestSupport::LogCapture log;
    // In turn: no pixels at all, three pixels for a 2 x 2 picture, a negative width, and a picture
    // whose pixel count is right but whose width is too large.
    const Image bad[] = {
        Image{0, 0, {}},
        Image{2, 2, std::vector<Color32>(3)},
        Image{-1, 4, {}},
        Image{20000, 1, std::vector<Color32>(20000)},
    };
    for (const auto& image : bad) {
        EXPECT_TRUE(EncodePng(image).empty());
        EXPECT_TRUE(EncodeJpeg(image).empty());
    }
    // Each of the four images goes through both encoders, and every refusal writes one line, so 8
    // are expected.
    EXPECT_EQ(log.Count(), 2 * std::size(bad));
}

struct MalformedCase {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Builds its inputs from fixed seeds, so a failing case can be repeated by its name. Each is
// derived from a good file by cutting it, changing its header or damaging its data, or is made up
// from scratch.
std::vector<MalformedCase> MalformedInputs() {
    const auto png = EncodePng(Noise(96, 64, false, 21));
    const auto jpg = EncodeJpeg(Gradient(96, 64), 80);
    std::vector<MalformedCase> cases;
    auto cut = [&](const std::string& kind, const std::vector<uint8_t>& full, std::initializer_list<size_t> offsets) {
        for (size_t at : offsets)
            cases.push_back(
                {kind + " cut at " + std::to_string(at), std::vector<uint8_t>(full.begin(), full.begin() + at)});
    };
    // The cuts include the end of the signature at 8 and the end of the header chunk at 33. The
    // closing chunk is 12 bytes long, so leaving off 13 also takes the last byte of the chunk
    // before it, while leaving off 1 damages only the closing chunk.
    cut("png", png, {1, 8, 12, 20, 33, 40, png.size() / 2, png.size() - 13, png.size() - 1});
    cut("jpeg", jpg, {1, 2, 3, 20, 100, jpg.size() / 2, jpg.size() - 3});

    cases.push_back({"png taller than its data", WithPngSize(png, 96, 640)});
    cases.push_back({"png wider than its data", WithPngSize(png, 960, 64)});
    cases.push_back({"png with a zero side", WithPngSize(png, 0, 64)});
    cases.push_back({"png declaring 20000 x 20000", WithPngSize(png, 20000, 20000)});
    cases.push_back({"png declaring 16384 x 16384 in a small file", WithPngSize(png, 16384, 16384)});
    cases.push_back({"png declaring 4 billion wide", WithPngSize(png, 0xFFFFFFFFu, 1)});
    auto badCrc = png;
    // Offset 20 is the highest byte of the height. The checksum that WithPngSize would have
    // renewed is now wrong.
    badCrc[20] ^= 1;  // size changed, CRC left alone
    cases.push_back({"png with a bad header checksum", badCrc});
    auto badData = png;
    badData[png.size() / 2] ^= 0x55;
    cases.push_back({"png with damaged pixel data", badData});

    cases.push_back({"jpeg taller than its data", WithJpegSize(jpg, 96, 2000)});
    cases.push_back({"jpeg declaring 20000 x 20000", WithJpegSize(jpg, 20000, 20000)});
    cases.push_back({"jpeg declaring 16000 x 16000 in a small file", WithJpegSize(jpg, 16000, 16000)});
    cases.push_back({"jpeg with a zero side", WithJpegSize(jpg, 96, 0)});

    std::mt19937 rng(5);
    std::vector<uint8_t> garbage(4000);
    for (auto& b : garbage) b = uint8_t(rng());
    cases.push_back({"garbage", garbage});
    auto pngGarbage = garbage;
    // With the eight signature bytes in place the data is taken for a PNG, so the fault has to be
    // found by the PNG reader and not by the format check.
    std::memcpy(pngGarbage.data(), png.data(), 8);
    cases.push_back({"png signature then garbage", pngGarbage});
    auto jpegGarbage = garbage;
    std::memcpy(jpegGarbage.data(), jpg.data(), 3);
    cases.push_back({"jpeg signature then garbage", jpegGarbage});
    cases.push_back({"empty", {}});
    cases.push_back({"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}});
    return cases;
}

TEST(ImageCodec, MalformedInputGivesNoneAndOneLogLine) {
    for (const auto& c : MalformedInputs()) {
        SCOPED_TRACE(c.name);
        StorageTestSupport::LogCapture log;
        // One line for each input, neither none nor several, however deep in the decoder the fault
        // is found.
        EXPECT_FALSE(DecodeExact(c.bytes, c.bytes.size()).has_value());
        EXPECT_EQ(log.Count(), 1u);
    }
}

TEST(ImageCodec, OversizedHeadersAreRefusedBeforeDecoding) {
    const auto png = EncodePng(Noise(96, 64, false, 21));
    const auto jpg = EncodeJpeg(Gradient(96, 64), 80);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"png 20000", WithPngSize(png, 20000, 20000), "refusing"},
        {"png 16384 in a small file", WithPngSize(png, 16384, 16384), "promises"},
        {"jpeg 20000", WithJpegSize(jpg, 20000, 20000), "refusing"},
        {"jpeg 16000 in a small file", WithJpegSize(jpg, 16000, 16000), "promises"},
    };
    // The two texts tell two checks apart. A side of 20000 is refused for the size itself, while
    // 16384 and 16000 pass that check and are refused because so small a file cannot hold the
    // pixels its header promises.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A caller's pixel cap is checked from the header, before the size checks and
// before any pixel memory: the message names the cap, not the file size.
TEST(ImageCodec, TheCallersPixelCapRefusesFromTheHeader) {
    const auto png = EncodePng(Noise(96, 64, false, 21));
    const auto jpg = EncodeJpeg(Gradient(96, 64), 80);
    // The cap is inclusive: the 96 x 64 pictures have 6144 pixels and decode with a cap of 6144,
    // but not with 6143. The first case is 4097 * 4096 = 16781312 pixels, the JPEG one 24000000.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t cap;
        bool decodes;
    } cases[] = {
        {"png over the content cap", WithPngSize(png, 4097, 4096), Platform::MaxContentPicturePixels, false},
        {"png 16384 square", WithPngSize(png, 16384, 16384), Platform::MaxContentPicturePixels, false},
        {"jpeg over the content cap", WithJpegSize(jpg, 8000, 3000), Platform::MaxContentPicturePixels, false},
        {"png one pixel over a small cap", png, 96 * 64 - 1, false},
        {"jpeg one pixel over a small cap", jpg, 96 * 64 - 1, false},
        {"png at the cap", png, 96 * 64, true},
        {"jpeg at the cap", jpg, 96 * 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(DecodeImage(c.bytes, &error, c.cap).has_value(), c.decodes) << error;
        if (!c.decodes) {
            EXPECT_NE(error.find("pixels allowed here"), std::string::npos) << error;
        }
    }
}

TEST(ImageCodec, ErrorTextInsteadOfLogLineWhenAsked) {
    StorageTestSupport::LogCapture log;
    std::string error;
    const std::vector<uint8_t> garbage = {1, 2, 3};
    EXPECT_FALSE(DecodeImage(garbage, &error).has_value());
    EXPECT_FALSE(error.empty());
    // Passing a string for the error moves the message there, so the caller decides whether
    // anything is logged.
    EXPECT_EQ(log.Count(), 0u);
}

}  // namespace

namespace {

// Steps with a deadline in the past: the least a step does.
std::optional<Image> DecodeInSteps(const std::vector<uint8_t>& bytes, int* steps, std::string* error = nullptr) {
    // A refusal at the start returns before the step count is written, so the caller's value stays
    // as it was.
    auto decoder = Platform::ImageDecoder::Start(bytes, error);
    if (!decoder) return std::nullopt;
    *steps = 1;
    int rows = 0;
    // A default time point is the clock's epoch, so the deadline has always passed and a step
    // stops at its first look at the clock. The count begins at 1 for the call that ends the loop,
    // and each unfinished call adds one.
    while (!decoder->Step(std::chrono::steady_clock::time_point{})) {
        EXPECT_GT(decoder->RowsDecoded(), rows) << "every step gets further";
        rows = decoder->RowsDecoded();
        ++*steps;
    }
    // The loop also ends when decoding fails, so the error is copied out here, and Take then gives
    // no picture.
    if (error && decoder->Failed()) *error = decoder->Error();
    return decoder->Take();
}

TEST(ImageDecoderTest, DecodesAPngAFewRowsAStepToTheSamePixelsAsAWholeDecode) {
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "RGB" : "RGBA");
        const Image source = Noise(37, 101, opaque, 7);
        const auto png = EncodePng(source);
        int steps = 0;
        auto stepped = DecodeInSteps(png, &steps);
        ASSERT_TRUE(stepped);
        EXPECT_EQ(stepped->pixels, source.pixels);
        // Rounded up in whole numbers, (101 + 7) / 8 = 13: twelve steps of eight rows make 96, and
        // the last step takes the remaining five.
        EXPECT_EQ(steps, (101 + 7) / 8) << "eight rows between two looks at the clock";
    }
    // With time to spare one step does it all.
    auto decoder = Platform::ImageDecoder::Start(EncodePng(Noise(20, 20, true, 3)));
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(decoder->Step(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_TRUE(decoder->Take());
}

TEST(ImageDecoderTest, RefusesWhatTheWholeDecodeRefusesAndFailsOnDamagedRows) {
    const auto png = EncodePng(Noise(64, 64, true, 11));
    std::string why;
    auto cut = png;
    cut.resize(png.size() / 2);
    // A file cut in half is refused before any step is taken, and a null decoder is the sign of
    // it.
    EXPECT_EQ(Platform::ImageDecoder::Start(cut, &why), nullptr);
    EXPECT_NE(why.find("cut short"), std::string::npos) << why;
    EXPECT_EQ(Platform::ImageDecoder::Start({1, 2, 3}, &why), nullptr);
    // The picture has 64 * 64 = 4096 pixels against a cap of 100, so the undamaged file is refused
    // by its size alone.
    EXPECT_EQ(Platform::ImageDecoder::Start(png, &why, 100), nullptr) << "over the pixel cap";
    EXPECT_NE(why.find("refusing"), std::string::npos) << why;

    // Rows whose compressed data is damaged (the chunk's checksum no longer holds).
    auto damaged = png;
    // Changes every seventh byte from offset 60 on. The signature and header before it and the
    // last 20 bytes stay intact, so the picture's size still reads correctly and the damage is in
    // what follows.
    for (size_t i = 60; i < damaged.size() - 20; i += 7) damaged[i] ^= 0x5a;
    int steps = 0;
    auto result = DecodeInSteps(damaged, &steps, &why);
    EXPECT_FALSE(result);
    // The stepped and the whole decode must agree on the same damaged bytes, so that neither
    // accepts what the other refuses.
    EXPECT_EQ(DecodeImage(damaged, &why).has_value(), result.has_value());

    // JPEG decodes whole in its first step.
    const auto jpeg = EncodeJpeg(Noise(30, 30, true, 5), 90);
    auto whole = DecodeImage(jpeg);
    auto stepped = DecodeInSteps(jpeg, &steps);
    ASSERT_TRUE(stepped && whole);
    // Even with a deadline in the past the first step finishes a JPEG, so a caller cannot spread
    // that work over several frames.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(stepped->pixels, whole->pixels);
}

}  // namespace
