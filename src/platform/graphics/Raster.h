#pragma once
// The low-level pixel pipeline. Everything that draws (the mesh renderer,
// Graphics::Blit, shader kernels, particles, the user interface) ends here.
//
// Pixels are 8-bit RGBA with straight (not premultiplied) alpha, the format of
// textures and render targets. Coordinates are those of the pixel buffer:
// x to the right, y counts rows from the first row in memory (which is the
// bottom row of a texture, so "y up" scene and UI coordinates map directly).
// Pixel (x, y) covers [x, x+1) x [y, y+1); a shape covers the pixels whose
// centre (x + 0.5, y + 0.5) lies inside it, with half-open edges, so shapes
// that share an edge never draw a pixel twice.
//
//   Raster::Fill(target, rect, colour, state)            a solid rectangle
//   Raster::DrawQuad(target, rect, image, uvRect, state) an axis-aligned textured quad
//   Raster::DrawTriangles(target, vertices, n, image, state)  2D textured triangles
//   Raster::RasterizeTriangle(target, a, b, c, state, shader) triangles shaded by a callback
//   Raster::BlendSpan(dst, src, n, state)                one row of finished colours
//
// Large draws are split into bands of rows run on the render threads
// (RenderThreads.h); the pixels are the same on any number of threads.
//
// DrawState says how colours reach the target: blend mode, sampling, tint,
// an alpha multiplier for the whole draw and an optional clip rectangle.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {

// Writable pixels: `stride` is the distance between rows in pixels.
struct RasterTarget {
    Color32* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    Color32* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
    bool Valid() const { return pixels && width > 0 && height > 0 && stride >= width; }
};

enum class RasterWrap : uint8_t { Clamp, Repeat };

// Readable pixels with the addressing mode used outside [0, 1) UVs.
struct RasterImage {
    const Color32* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    RasterWrap wrapU = RasterWrap::Clamp;
    RasterWrap wrapV = RasterWrap::Clamp;
    const Color32* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
    bool Valid() const { return pixels && width > 0 && height > 0 && stride >= width; }
};

enum class BlendMode : uint8_t {
    Alpha,     // source over destination, exact for translucent destinations too
    Additive,  // destination + source x source alpha (colour and alpha saturate)
    Copy,      // destination = source, alpha included (opaque shaders, plain copies)
    Multiply,  // destination x source, weighted by source alpha
};

enum class SampleMode : uint8_t { Point, Bilinear };

struct DrawState {
    BlendMode blend = BlendMode::Alpha;
    SampleMode sample = SampleMode::Bilinear;
    Color tint = Color::White();  // multiplies every source colour (clamped to 0..1)
    float alpha = 1.0f;           // multiplies the source alpha of the whole draw
    std::optional<RectInt> clip;  // nothing outside it is touched
};

// One vertex of a 2D triangle in target pixel coordinates. `w` is the clip-space
// w of a perspective projection (1 for flat 2D); with perspective on,
// attributes are interpolated correctly for it.
struct RasterVertex {
    Vector2 position{0, 0};
    Vector2 uv{0, 0};
    Color color = Color::White();
    float w = 1.0f;
};

// The pixels of one row that a triangle covers, with their interpolated
// attributes: pixel i is (x + i, y) and has uv[i] and color[i].
struct FragmentSpan {
    int x = 0;
    int y = 0;
    int count = 0;
    const Vector2* uv = nullptr;
    const Color* color = nullptr;
};

// A non-owning callable: writes span.count straight-alpha colours to `out`.
// Called once per row span (at most MaxSpan pixels), never per pixel, and
// possibly from several render threads at once for different rows.
class SpanShader {
public:
    // Implicit on purpose: pass any callable (F(const FragmentSpan&, Color32*)).
    // It must outlive the call it is passed to, which a temporary does.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, SpanShader>) SpanShader(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(&f))),
          call_([](void* o, const FragmentSpan& s, Color32* out) {
              (*static_cast<std::remove_reference_t<F>*>(o))(s, out);
          }) {}
    void operator()(const FragmentSpan& span, Color32* out) const { call_(object_, span, out); }

private:
    void* object_;
    void (*call_)(void*, const FragmentSpan&, Color32*);
};

namespace Raster {

inline constexpr int MaxSpan = 256;

// The rectangle a draw may touch: the target, cut by the state's clip.
RectInt ClipBounds(const RasterTarget& target, const DrawState& state);

// Sets every pixel of the rectangle (the whole target without one) to the value.
void Clear(const RasterTarget& target, Color32 value, const RectInt* rect = nullptr);

// A solid rectangle, blended with the state's blend mode (tint and alpha apply).
void Fill(const RasterTarget& target, const Rect& rect, Color color, const DrawState& state = {});

// An axis-aligned textured quad: `rect` in target pixels, `uv` the part of the
// image it shows (uv.width or uv.height may be negative to mirror). 1:1 and
// integer-aligned draws take a direct path; scaled draws use precomputed
// column tables.
void DrawQuad(const RasterTarget& target, const Rect& rect, const RasterImage& image, const Rect& uv,
              const DrawState& state = {});

// The colours DrawQuad(target, rect, image, uv) samples for the target pixels
// of `area`, before tint and blending, written to `out` (row 0 is area's
// bottom row, `stride` pixels apart). Pixels of `area` outside the quad are
// left as they are. Blending these with BlendImage at area's corner gives
// exactly the pixels of the DrawQuad: a picture redrawn many times at one
// size is sampled once.
void ResampleQuad(const Rect& rect, const RasterImage& image, const Rect& uv, SampleMode sample, const RectInt& area,
                  Color32* out, int stride);

// An unscaled image with its pixel (0, 0) on target pixel (x, y), blended
// with the state's blend mode, tint, alpha and clip.
void BlendImage(const RasterTarget& target, int x, int y, const RasterImage& image, const DrawState& state = {});

// Textured (or, with no image, solid vertex-coloured) triangles: vertices in
// groups of three, UVs interpolated affinely in screen space, vertex colours
// multiply the texture.
void DrawTriangles(const RasterTarget& target, const RasterVertex* vertices, int count, const RasterImage* image,
                   const DrawState& state = {});

// One triangle whose colours come from `shader`; the state's tint and alpha
// multiply them before they are blended. Either winding is drawn. A large
// triangle's rows are shaded on several threads at once, so the shader must
// only read shared state (every shader of the engine samples textures and
// constants bound before the draw).
void RasterizeTriangle(const RasterTarget& target, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                       const DrawState& state, SpanShader shader, bool perspective = false);

// Blends n finished source colours into dst with the state's blend mode,
// tint and alpha (the clip is not looked at).
void BlendSpan(Color32* dst, const Color32* src, int n, const DrawState& state);

// Multiplies colours channel by channel by a tint, or by one tint per pixel.
void MultiplyColors(Color32* pixels, int n, Color tint);
void MultiplyColors(Color32* pixels, const Color* tints, int n);

// Samples an image at a UV (0..1 across the image, wrap as the image says).
Color32 Sample(const RasterImage& image, Vector2 uv, SampleMode mode);
// n samples along a line of UVs, faster than n calls of Sample.
void SampleSpan(const RasterImage& image, const Vector2* uv, int n, SampleMode mode, Color32* out);

// The blend kernels behind BlendSpan, named, for the tests and benchmarks
// that check them one by one: `avx` marks those built from AVX instructions
// (chosen at run time), which must leave the upper halves of the vector
// registers clear. Only kernels this CPU can run are listed.
struct SpanKernel {
    const char* name;
    void (*run)(Color32* dst, const Color32* src, int n);
    bool avx;
};
const std::vector<SpanKernel>& SpanKernels();

}  // namespace Raster

}  // namespace Platform
