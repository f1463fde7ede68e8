#pragma once
// UI-internal: drawing helpers shared by the graphics of a canvas.
#include <optional>
#include <vector>

#include "platform/core/Math.h"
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

// What a graphic draws into and under which conditions: the screen target,
// the alpha of the canvas groups above it and the clip of the masks above it.
struct UIDrawContext {
    RasterTarget target;
    float alpha = 1.0f;
    std::optional<RectInt> clip;
    float canvasScale = 1.0f;

    // A rectangle of local space, textured (image may be null for a solid
    // colour). Axis-aligned transforms take the quad path; rotated ones are
    // drawn as two triangles.
    void Quad(const Matrix4x4& localToScreen, const Rect& local, const RasterImage* image, const Rect& uv, Color color,
              SampleMode sample = SampleMode::Bilinear) const;
    // Triangles (groups of three) of local-space vertices.
    void Triangles(const Matrix4x4& localToScreen, const std::vector<UIVertex>& vertices, const RasterImage* image,
                   Color color, SampleMode sample = SampleMode::Bilinear) const;
    DrawState State(Color tint, SampleMode sample) const;
};

namespace Detail {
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
