#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Texture.h"

namespace Platform {

// A readable 8-bit RGBA texture held on the CPU.
//
// Pixel order: row-major, row 0 is the BOTTOM row (GetPixel(0, 0) is the
// lower-left corner). Image files store the top row first, so LoadImage flips
// the decoded rows and EncodeToPNG / EncodeToJPG flip them back: a file that
// is loaded and encoded again keeps its orientation.
//
// Create through AssetRegistry::Create<Texture2D>(w, h) so that Refs and
// UnloadUnusedAssets manage the lifetime.
class Texture2D : public Texture {
public:
    // Transparent black; sides are clamped to 1..MaxImageDimension.
    Texture2D(int width, int height, std::string name = {});

    // All pixels, bottom row first. Changing the texture's size invalidates the span.
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    // Direct write access for tight loops; call Apply when done.
    std::span<Color32> Pixels() { return pixels_; }
    // Replaces all pixels; false (and nothing changes) unless the span holds width x height pixels.
    bool SetPixels32(std::span<const Color32> pixels);

    // Coordinates outside the texture wrap or clamp by wrapMode.
    Color GetPixel(int x, int y) const { return Color::FromColor32(pixels_[Index(x, y)]); }
    Color32 GetPixel32(int x, int y) const { return pixels_[Index(x, y)]; }
    void SetPixel(int x, int y, Color color) { pixels_[Index(x, y)] = color.ToColor32(); }
    void SetPixel32(int x, int y, Color32 color) { pixels_[Index(x, y)] = color; }
    // Bilinear sample at normalised coordinates (0,0 lower-left, 1,1 upper-right),
    // pixel centres at (i + 0.5) / size, edges by wrapMode.
    Color GetPixelBilinear(float u, float v) const;

    // Marks the current pixels as uploaded: renderers pick them up by Version().
    // Writing pixels without Apply leaves what is on screen as it was.
    void Apply() { BumpVersion(); }
    // The same when only the pixels of `changed` were written.
    void Apply(const RectInt& changed) { BumpVersion(changed); }

    // New size, all pixels transparent black. False for a side outside 1..MaxImageDimension.
    bool Reinitialize(int width, int height);

    // Copies `source` (in pixels of the active render target, origin lower-left)
    // to (destX, destY) of this texture; both sides are clipped. Needs an active,
    // created render target. Call Apply afterwards to upload.
    void ReadPixels(RectInt source, int destX, int destY);

    // Decodes a PNG or JPEG, resizes to it and applies. False (texture
    // unchanged) when the bytes do not decode.
    bool LoadImage(std::span<const uint8_t> bytes);
    std::vector<uint8_t> EncodeToPNG() const;
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

    // Conversions to and from file row order (top row first).
    Image ToImage() const;
    void FromImage(const Image& image);
    // The same, taking the picture's pixels over (flipped in place): no copy
    // and no new allocation, for large pictures made a few rows a frame.
    void FromImage(Image&& image);

private:
    size_t Index(int x, int y) const {
        if (unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_)) Wrap(x, y);
        return size_t(y) * size_t(width_) + size_t(x);
    }
    void Wrap(int& x, int& y) const;

    std::vector<Color32> pixels_;
};

}  // namespace Platform
