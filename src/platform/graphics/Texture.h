#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Math.h"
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
    // The pixels that changed after version `since`, as one rectangle (empty
    // when none did). Writers that name the rectangle they changed keep this
    // small; a change without one, or one too old to be remembered, is the
    // whole texture. The renderer redraws only what a change can reach.
    RectInt ChangedSince(uint64_t since) const;

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

protected:
    Texture(int width, int height, std::string name) : Object(std::move(name)), width_(width), height_(height) {}
    void BumpVersion() { BumpVersion(RectInt{0, 0, width_, height_}); }
    void BumpVersion(const RectInt& changed);

    int width_ = 0;
    int height_ = 0;

private:
    struct Change {
        uint64_t version = 0;
        RectInt rect;
    };
    static constexpr int LoggedChanges = 16;
    uint64_t version_ = 1;
    std::array<Change, LoggedChanges> changes_{};  // ring, by version
};

inline void Texture::BumpVersion(const RectInt& changed) {
    ++version_;
    changes_[version_ % LoggedChanges] = {version_, changed};
}

inline RectInt Texture::ChangedSince(uint64_t since) const {
    if (since >= version_) return {};
    if (version_ - since >= LoggedChanges) return {0, 0, width_, height_};
    int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
    for (uint64_t v = since + 1; v <= version_; ++v) {
        const Change& c = changes_[v % LoggedChanges];
        if (c.version != v) return {0, 0, width_, height_};
        if (c.rect.Empty()) continue;
        x0 = std::min(x0, c.rect.x), y0 = std::min(y0, c.rect.y);
        x1 = std::max(x1, c.rect.xMax()), y1 = std::max(y1, c.rect.yMax());
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_), y1 = std::min(y1, height_);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace Platform
