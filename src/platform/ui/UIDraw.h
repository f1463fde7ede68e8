#pragma once
// UI-internal: drawing helpers shared by the graphics of a canvas.
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Damage.h"
#include "platform/graphics/Raster.h"

namespace Platform {
class Texture;
}

namespace Platform::UI {

// A vertex of a graphic's mesh in the graphic's local space.
struct UIVertex {
    Vector2 position{0, 0};
    Vector2 uv{0, 0};
};

// What one graphic drew in a frame, for damage tracking: a hash of every
// draw call with its arguments, the pixels they can touch and the textures
// they read (see Damage.h).
struct UIDrawRecorder {
    DrawHasher hash;
    RectInt bounds;
    std::vector<TextureUse> textures;
    // Textures whose pixels the graphic asked for (Detail::RasterImageOf).
    std::vector<std::pair<const Color32*, const Texture*>> noted;
    bool drew = false;

    const Texture* TextureOf(const RasterImage* image) const;
    void HashImage(const RasterImage* image);
    void HashState(Color color, SampleMode sample, float alpha, const std::optional<RectInt>& clip);
    void Touch(const Rect& screen, const std::optional<RectInt>& clip, RectInt* out = nullptr);
};

// What a graphic draws into and under which conditions: the screen target,
// the alpha of the canvas groups above it and the clip of the masks above it.
//
// Graphics draw only through these calls: while the canvas records a frame
// (`recorder` set) they record instead of drawing, and that record is how a
// change of the graphic reaches the screen.
struct UIDrawContext {
    RasterTarget target;
    float alpha = 1.0f;
    std::optional<RectInt> clip;
    float canvasScale = 1.0f;
    UIDrawRecorder* recorder = nullptr;

    // A rectangle of local space, textured (image may be null for a solid
    // colour). Axis-aligned transforms take the quad path; rotated ones are
    // drawn as two triangles. `texture`, the texture `image` shows, lets a
    // large stretched picture that stays put be drawn from a copy at its
    // screen size (ScaledCopies.h) instead of being sampled every frame.
    void Quad(const Matrix4x4& localToScreen, const Rect& local, const RasterImage* image, const Rect& uv, Color color,
              SampleMode sample = SampleMode::Bilinear, const Texture* texture = nullptr) const;
    // Triangles (groups of three) of local-space vertices.
    void Triangles(const Matrix4x4& localToScreen, const std::vector<UIVertex>& vertices, const RasterImage* image,
                   Color color, SampleMode sample = SampleMode::Bilinear) const;
    // An axis-aligned quad in target pixels drawn with `state` (its clip is
    // the context's); the 1:1 glyph path.
    void DirectQuad(const Rect& screen, const RasterImage& image, const Rect& uv, const DrawState& state) const;
    DrawState State(Color tint, SampleMode sample) const;
};

namespace Detail {
// The recorder of the graphic being recorded now (RasterImageOf notes its textures there).
UIDrawRecorder*& ActiveRecorder();
// The pixels of a texture for drawing; invalid when it has none.
RasterImage RasterImageOf(const Texture* texture);
SampleMode SampleModeOf(const Texture* texture);
// True when the matrix maps x to x and y to y (scale and translation only).
inline bool IsAxisAligned(const Matrix4x4& m) { return std::fabs(m[0][1]) < 1e-5f && std::fabs(m[1][0]) < 1e-5f; }
// Screen-space bounding rectangle of a local rectangle.
Rect ScreenBounds(const Matrix4x4& localToScreen, const Rect& local);
RectInt ToPixelRect(const Rect& r);
std::optional<RectInt> Intersect(const std::optional<RectInt>& a, const RectInt& b);
}  // namespace Detail

}  // namespace Platform::UI
