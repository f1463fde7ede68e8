#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Object.h"

namespace Platform {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp };

// Base of the pixel containers a renderer can sample. Pixel rows are stored
// bottom row first (row 0 is the bottom of the picture), the usual convention
// of game engines; files keep the top row first and are flipped on the way in
// and out.
class Texture : public Object {
public:
    int width() const { return width_; }
    int height() const { return height_; }

    // Changes each time the pixels that renderers see change (Apply on a
    // Texture2D, drawing into or losing a RenderTexture), so that a renderer
    // can keep a converted copy keyed by InstanceId and Version.
    uint64_t Version() const { return version_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

protected:
    Texture(int width, int height, std::string name) : Object(std::move(name)), width_(width), height_(height) {}
    void BumpVersion() { ++version_; }

    int width_ = 0;
    int height_ = 0;

private:
    uint64_t version_ = 1;
};

}  // namespace Platform
