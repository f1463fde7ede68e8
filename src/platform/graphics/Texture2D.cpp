/*
 * Keeps a texture's pixels in main memory and fills them from arrays, decoded images or the active
 * render target. Rows are held bottom first, so the image conversions turn them over in both
 * directions. Each writer here checks its input before it touches anything, keeps pixels_ at
 * width_ x height_ entries, and bumps the version last, so that renderers notice the change.
 */
#include "platform/graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/graphics/RenderTexture.h"

namespace Platform {
namespace {

bool ValidSide(int side) { return side >= 1 && side <= MaxImageDimension; }

// Logs and clamps instead of failing, because a constructor has no result to return: 0 becomes 1.
int ClampSide(int side, const char* what) {
    if (ValidSide(side)) return side;
    LogError(std::string("Texture2D: ") + what + " " + std::to_string(side) + " is out of range");
    return std::clamp(side, 1, MaxImageDimension);
}

// The remainder takes the sign of v in C++, hence the correction: with size 4, -1 repeats to 3 and
// clamps to 0. The size must not be zero.
int WrapCoordinate(int v, int size, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
    const int m = v % size;
    return m < 0 ? m + size : m;
}

// Copies rows while turning them upside down (file order <-> texture order).
void CopyFlipped(const Color32* src, Color32* dst, int width, int height) {
    // memcpy needs separate buffers, so this cannot flip in place.
    const size_t rowBytes = size_t(width) * sizeof(Color32);
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(height - 1 - y) * width, src + size_t(y) * width, rowBytes);
}

}  // namespace

// The buffer is sized from width_ and height_, which the base has already set to the clamped
// sides, not from the raw arguments.
Texture2D::Texture2D(int width, int height, std::string name)
    : Texture(ClampSide(width, "width"), ClampSide(height, "height"), std::move(name)),
      pixels_(size_t(width_) * size_t(height_)) {}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != pixels_.size()) {
        LogError("Texture2D: SetPixels32 needs " + std::to_string(pixels_.size()) + " pixels, got " +
                 std::to_string(pixels.size()));
        return false;
    }
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    BumpVersion();
    return true;
}

void Texture2D::Wrap(int& x, int& y) const {
    x = WrapCoordinate(x, width_, wrapMode);
    y = WrapCoordinate(y, height_, wrapMode);
}

// Texel centres lie at half coordinates, hence the 0.5 taken off. At width 4, u = 0.5 gives fx =
// 1.5, so x0 = 1 and tx = 0.5: texels 1 and 2 count equally. The two rows are mixed along x first,
// then with each other along y.
Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    const float fx = u * float(width_) - 0.5f;
    const float fy = v * float(height_) - 0.5f;
    const float flx = std::floor(fx), fly = std::floor(fy);
    // Keep far-off coordinates in int range; wrapping makes them equivalent.
    const auto toInt = [](float f, int size) {
        // Converting a float beyond int's range is undefined, so the clamp comes before the cast.
        const float limit = float(size) * 65536.0f;
        return int(std::clamp(f, -limit, limit));
    };
    const int x0 = toInt(flx, width_), y0 = toInt(fly, height_);
    const float tx = fx - flx, ty = fy - fly;
    const Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
    const Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
    const auto mix = [](Color a, Color b, float t) {
        return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    };
    return mix(mix(c00, c10, tx), mix(c01, c11, tx), ty);
}

// The old contents are dropped, not rescaled. The bump follows the new size because it records the
// whole texture as width_ x height_.
bool Texture2D::Reinitialize(int width, int height) {
    if (!ValidSide(width) || !ValidSide(height)) {
        LogError("Texture2D: cannot reinitialize to " + std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), Color32{});
    BumpVersion();
    return true;
}

// Copies pixels without scaling, and without flipping since both sides store the bottom row first.
// Parts outside either texture are skipped and leave the existing pixels alone. For example,
// source x = -3 with width 10 and destX = 0 becomes sx = 0, w = 7, destX = 3.
void Texture2D::ReadPixels(RectInt source, int destX, int destY) {
    RenderTexture* target = RenderTexture::Active();
    if (!target || !target->IsCreated()) {
        LogError("Texture2D: ReadPixels needs an active, created render target");
        return;
    }
    // Clip the source to the target, moving the destination along.
    int sx = source.x, sy = source.y, w = source.width, h = source.height;
    if (sx < 0) w += sx, destX -= sx, sx = 0;
    if (sy < 0) h += sy, destY -= sy, sy = 0;
    w = std::min(w, target->width() - sx);
    h = std::min(h, target->height() - sy);
    // And the destination to this texture.
    if (destX < 0) w += destX, sx -= destX, destX = 0;
    if (destY < 0) h += destY, sy -= destY, destY = 0;
    // Uses the shifted destX and destY, so it has to come after the shifts above.
    w = std::min(w, width_ - destX);
    h = std::min(h, height_ - destY);
    if (w <= 0 || h <= 0) return;
    const Color32* src = target->Pixels().data();
    for (int row = 0; row < h; ++row)
        std::memcpy(pixels_.data() + size_t(destY + row) * width_ + destX,
                    src + size_t(sy + row) * target->width() + sx, size_t(w) * sizeof(Color32));
    // Naming just the written rectangle keeps ChangedSince small, and with it the redraw.
    BumpVersion({destX, destY, w, h});
}

// Bytes that cannot be decoded return false with the texture untouched; an accepted image also
// replaces the size.
bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    auto image = DecodeImage(bytes.data(), bytes.size());
    if (!image) return false;
    FromImage(*image);
    Apply();
    return true;
}

Image Texture2D::ToImage() const {
    Image image{width_, height_, std::vector<Color32>(pixels_.size())};
    CopyFlipped(pixels_.data(), image.pixels.data(), width_, height_);
    return image;
}

void Texture2D::FromImage(const Image& image) {
    // The pixel count must match the sides, or CopyFlipped would read past the end of the image.
    if (!ValidSide(image.width) || !ValidSide(image.height) ||
        image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        LogError("Texture2D: ignoring a malformed image");
        return;
    }
    width_ = image.width;
    height_ = image.height;
    pixels_.resize(image.pixels.size());
    CopyFlipped(image.pixels.data(), pixels_.data(), width_, height_);
    BumpVersion();
}

// Flips inside the image's own buffer and then takes that buffer over, which saves a second
// allocation. A rejected image is left as it was.
void Texture2D::FromImage(Image&& image) {
    if (!ValidSide(image.width) || !ValidSide(image.height) ||
        image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        LogError("Texture2D: ignoring a malformed image");
        return;
    }
    const size_t w = size_t(image.width);
    // With height 5, rows 0 and 4 swap, then 1 and 3, and row 2 stays. A height of at least 1,
    // checked above, keeps the unsigned subtraction from wrapping.
    for (size_t top = 0, bottom = size_t(image.height) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.pixels.begin() + top * w, image.pixels.begin() + (top + 1) * w,
                         image.pixels.begin() + bottom * w);
    width_ = image.width;
    height_ = image.height;
    pixels_ = std::move(image.pixels);
    // Resets the sides too, so the caller's image does not claim a size without pixels.
    image = Image{};
    BumpVersion();
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const { return EncodePng(ToImage()); }

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const { return EncodeJpeg(ToImage(), quality); }

}  // namespace Platform
