/*
 * Checks the conversion of raw YUYV and motion-JPEG camera data into RGBA frames whose first row
 * is the bottom of the picture. Small helpers build the input: a one-colour YUYV buffer, and a
 * gradient that is encoded to JPEG first. The good cases compare colours and row order. The
 * refused cases start from a frame that already has content and require an error text and the same
 * size and pixel count afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/camera/CameraFrameConverter.h"
#include "platform/graphics/ImageCodec.h"

using namespace Platform;

namespace {

// YUYV stores two pixels in four bytes, which share one U and one V. An odd width is rounded up to
// a whole pair: 3 pixels take 2 pairs, or 8 bytes a row. Bytes between the last pair and the
// stride stay zero.
std::vector<uint8_t> Yuyv(int width, int height, int stride, uint8_t y, uint8_t u, uint8_t v) {
    std::vector<uint8_t> data(size_t(stride) * height, 0);
    for (int r = 0; r < height; ++r)
        for (int p = 0; p < (width + 1) / 2; ++p) {
            uint8_t* q = data.data() + size_t(r) * stride + p * 4;
            q[0] = y, q[1] = u, q[2] = y, q[3] = v;
        }
    return data;
}

// Colour channels may differ by the tolerance, but alpha must match exactly.
bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           a.a == b.a;
}

TEST(CameraFrameConverterTest, YuyvColoursFollowStudioRangeBt601) {
    // Studio range puts black at Y 16 and white at Y 235, with U and V neutral at 128. Grey 126
    // thus becomes (126 - 16) * 255 / 219, about 128. Values outside the range must clamp and not
    // wrap around.
    const struct {
        const char* what;
        uint8_t y, u, v;
        Color32 rgba;
    } cases[] = {
        {"black", 16, 128, 128, {0, 0, 0, 255}},
        {"white", 235, 128, 128, {255, 255, 255, 255}},
        {"grey", 126, 128, 128, {128, 128, 128, 255}},
        {"red", 81, 90, 240, {255, 0, 0, 255}},
        {"green", 145, 54, 34, {0, 255, 0, 255}},
        {"blue", 41, 240, 110, {0, 0, 255, 255}},
        {"below black clamps", 0, 128, 128, {0, 0, 0, 255}},
        {"above white clamps", 255, 128, 128, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CameraFrame frame;
        ASSERT_TRUE(ConvertYuyvToRgba(Yuyv(4, 2, 8, c.y, c.u, c.v), 4, 2, 8, frame));
        ASSERT_EQ(frame.pixels.size(), 8u);
        for (Color32 p : frame.pixels)
            EXPECT_TRUE(Near(p, c.rgba, 2)) << int(p.r) << " " << int(p.g) << " " << int(p.b);
    }
}

TEST(CameraFrameConverterTest, YuyvRowsArriveTopFirstAndLandBottomFirstWithPaddingSkipped) {
    // 3 x 2 (odd width), rows padded to 16 bytes; the top row bright, the bottom dark.
    std::vector<uint8_t> data(16 * 2, 0xEE);  // padding that must not be read as pixels
    // With three pixels in a row, the second pair has a luma byte left over. It holds 0xEE, so
    // reading it as a pixel would give a colour the checks below do not accept.
    const uint8_t top[8] = {235, 128, 235, 128, 235, 128, 0xEE, 128};
    const uint8_t bottom[8] = {16, 128, 16, 128, 16, 128, 0xEE, 128};
    std::copy(top, top + 8, data.begin());
    std::copy(bottom, bottom + 8, data.begin() + 16);
    CameraFrame frame;
    ASSERT_TRUE(ConvertYuyvToRgba(data, 3, 2, 16, frame));
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(frame.pixels[x], (Color32{0, 0, 0, 255})) << x;  // texture row 0 = bottom
        EXPECT_EQ(frame.pixels[3 + x], (Color32{255, 255, 255, 255})) << x;
    }
}

TEST(CameraFrameConverterTest, YuyvFramesThatDoNotAddUpAreRefusedAndLeaveTheFrameAlone) {
    // The first case has 23 bytes where three rows of four pixels, at two bytes each, need 24. In
    // the second, a stride of 6 cannot hold a row of 8 bytes.
    const struct {
        const char* what;
        size_t bytes;
        int width, height, stride;
    } cases[] = {
        {"one byte short", 4 * 2 * 3 - 1, 4, 3, 0},
        {"stride shorter than a row", 1000, 4, 3, 6},
        {"negative stride", 1000, 4, 3, -8},
        {"zero width", 1000, 0, 3, 0},
        {"too tall", 100, 2, MaxCameraFrameDimension + 1, 0},
        {"empty", 0, 2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CameraFrame frame;
        // A recognisable one-pixel frame, so that a converter which resizes its output before it
        // has checked the input is caught.
        frame.width = 1, frame.height = 1, frame.pixels = {Color32{1, 2, 3, 4}};
        std::vector<uint8_t> data(c.bytes, 128);
        std::string error;
        EXPECT_FALSE(ConvertYuyvToRgba(data, c.width, c.height, c.stride, frame, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frame.width, 1);
        EXPECT_EQ(frame.pixels.size(), 1u);
    }
    // The last row needs no padding after it.
    CameraFrame frame;
    // The first row takes its full stride of 16 bytes and the last only its 8 bytes of pixels, 24
    // in all and not 32.
    EXPECT_TRUE(ConvertYuyvToRgba(std::vector<uint8_t>(16 + 8, 128), 4, 2, 16, frame));
}

// Both sides must be at least 2, because the divisors are w - 1 and h - 1. The first column or row
// gets 0 and the last exactly 255, so a flipped picture differs clearly.
Image Gradient(int w, int h) {
    Image img;
    img.width = w, img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.pixels.push_back(Color32(uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), 90, 255));
    return img;
}

TEST(CameraFrameConverterTest, MjpegDecodesToTextureOrder) {
    const Image img = Gradient(64, 48);
    const std::vector<uint8_t> jpeg = EncodeJpeg(img, 95);
    CameraFrame frame;
    ASSERT_TRUE(DecodeMjpegToRgba(jpeg, frame));
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // Texture row 0 is the picture's last (bottom) row.
    for (int y : {0, 20, 47})
        for (int x : {0, 31, 63})
            EXPECT_TRUE(Near(frame.pixels[size_t(y) * 64 + x], img.pixels[size_t(47 - y) * 64 + x], 8))
                << x << "," << y;
}

TEST(CameraFrameConverterTest, BrokenMjpegIsRefusedWithAReason) {
    const std::vector<uint8_t> jpeg = EncodeJpeg(Gradient(64, 48), 90);
    std::vector<uint8_t> huge = jpeg;
    // The frame header's height and width (SOF0: FF C0, length, precision, height, width).
    for (size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // Only the height is changed and the width stays 64, so the number of rows alone must
            // get the frame refused. The search stops at the first match to leave the compressed
            // data as it was.
            huge[i + 5] = 0x20, huge[i + 6] = 0x00;  // 8192 rows
            break;
        }
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", {'P', 'K', 3, 4, 0, 0, 0, 0}},
        {"start marker only", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"cut in half", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 200)},
        {"larger than a camera frame", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CameraFrame frame;
        frame.width = 2, frame.height = 1, frame.pixels = {Color32{}, Color32{}};
        std::string error;
        EXPECT_FALSE(DecodeMjpegToRgba(c.bytes, frame, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frame.width, 2);
        EXPECT_EQ(frame.pixels.size(), 2u);
    }
}

}  // namespace
