#pragma once
// Damage tracking: which pixels of a target must be drawn again this frame.
//
// Every drawable leaves a DrawRecord per frame: a hash of everything that
// decides its pixels (matrices, colours, materials, meshes, which textures),
// the screen rectangle it can touch, and the textures it reads with the way
// their texels land on the screen. Comparing this frame's records with the
// last frame's gives the damage: a drawable that appeared, went, moved or
// changed damages its old and its new rectangle; a texture that was written
// damages only where its changed texels (Texture::ChangedSince) are shown.
// The renderer then draws everything again, clipped to the damage, so the
// pixels are those of a full redraw.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {

class Texture;

// Rectangles of one target to redraw.
class DamageRegion {
public:
    explicit DamageRegion(RectInt bounds = {}) : bounds_(bounds) {}
    const RectInt& bounds() const { return bounds_; }
    // Clipped to the bounds; empty rectangles are ignored.
    void Add(const RectInt& rect);
    void AddAll() { all_ = true; }
    bool All() const { return all_; }
    bool Empty() const { return !all_ && rects_.empty(); }
    // Disjoint rectangles that cover everything added; near ones are merged
    // so that there are few of them.
    std::vector<RectInt> Rects() const;
    // One rectangle around everything added.
    RectInt Union() const;

private:
    RectInt bounds_;
    std::vector<RectInt> rects_;
    bool all_ = false;
};

// A texture a drawable reads, with where its texels show on screen.
struct TextureUse {
    const Texture* texture = nullptr;
    uint64_t version = 0;
    RectInt screen;  // every pixel this use can reach
    // When `affine`: a texel (tx, ty) shows at (m[0] tx + m[1] ty + m[2],
    // m[3] tx + m[4] ty + m[5]); `texels` is the range read and `margin` how
    // far around its point a sample reaches (filtering, neighbour reads).
    // Otherwise any change of the texture damages all of `screen`.
    bool affine = false;
    float m[6] = {0, 0, 0, 0, 0, 0};
    Rect texels;
    float margin = 1.0f;
};

struct DrawRecord {
    uint64_t key = 0;             // the drawable (instance id)
    uint64_t hash = 0;            // what decides its pixels, texture contents aside
    RectInt bounds;               // the pixels it can touch
    std::vector<RectInt> pieces;  // when not empty: those pixels in detail (particles)
    std::vector<TextureUse> textures;
};

// A fast hash of the bytes of plain values, eight at a time (records are
// hashed every frame: dozens of bytes for each glyph of every text).
struct DrawHasher {
    uint64_t value = 1469598103934665603ull;
    void Word(uint64_t w) {
        value = (value ^ w) * 0x9E3779B97F4A7C15ull;
        value ^= value >> 29;
    }
    void Bytes(const void* data, size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; p += 8, size -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            Word(w);
        }
        if (size) {
            uint64_t w = 0;
            std::memcpy(&w, p, size);
            Word(w ^ (uint64_t(size) << 56));
        }
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Add(const Rect& r) { Bytes(&r, sizeof(float) * 4); }
    void Add(const RectInt& r) { Bytes(&r, sizeof(int) * 4); }
};

namespace Damage {
// The pixels a rectangle of target coordinates covers, grown by `grow` pixels.
RectInt Cover(const Rect& r, int grow = 1);
RectInt Intersect(const RectInt& a, const RectInt& b);
bool Overlaps(const RectInt& a, const RectInt& b);
RectInt Union(const RectInt& a, const RectInt& b);

// The damage of texels changing in a texture use.
void AddTextureChange(const TextureUse& use, const RectInt& texels, DamageRegion& damage);

// A use whose texel-to-screen map is the affine map of a triangle (or of a
// quad's corners); falls back to the whole screen rectangle when the texels
// wrap, clamp or the map is degenerate.
TextureUse AffineUse(const Texture* texture, const Vector2 texel[3], const Vector2 screen[3], RectInt screenRect,
                     float margin);

// Adds what differs between two frames' records (in draw order). `pending`
// names texels a texture gets later in this frame (targets drawn earlier in it).
void Diff(const std::vector<DrawRecord>& before, const std::vector<DrawRecord>& now, DamageRegion& damage,
          const std::function<RectInt(const Texture*)>& pending = {});
}  // namespace Damage

}  // namespace Platform
