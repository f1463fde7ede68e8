/*
 * Runs the painting's shaders on the CPU: passes that stamp, fade, fill and copy the painting, and
 * two fragment programs that show it as sand. Register ties them to shader names and property
 * lists, and they read their inputs from the material by those property names. Stamps and fades go
 * through ForEachChunk, which copies a run of the painting before the kernel writes the target.
 * StampBounds decodes the material with the same code as the stamp passes, so the material has to
 * be filled in before it is called. The two display programs share their maps and the grain
 * coverage rule, which keeps glitter on visible sand.
 */
#include "painting/TexturePaintShaders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "painting/PixelHash.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

using namespace Platform;

namespace {

// Longest run of pixels handled in one step. ForEachChunk sizes its stack buffer with it, so a run
// must not be longer.
constexpr int Chunk = Raster::MaxSpan;
// Layout of the storage texture: one actor per column, with position in row 0, colour in row 1 and
// size in row 2. The two numbers have to agree with BatchSize and BatchRows in TexturePaintScript.
constexpr int BatchColumns = 16;
constexpr int BatchRows = 4;

ShaderProperty Tex(const char* name) { return {name, ShaderPropertyType::Texture, {0, 0, 0, 0}}; }
ShaderProperty Col(const char* name, Vector4 v = {0, 0, 0, 0}) { return {name, ShaderPropertyType::Color, v}; }
ShaderProperty Flt(const char* name, float v) { return {name, ShaderPropertyType::Float, {v, v, v, v}}; }
ShaderProperty Vec(const char* name) { return {name, ShaderPropertyType::Vector, {0, 0, 0, 0}}; }
ShaderProperty Mat(const char* name) { return {name, ShaderPropertyType::Matrix, {0, 0, 0, 0}}; }

// Division by 255, rounded to nearest, without a divide. The callers pass at most 255 * 255 =
// 65025, which gives 65153, then 65153 + 254 = 65407, and 65407 >> 8 = 255.
inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline uint8_t ToByte(float v) {
    // Written as a negated comparison so that NaN also ends up as 0 and does not reach the integer
    // cast.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Straight-alpha "over" of colour s with coverage sa onto d.
inline Color32 Over(Color32 s, uint32_t sa, Color32 d) {
    // With no coverage the pixel must come back bit for bit, or repeated stamps would slowly shift
    // it through rounding.
    if (sa == 0) return d;
    if (sa >= 255) return {s.r, s.g, s.b, 255};
    // A transparent pixel has no visible colour, so the new colour is taken whole and the old
    // channels do not bleed into it.
    if (d.a == 0) return {s.r, s.g, s.b, static_cast<uint8_t>(sa)};
    if (d.a == 255) {
        const uint32_t ia = 255 - sa;
        return {static_cast<uint8_t>(Div255(s.r * sa + d.r * ia)), static_cast<uint8_t>(Div255(s.g * sa + d.g * ia)),
                static_cast<uint8_t>(Div255(s.b * sa + d.b * ia)), 255};
    }
    // Both colours are weighted by the alpha they contribute. For s.r 200 at sa 128 over d.r 100
    // at d.a 128: A = 32640, B = 16256, T = 48896, so the red is 167 and the alpha 192. T cannot
    // be zero, because sa is at least 1 here; h makes the division round.
    const uint32_t A = sa * 255, B = d.a * (255 - sa), T = A + B, h = T / 2;
    return {static_cast<uint8_t>((s.r * A + d.r * B + h) / T), static_cast<uint8_t>((s.g * A + d.g * B + h) / T),
            static_cast<uint8_t>((s.b * A + d.b * B + h) / T), static_cast<uint8_t>(Div255(T))};
}

using PixelHash::Mix;

// Grain noise of one pixel in [0, 1): fixed per pixel and stamp.
inline float Grain(int x, int y, uint32_t seed) {
    // Depends on the pixel and the seed alone, so splitting a pass into other rectangles or chunks
    // does not change the noise.
    const uint32_t h = Mix(static_cast<uint32_t>(x) * 0x9E3779B1U ^ Mix(static_cast<uint32_t>(y) + seed));
    // The upper 24 bits fit a float exactly, which keeps the largest result just below 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Hashes the bit patterns of a stamp's position. The same position gives the same seed, so a brush
// resting in one place repeats its grain pattern, while a moved brush gets another.
uint32_t SeedOf(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return Mix(x * 0x85EBCA6BU ^ Mix(y + 0x27D4EB2FU));
}

// The cast truncates towards zero, so a negative fraction needs one less: -0.25 becomes 0 and then
// -1, while -2.0 stays -2. The value must fit an int.
inline int Floor(float v) {
    const int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

// The unsigned comparison catches negative and too large indices in one test. Modes other than
// Clamp repeat: the remainder keeps its sign, so -1 with size 8 gives -1 and then 7.
inline int Wrap(int i, int size, RasterWrap wrap) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(size)) return i;
    if (wrap == RasterWrap::Clamp) return i < 0 ? 0 : size - 1;
    const int m = i % size;
    return m < 0 ? m + size : m;
}

// Blends four channels packed in 32 bits, two at a time, with f from 0 (a) to 256 (b). A channel
// times 256 is at most 65280, so it does not carry into its neighbour. The second pair is not
// shifted back, since its products already sit in the upper bytes.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t rb = (((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ga = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ga;
}

// One sample of an image at a texture coordinate (inlined: the stamps take
// two per pixel). Coordinates far outside the image are treated as its edge.
[[gnu::always_inline]] inline Color32 SampleAt(const RasterImage& img, SampleMode mode, float u, float v) {
    u = std::clamp(u, -1e6f, 1e6f), v = std::clamp(v, -1e6f, 1e6f);
    const float tu = u * static_cast<float>(img.width), tv = v * static_cast<float>(img.height);
    if (mode == SampleMode::Point)
        return img.Row(Wrap(Floor(tv), img.height, img.wrapV))[Wrap(Floor(tu), img.width, img.wrapU)];
    // Pixel centres lie at half positions, so the shift makes the whole part name the left or
    // lower neighbour and the fraction its partner's weight. For u = 0.5 and width 4, pu is 1.5:
    // pixels 1 and 2 with fx = 128.
    const float pu = tu - 0.5f, pv = tv - 0.5f;
    const int iu = Floor(pu), iv = Floor(pv);
    // Rounding can bring a fraction close to 1 up to 256, which Lerp2 accepts as all of the second
    // pixel. The min calls below keep the weight from passing that, where 256 - f would wrap
    // around.
    const uint32_t fx = static_cast<uint32_t>((pu - static_cast<float>(iu)) * 256.0f + 0.5f);
    const uint32_t fy = static_cast<uint32_t>((pv - static_cast<float>(iv)) * 256.0f + 0.5f);
    // The neighbour is wrapped after the step, so a repeating image 8 pixels wide blends column 7
    // with column 0 and a clamped one blends column 7 with itself.
    const int x0 = Wrap(iu, img.width, img.wrapU), x1 = Wrap(iu + 1, img.width, img.wrapU);
    const Color32* r0 = img.Row(Wrap(iv, img.height, img.wrapV));
    const Color32* r1 = img.Row(Wrap(iv + 1, img.height, img.wrapV));
    auto bits = [](Color32 c) { return std::bit_cast<uint32_t>(c); };
    const uint32_t top = Lerp2(bits(r0[x0]), bits(r0[x1]), std::min<uint32_t>(fx, 256));
    const uint32_t bottom = Lerp2(bits(r1[x0]), bits(r1[x1]), std::min<uint32_t>(fx, 256));
    return std::bit_cast<Color32>(Lerp2(top, bottom, std::min<uint32_t>(fy, 256)));
}

[[gnu::always_inline]] inline Color32 SampleAt(const TextureSampler& s, Vector2 uv) {
    // The fallback stands in for a missing image, so scale and offset play no part in it.
    if (!s.HasImage()) return s.fallback;
    const Vector2 t = uv * s.scale + s.offset;
    return SampleAt(s.image, s.mode, t.x, t.y);
}

// How strongly a sticky mask pixel holds sand: any channel set counts.
inline float MaskWeight(Color32 m) {
    // The strongest channel decides: {0, 51, 0, 0} weighs 0.2, and a pixel with alpha 255 weighs 1
    // whatever its colour.
    return static_cast<float>(std::max(std::max(m.r, m.g), std::max(m.b, m.a))) * (1.0f / 255.0f);
}

// The painting a pass reads: "fluidTex" when it is bound, else the Blit source.
struct PaintingReader {
    RasterImage image;
    // True when painting and target have equal dimensions, so that pixel (x, y) of one is pixel
    // (x, y) of the other and rows can be copied without sampling.
    bool sameSize = false;
    float invW = 0, invH = 0;

    explicit PaintingReader(const BlitContext& ctx) {
        image = ImageOf(ctx.material.GetTexture("fluidTex"));
        if (!image.Valid()) image = ctx.source.image;
        sameSize = image.Valid() && image.width == ctx.target.width && image.height == ctx.target.height;
        invW = 1.0f / static_cast<float>(ctx.target.width);
        invH = 1.0f / static_cast<float>(ctx.target.height);
    }
    // Pixels x0 .. x0+n-1 of row y into out (a copy, so passes may run in place).
    void Row(int y, int x0, int n, Color32* out) const {
        if (sameSize) {
            std::memcpy(out, image.Row(y) + x0, static_cast<size_t>(n) * sizeof(Color32));
        } else if (image.Valid()) {
            // Sizes differ: the target pixel's centre is looked up as a coordinate, and point
            // sampling takes one painting pixel without blending neighbours.
            for (int i = 0; i < n; ++i)
                out[i] = Raster::Sample(image, {(x0 + i + 0.5f) * invW, (y + 0.5f) * invH}, SampleMode::Point);
        } else {
            // With no painting at all the pass works on transparent black.
            std::fill_n(out, n, Color32{});
        }
    }
};

// Runs fn(y, x0, n, src, out) over the pass rectangle in row chunks.
template <class F>
void ForEachChunk(const BlitContext& ctx, F&& fn) {
    // Built once per pass, so the choice of painting is made before the rows start.
    const PaintingReader reader(ctx);
    Color32 src[Chunk];
    for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y) {
        Color32* row = ctx.target.Row(y);
        for (int x = ctx.rect.x; x < ctx.rect.xMax(); x += Chunk) {
            // The last run of a row is cut to the rectangle's right edge, so pixels outside the
            // rectangle are not written.
            const int n = std::min(Chunk, ctx.rect.xMax() - x);
            reader.Row(y, x, n, src);
            fn(y, x, n, src, row + x);
        }
    }
}

struct MaskReader {
    TextureSampler sampler;
    bool active = false;
    explicit MaskReader(const Material& m) : sampler(TextureSampler::For(m, "stickyMask")) {
        // Looked up once, because At runs for single pixels.
        active = sampler.HasImage();
    }
    float At(Vector2 uv) const {
        // Without a mask the whole surface holds sand at full strength.
        if (!active) return 1.0f;
        const Vector2 t = uv * sampler.scale + sampler.offset;
        return MaskWeight(SampleAt(sampler.image, sampler.mode, t.x, t.y));
    }
};

// ---- brush-texture stamp ------------------------------------------------------

struct TextureStamp {
    // False when the brush has no image, the opacity is not above zero or the placement is not
    // finite. The pass then copies the painting unchanged and Bounds is empty.
    bool valid = false;
    Vector2 center{0, 0};  // target coordinate
    // Matrix from target offsets to brush coordinates. m00 and m10 make the brush's x, m01 and m11
    // its y; BrushCoordinate and the inverse in Bounds rely on this same arrangement and must
    // change together.
    float m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    RasterImage brush;
    SampleMode brushMode = SampleMode::Bilinear;
    Color32 color{};
    float opacity = 0;
    uint32_t seed = 0;

    explicit TextureStamp(const Material& m) {
        const Texture* brushTexture = m.GetTexture("colorTexMask");
        brush = ImageOf(brushTexture);
        brushMode = SampleModeOf(brushTexture);
        const Vector4 data = m.GetVector("textureData");
        const Matrix4x4 rot = m.GetMatrix("rotationMatrix");
        center = TexturePaintShaders::StampToTarget({data.x, data.y});
        m00 = rot[0][0], m01 = rot[0][1], m10 = rot[1][0], m11 = rot[1][1];
        const Color mod = m.GetColor("modColor");
        // The alpha of modColor is dropped here; the stamp's strength comes from the opacity
        // below.
        color = Color(mod.r, mod.g, mod.b, 1).ToColor32();
        // May exceed 1. It is not capped here, since ToByte limits the final weight.
        opacity = data.z * m.GetFloat("globalStrength");
        seed = SeedOf(data.x, data.y);
        valid = brush.Valid() && opacity > 0 && std::isfinite(center.x) && std::isfinite(center.y) &&
                std::isfinite(m00) && std::isfinite(m01) && std::isfinite(m10) && std::isfinite(m11);
    }

    // Turns a target coordinate into a brush coordinate and tells whether it lies on the brush.
    // With m00 = 4, m01 = m10 = 0 and center.x = 0.5, uv.x = 0.6 gives 0.9, which is inside, and
    // 0.625 gives 1.0, which is already outside. So this brush spans a quarter of the target's
    // width.
    bool BrushCoordinate(Vector2 uv, Vector2& b) const {
        const float dx = uv.x - center.x, dy = uv.y - center.y;
        b = {m00 * dx + m10 * dy + 0.5f, m01 * dx + m11 * dy + 0.5f};
        return b.x >= 0 && b.x < 1 && b.y >= 0 && b.y < 1;
    }

    // The target pixels whose centres can land inside the brush square.
    RectInt Bounds(int width, int height) const {
        if (!valid) return {};
        const double det = double(m00) * m11 - double(m10) * m01;
        // A matrix this flat has no usable inverse, and the brush may smear across the target as a
        // stripe, so the whole target is returned. The negated test also sends NaN this way.
        if (!(std::fabs(det) > 1e-30)) return {0, 0, width, height};
        // Inverse of [[m00 m10] [m01 m11]] applied to the brush square's corners.
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        // The two low bits of i pick the corner's signs. A linear map turns the square into a
        // parallelogram, whose extremes lie at its corners, so four points give the box.
        for (int i = 0; i < 4; ++i) {
            const double bx = (i & 1) ? 0.5 : -0.5, by = (i & 2) ? 0.5 : -0.5;
            const double dx = (m11 * bx - m10 * by) / det, dy = (-m01 * bx + m00 * by) / det;
            lo[0] = std::min(lo[0], dx), hi[0] = std::max(hi[0], dx);
            lo[1] = std::min(lo[1], dy), hi[1] = std::max(hi[1], dy);
        }
        // Pixel centres (i + 0.5) / size inside [c + a, c + b], one pixel of margin.
        auto span = [](double c, double a, double b, int size, int& first, int& last) {
            // For c = 0.5, a = -0.125, b = 0.125 and size 64 this gives 22 and 41, while the
            // centres inside run from pixel 24 to 39. The spare pixels absorb differences between
            // this double arithmetic and the float test in BrushCoordinate.
            const double p0 = std::floor((c + a) * size - 0.5) - 1, p1 = std::ceil((c + b) * size - 0.5) + 1;
            // Clamped as doubles before the cast, so a huge brush cannot overflow an int. The
            // limits reach one step past the target on purpose: a brush wholly to the right gives
            // size and size - 1, one wholly to the left 0 and -1, and both are then seen as empty.
            first = static_cast<int>(std::clamp(p0, 0.0, double(size)));
            last = static_cast<int>(std::clamp(p1, -1.0, double(size - 1)));
        };
        int x0, x1, y0, y1;
        span(center.x, lo[0], hi[0], width, x0, x1);
        span(center.y, lo[1], hi[1], height, y0, y1);
        if (x1 < x0 || y1 < y0) return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
};

void TextureStampPass(const BlitContext& ctx) {
    const TextureStamp stamp(ctx.material);
    const MaskReader mask(ctx.material);
    const float invW = 1.0f / static_cast<float>(ctx.target.width), invH = 1.0f / static_cast<float>(ctx.target.height);
    ForEachChunk(ctx, [&](int y, int x0, int n, const Color32* src, Color32* out) {
        const float v = (static_cast<float>(y) + 0.5f) * invH;
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            const Vector2 uv{(static_cast<float>(x) + 0.5f) * invW, v};
            Vector2 b;
            if (!stamp.valid || !stamp.BrushCoordinate(uv, b)) {
                // Untouched pixels are written too, because the target may be another image than
                // the painting that was read.
                out[i] = src[i];
                continue;
            }
            const Color32 s = SampleAt(stamp.brush, stamp.brushMode, b.x, b.y);
            if (s.a == 0) {
                out[i] = src[i];
                continue;
            }
            // Brush alpha times its luminance, scaled to 0 to 1. Opaque white marks fully, opaque
            // mid-grey 128 at about 0.5, and black leaves no mark however opaque it is.
            const float shape = (s.a * (0.299f * s.r + 0.587f * s.g + 0.114f * s.b)) * (1.0f / (255.0f * 255.0f));
            float w = shape * stamp.opacity;
            if (w > 0) w *= mask.At(uv);
            // The factor runs from 0.6 to just under 1.4, so a weight of 0.5 scatters between 0.3
            // and 0.7. Anything pushed above 1 is capped by ToByte.
            if (w > 0) w *= 0.6f + 0.8f * Grain(x, y, stamp.seed);
            out[i] = Over(stamp.color, ToByte(w), src[i]);
        }
    });
}

// ---- batch stamps -----------------------------------------------------------------

struct BatchActor {
    Vector2 position;  // stamp coordinate
    float radius;      // stamp coordinate units
    // Share of the radius, measured inwards from the rim, over which the weight climbs from 0 to
    // full.
    float falloff;
    Color32 color;
    float alpha;
    uint32_t seed;
    int x0, y0, x1, y1;  // target pixels it can reach (inclusive)
};

// Joins a coarse byte and a fine byte into one value, the counterpart of kDecodeDot2 in
// TexturePaintScript: 127 and 128 give 0.49804 + 0.00197 = 0.50001.
inline float Decode(uint8_t x, uint8_t y) { return x / 255.0f + (y / 255.0f) / 255.0f; }

// Decodes the first count columns into out, which needs room for that many, and returns how many
// were kept. Columns that cannot mark the target are dropped and the rest close up in their stored
// order.
int ReadBatch(const Material& m, int count, int width, int height, BatchActor* out) {
    const Texture* buffer = m.GetTexture("tempStorageBuffer");
    const RasterImage img = ImageOf(buffer);
    if (!img.Valid()) return 0;
    const float half = m.GetFloat("halfStorageRDX");
    const float strength = m.GetFloat("globalStrength");
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // The material's offset moves the lookup inside the column: with 1/32, actor 3 is read at
        // 0.21875, the middle of column 3 of 16.
        const float u = static_cast<float>(i) / BatchColumns + half;
        auto texel = [&](int row) {
            return Raster::Sample(img, {u, (static_cast<float>(row) + 0.5f) / BatchRows}, SampleMode::Point);
        };
        const Color32 p = texel(0), c = texel(1), s = texel(2);
        BatchActor a;
        a.position = {Decode(p.r, p.g), Decode(p.b, p.a)};
        a.radius = Decode(s.r, s.g);
        // The lower limit keeps the division by falloff in the stamp pass from dividing by zero;
        // it stands for a practically hard rim.
        a.falloff = std::max(s.b / 255.0f, 1.0f / 255.0f);
        a.color = {c.r, c.g, c.b, 255};
        a.alpha = c.a / 255.0f * strength;
        // A column left at zero is skipped here, so a partly filled batch needs no separate actor
        // count. The negated tests also drop NaN.
        if (!(a.radius > 0) || !(a.alpha > 0)) continue;
        a.seed = SeedOf(a.position.x, a.position.y);
        const Vector2 center = TexturePaintShaders::StampToTarget(a.position);
        // Stamp coordinates cover the target in half a unit, so a length doubles on its way to
        // target coordinates.
        const float r = 2.0f * a.radius;
        // Box of the circle plus one pixel of margin, cut to the target. With width 64, centre 0.5
        // and radius 0.05, r is 0.1 and the columns run from 24 to 39.
        a.x0 = std::max(0, static_cast<int>(std::floor((center.x - r) * width - 0.5f)) - 1);
        a.x1 = std::min(width - 1, static_cast<int>(std::ceil((center.x + r) * width - 0.5f)) + 1);
        a.y0 = std::max(0, static_cast<int>(std::floor((center.y - r) * height - 0.5f)) - 1);
        a.y1 = std::min(height - 1, static_cast<int>(std::ceil((center.y + r) * height - 0.5f)) + 1);
        // The circle lies wholly off the target: cutting the box has left its end before its
        // start.
        if (a.x1 < a.x0 || a.y1 < a.y0) continue;
        out[n++] = a;
    }
    return n;
}

// Makes the pass for a batch of count columns. The count may not exceed BatchColumns, the size of
// the actor array.
BlitPass BatchStampPass(int count) {
    return [count](const BlitContext& ctx) {
        BatchActor actors[BatchColumns];
        const int n = ReadBatch(ctx.material, count, ctx.target.width, ctx.target.height, actors);
        const MaskReader mask(ctx.material);
        const float invW = 1.0f / static_cast<float>(ctx.target.width);
        const float invH = 1.0f / static_cast<float>(ctx.target.height);
        ForEachChunk(ctx, [&](int y, int x0, int len, const Color32* src, Color32* out) {
            // The painting goes in first and the actors are then blended over it in stored order,
            // so where circles overlap a later one covers the result of the earlier ones.
            std::memcpy(out, src, static_cast<size_t>(len) * sizeof(Color32));
            const float v = (static_cast<float>(y) + 0.5f) * invH;
            for (int k = 0; k < n; ++k) {
                const BatchActor& a = actors[k];
                if (y < a.y0 || y > a.y1) continue;
                // Cuts the actor's columns to this chunk. When they do not meet, to is less than
                // from and the loop does not run.
                const int from = std::max(x0, a.x0), to = std::min(x0 + len - 1, a.x1);
                for (int x = from; x <= to; ++x) {
                    const Vector2 uv{(static_cast<float>(x) + 0.5f) * invW, v};
                    // Goes back from target to stamp coordinates, the units in which position and
                    // radius are stored.
                    const float dx = uv.x * 0.5f + 0.25f - a.position.x, dy = uv.y * 0.5f + 0.25f - a.position.y;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    if (!(d < a.radius)) continue;
                    // Full strength in the core, falling linearly to 0 at the rim. With a falloff
                    // of 0.5, half the radius out still gives 1, and three quarters out gives 0.25
                    // / 0.5 = 0.5.
                    float w = std::min(1.0f, (1.0f - d / a.radius) / a.falloff) * a.alpha;
                    if (w > 0) w *= mask.At(uv);
                    if (w > 0) w *= 0.6f + 0.8f * Grain(x, y, a.seed);
                    Color32& o = out[x - x0];
                    o = Over(a.color, ToByte(w), o);
                }
            }
        });
    };
}

// Smallest rectangle around the boxes of all kept actors. It reads them with the same ReadBatch as
// the pass, so the two agree on which actors count and how far they reach.
RectInt BatchBounds(const Material& m, int count, int width, int height) {
    BatchActor actors[BatchColumns];
    const int n = ReadBatch(m, count, width, height, actors);
    if (n == 0) return {};
    // Starts as an inverted box, so the first actor replaces all four limits.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int k = 0; k < n; ++k) {
        x0 = std::min(x0, actors[k].x0), y0 = std::min(y0, actors[k].y0);
        x1 = std::max(x1, actors[k].x1), y1 = std::max(y1, actors[k].y1);
    }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// ---- fades, initialisation, copy --------------------------------------------------

void FadeTable(float amount, Color to, uint8_t (&table)[4][256]) {
    const float target[4] = {to.r * 255.0f, to.g * 255.0f, to.b * 255.0f, to.a * 255.0f};
    for (int c = 0; c < 4; ++c)
        for (int v = 0; v < 256; ++v) {
            // Moves the value by a share of its remaining distance: 200 towards 0 with an amount
            // of 0.1 becomes 180, so equal amounts take smaller steps near the goal.
            const float f = static_cast<float>(v) + (target[c] - static_cast<float>(v)) * amount;
            // A step under half a unit rounds away: 200 towards 0 by 0.001 is 199.8 and stays 200.
            table[c][v] = static_cast<uint8_t>(std::clamp(std::lround(f), 0L, 255L));
        }
}

// The amount is the same for all pixels, so the new value depends on the old byte alone. One table
// of 256 entries per channel replaces the arithmetic per pixel.
void DissipationPass(const BlitContext& ctx) {
    uint8_t table[4][256];
    FadeTable(Mathf::Clamp01(ctx.material.GetFloat("dissipation")), ctx.material.GetColor("dissipationColor"), table);
    ForEachChunk(ctx, [&](int, int, int n, const Color32* src, Color32* out) {
        for (int i = 0; i < n; ++i)
            out[i] = {table[0][src[i].r], table[1][src[i].g], table[2][src[i].b], table[3][src[i].a]};
    });
}

void DissipationTexPass(const BlitContext& ctx) {
    const float amount = Mathf::Clamp01(ctx.material.GetFloat("dissipation"));
    const Color to = ctx.material.GetColor("dissipationColor");
    const float target[4] = {to.r * 255.0f, to.g * 255.0f, to.b * 255.0f, to.a * 255.0f};
    TextureSampler tex = TextureSampler::For(ctx.material, "dissipationTex");
    const float invW = 1.0f / static_cast<float>(ctx.target.width), invH = 1.0f / static_cast<float>(ctx.target.height);
    ForEachChunk(ctx, [&](int y, int x0, int n, const Color32* src, Color32* out) {
        for (int i = 0; i < n; ++i) {
            const Vector2 uv{(static_cast<float>(x0 + i) + 0.5f) * invW, (static_cast<float>(y) + 0.5f) * invH};
            // The red channel scales the fade at this pixel, which rules out a shared table: red
            // 128 with an amount of 0.5 fades by about 0.25, and red 0 leaves the pixel as it is.
            const float k = amount * static_cast<float>(tex.Sample(uv).r) * (1.0f / 255.0f);
            // Steps through the four channels as consecutive bytes from r, in the same order as
            // target above.
            const uint8_t* s = &src[i].r;
            uint8_t* o = &out[i].r;
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<uint8_t>(std::clamp(
                    std::lround(static_cast<float>(s[c]) + (target[c] - static_cast<float>(s[c])) * k), 0L, 255L));
        }
    });
}

void InitializeToValuePass(const BlitContext& ctx) {
    const Color32 value = ctx.material.GetColor("initialValue").ToColor32();
    // Fills the pass rectangle alone; the old painting is not read.
    Raster::Clear(ctx.target, value, &ctx.rect);
}

void InitializeToTexturePass(const BlitContext& ctx) {
    TextureSampler tex = TextureSampler::For(ctx.material, "initialTexture");
    // With no texture bound the painting starts out transparent.
    tex.fallback = {0, 0, 0, 0};
    const float invW = 1.0f / static_cast<float>(ctx.target.width), invH = 1.0f / static_cast<float>(ctx.target.height);
    for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y) {
        Color32* row = ctx.target.Row(y);
        for (int x = ctx.rect.x; x < ctx.rect.xMax(); ++x)
            row[x] = tex.Sample({(static_cast<float>(x) + 0.5f) * invW, (static_cast<float>(y) + 0.5f) * invH});
    }
}

void BlitPassKernel(const BlitContext& ctx) {
    const RasterImage& img = ctx.source.image;
    const bool plain = ctx.source.offset == Vector2{0, 0} && ctx.source.scale == Vector2{1, 1};
    // Equal size and no scaling: whole rows are copied, which keeps the pixels exact whatever the
    // source's filter mode. memmove allows source and target to be the same image.
    if (img.Valid() && plain && img.width == ctx.target.width && img.height == ctx.target.height) {
        for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y)
            std::memmove(ctx.target.Row(y) + ctx.rect.x, img.Row(y) + ctx.rect.x,
                         static_cast<size_t>(ctx.rect.width) * sizeof(Color32));
        return;
    }
    // Otherwise each pixel is resampled at its own coordinate, and a missing source clears the
    // rectangle.
    for (int y = ctx.rect.y; y < ctx.rect.yMax(); ++y) {
        Color32* row = ctx.target.Row(y);
        for (int x = ctx.rect.x; x < ctx.rect.xMax(); ++x)
            row[x] = img.Valid() ? ctx.source.Sample(ctx.UV(x, y)) : Color32{};
    }
}

// ---- display ------------------------------------------------------------------------

// The painting as poured sand: partial coverage shows as a share of whole
// grains (the grain texture is the threshold), every grain is a little
// lighter or darker than the pen, the coverage is lit from the upper left as
// a low relief, and the glitter maps add sparkling grains.
// The sand display's maps: the painting (sampled as the painting says;
// render targets are point filtered), the grain, and the glitter's specular
// and normal maps.
struct SandMaps {
    TextureSampler paint, grain, specular, normal;
    SandMaps(const Material& m, const Texture* source)
        : paint(TextureSampler::Main(m, source)),
          grain(TextureSampler::For(m, "_GrainTex")),
          specular(TextureSampler::For(m, "_SpecularMap")),
          normal(TextureSampler::For(m, "_NormalMap")) {
        // These fallbacks decide what a missing map means: no painting shows no sand, no grain map
        // gives an even middle grey, and no specular map gives no glitter.
        paint.fallback = {0, 0, 0, 0};
        grain.fallback = {128, 128, 128, 255};
        specular.fallback = {0, 0, 0, 0};
    }
};

// How much of a grain shows at coverage `a` (0 … 1) for the grain value `n`:
// a grain appears once the coverage passes its threshold.
inline float GrainAlpha(float a, float n) { return Mathf::Clamp01((a - (1.0f - n) * 0.85f) * 5.0f + 0.15f * a); }

FragmentBinder SandSurfaceFragment() {
    return [](const Material& m, const Texture* source) -> FragmentProgram {
        const SandMaps maps(m, source);
        const TextureSampler &paint = maps.paint, &grain = maps.grain, &specular = maps.specular,
                             &normal = maps.normal;
        const Color tint = m.GetColor("_Color");
        const float contrast = m.GetFloat("_GrainContrast");
        const float relief = m.GetFloat("_Relief");
        const float sparkle = m.GetFloat("_Glitter");
        // Distance of the relief lookups, 1.5 painting pixels at a scale of 1. A longer reach also
        // needs a wider "_MainTex" margin where Register fills uvTextures.
        const Vector2 texel = paint.HasImage() ? Vector2(1.5f / static_cast<float>(paint.image.width),
                                                         1.5f / static_cast<float>(paint.image.height)) *
                                                     paint.scale
                                               : Vector2(0, 0);
        // Capturing by value copies the samplers behind the references, so the returned program
        // does not depend on the local maps. Material values are fixed at this moment, and later
        // changes need a new binding.
        return [=](const FragmentSpan& span, Color32* out) {
            for (int i = 0; i < span.count; ++i) {
                const Vector2 uv = span.uv[i];
                const Color32 p = SampleAt(paint, uv);
                if (p.a == 0) {
                    out[i] = {0, 0, 0, 0};
                    continue;
                }
                const Color32 g = SampleAt(grain, uv);
                const float n = g.r * (1.0f / 255.0f), coarse = g.g * (1.0f / 255.0f);
                const float a = p.a * (1.0f / 255.0f);
                // For a grain value of 0.5 the threshold is 0.425, so a coverage of 0.5 gives
                // 0.075 * 5 + 0.075 = 0.45. Bright grains have low thresholds and fill in first.
                const float alpha = GrainAlpha(a, n) * tint.a;
                if (alpha <= 0) {
                    out[i] = {0, 0, 0, 0};
                    continue;
                }
                // The grain map's red channel is the fine grain and its green a coarser one at
                // half the effect. With a contrast of 0.5 and both at 1 the factor is 1 + 0.25 +
                // 0.125 = 1.375.
                float shade = 1.0f + contrast * (n - 0.5f) + 0.5f * contrast * (coarse - 0.5f);
                if (relief > 0) {
                    const float upLeft = SampleAt(paint, {uv.x - texel.x, uv.y + texel.y}).a * (1.0f / 255.0f);
                    const float downRight = SampleAt(paint, {uv.x + texel.x, uv.y - texel.y}).a * (1.0f / 255.0f);
                    // Coverage that rises towards the lower right is a slope facing the light and
                    // brightens; the opposite slope darkens. A relief of 0.6 with 0 up-left, 1
                    // down-right and n = 0.5 adds 0.6.
                    shade += relief * (downRight - upLeft) * (0.5f + n);
                }
                float r = p.r * (1.0f / 255.0f) * shade * tint.r;
                float gg = p.g * (1.0f / 255.0f) * shade * tint.g;
                float b = p.b * (1.0f / 255.0f) * shade * tint.b;
                if (sparkle > 0 && specular.HasImage()) {
                    const Color32 s = SampleAt(specular, uv);
                    if (s.r > 0) {
                        const Color32 nm = SampleAt(normal, uv);
                        // The normal's x is stored in alpha and its y in green, with bytes 0 to
                        // 255 standing for -1 to 1.
                        const float nx = nm.a / 127.5f - 1.0f, ny = nm.g / 127.5f - 1.0f;
                        // Light from the upper left.
                        const float lit = Mathf::Clamp01(0.35f - 0.7f * nx + 0.7f * ny);
                        // Squaring lit narrows the highlight, so grains tilted away from the light
                        // drop out quickly; alpha keeps faint grains from sparkling strongly.
                        const float k = sparkle * (s.r / 255.0f) * lit * lit * alpha;
                        r += (1.0f - r) * k, gg += (1.0f - gg) * k, b += (1.0f - b) * k;
                    }
                }
                out[i] = {ToByte(r), ToByte(gg), ToByte(b), ToByte(alpha)};
            }
        };
    };
}

// The sand's moving glitter, over the sand display: the grains of the
// specular map on visible sand (the display's own coverage rule) catch a
// light that turns around the upper left with the glitter clock
// "_TimeScale", each grain tilted its own way by the normal map; everything
// else is left transparent.
FragmentBinder SandGlitterFragment() {
    return [](const Material& m, const Texture* source) -> FragmentProgram {
        const SandMaps maps(m, source);
        const TextureSampler &paint = maps.paint, &grain = maps.grain, &specular = maps.specular,
                             &normal = maps.normal;
        const float sparkle = m.GetFloat("_Glitter");
        const float tintAlpha = m.GetColor("_Color").a;
        const float clock = m.GetFloat("_TimeScale");
        // At clock 0 the light is (-0.7, 0.7), the fixed light of the sand display. The two axes
        // swing at different rates, so the light does not simply retrace one circle. The clock is
        // read on binding, so the glitter moves when the program is bound again with a new value.
        const float lightX = -0.7f + 0.55f * (std::cos(clock * 1.9f) - 1.0f);
        const float lightY = 0.7f + 0.55f * std::sin(clock * 2.3f);
        // Every pixel reads the glitter map: a point-sampled, repeating map
        // whose sides are powers of two wraps with a mask instead of a division.
        const RasterImage map = specular.image;
        const bool masked = specular.HasImage() && specular.mode == SampleMode::Point &&
                            map.wrapU == RasterWrap::Repeat && map.wrapV == RasterWrap::Repeat &&
                            (map.width & (map.width - 1)) == 0 && (map.height & (map.height - 1)) == 0;
        return [=](const FragmentSpan& span, Color32* out) {
            for (int i = 0; i < span.count; ++i) {
                // Transparent is set first, so each early exit below leaves the sand under it
                // unchanged.
                out[i] = {0, 0, 0, 0};
                if (!(sparkle > 0) || !specular.HasImage()) continue;
                const Vector2 uv = span.uv[i];
                Color32 s;
                if (masked) {
                    const Vector2 t = uv * specular.scale + specular.offset;
                    // Uses the same limits as SampleAt, so both branches pick the same pixel.
                    const float tx = std::clamp(t.x, -1e6f, 1e6f) * float(map.width);
                    const float ty = std::clamp(t.y, -1e6f, 1e6f) * float(map.height);
                    // For a power of two the mask gives the same index as repeating, also below
                    // zero: -1 & 7 is 7.
                    s = map.Row(Floor(ty) & (map.height - 1))[Floor(tx) & (map.width - 1)];
                } else {
                    s = SampleAt(specular, uv);
                }
                // Tested before the other maps are read, since a pixel without a specular grain
                // needs none of them.
                if (s.r == 0) continue;
                const Color32 p = SampleAt(paint, uv);
                if (p.a == 0) continue;
                const float n = SampleAt(grain, uv).r * (1.0f / 255.0f);
                const float a = p.a * (1.0f / 255.0f);
                const float alpha = GrainAlpha(a, n) * tintAlpha;
                if (alpha <= 0) continue;
                const Color32 nm = SampleAt(normal, uv);
                const float nx = nm.a / 127.5f - 1.0f, ny = nm.g / 127.5f - 1.0f;
                const float lit = Mathf::Clamp01(0.35f + lightX * nx + lightY * ny);
                const float k = sparkle * (s.r / 255.0f) * lit * lit * alpha;
                // White with alpha k, blended over the sand, moves the colour towards white by k,
                // the same step the sand display takes for its still glitter.
                out[i] = {255, 255, 255, ToByte(k)};
            }
        };
    };
}

// Wraps one pass as a shader. The blend mode is Copy because the kernels have already mixed in the
// old painting, and blending again would apply it twice.
ShaderDescription Kernel(const char* name, std::vector<ShaderProperty> props, BlitPass pass) {
    ShaderDescription d;
    d.name = name;
    d.properties = std::move(props);
    d.passes.push_back(std::move(pass));
    d.blend = BlendMode::Copy;
    return d;
}

}  // namespace

void TexturePaintShaders::Register() {
    // Makes further calls do nothing, so callers need not know whether the shaders are registered
    // yet.
    static bool done = false;
    if (done) return;
    done = true;
    const std::vector<ShaderProperty> batch = {Tex("fluidTex"),          Tex("tempStorageBuffer"),
                                               Flt("halfStorageRDX", 0), Flt("globalStrength", 1),
                                               Tex("stickyMask"),        Tex("_MainTex")};
    // The three batch shaders differ in how many storage columns they read, so a small batch can
    // skip the rest. The counts must match those in StampBounds, or a rectangle could leave out
    // actors that the pass draws.
    Shader::Register(Kernel(ImpulseLocationShader, batch, BatchStampPass(16)));
    Shader::Register(Kernel(ImpulseLocation4Shader, batch, BatchStampPass(4)));
    Shader::Register(Kernel(ImpulseLocation8Shader, batch, BatchStampPass(8)));
    Shader::Register(
        Kernel(ImpulseLocationTexShader,
               {Tex("fluidTex"), Tex("colorTexMask"), Tex("stickyMask"), Vec("textureData"),
                Col("modColor", {1, 1, 1, 1}), Mat("rotationMatrix"), Flt("globalStrength", 1), Tex("_MainTex")},
               TextureStampPass));
    Shader::Register(Kernel(InitializeToValueShader, {Col("initialValue"), Tex("_MainTex")}, InitializeToValuePass));
    Shader::Register(
        Kernel(InitializeToTextureShader, {Tex("initialTexture"), Tex("_MainTex")}, InitializeToTexturePass));
    Shader::Register(Kernel(ColorDissipationShader,
                            {Tex("fluidTex"), Flt("dissipation", 0), Col("dissipationColor"), Tex("_MainTex")},
                            DissipationPass));
    Shader::Register(Kernel(
        ColorDissipationTexShader,
        {Tex("fluidTex"), Flt("dissipation", 0), Col("dissipationColor"), Tex("dissipationTex"), Tex("_MainTex")},
        DissipationTexPass));
    Shader::Register(Kernel(BlitShader, {Tex("_MainTex")}, BlitPassKernel));

    ShaderDescription sand;
    sand.name = SandSurfaceShader;
    sand.properties = {Tex("_MainTex"),
                       Tex("_GrainTex"),
                       Tex("_SpecularMap"),
                       Tex("_NormalMap"),
                       Col("_Color", {1, 1, 1, 1}),
                       Flt("_GrainContrast", 0.5f),
                       Flt("_Relief", 0.6f),
                       Flt("_Glitter", 0.8f)};
    sand.fragment = SandSurfaceFragment();
    // The painting is read at the fragment's UV and 1.5 texels up-left and
    // down-right of it (the relief): a stamp redraws only where it shows.
    sand.uvTextures = {{"_MainTex", 3.0f}, {"_GrainTex", 1.0f}, {"_SpecularMap", 1.0f}, {"_NormalMap", 1.0f}};
    // Grains, relief and glitter depend on nothing but the textures and the pixel.
    sand.cacheFragments = true;
    // The sand's alpha is its coverage, so the surface underneath shows between the grains.
    sand.blend = BlendMode::Alpha;
    sand.renderQueue = RenderQueue::Transparent;
    Shader::Register(std::move(sand));

    ShaderDescription glitter;
    glitter.name = SandGlitterShader;
    glitter.properties = {
        Tex("_MainTex"),       Tex("_GrainTex"),    Tex("_SpecularMap"), Tex("_NormalMap"), Col("_Color", {1, 1, 1, 1}),
        Flt("_Glitter", 0.8f), Flt("_TimeScale", 0)};
    // The result changes with the clock, so cacheFragments is not switched on here as it is for
    // the sand.
    glitter.fragment = SandGlitterFragment();
    // Glitter has no relief lookups and reads the painting at the fragment's own coordinate, hence
    // the smaller margin for "_MainTex".
    glitter.uvTextures = {{"_MainTex", 1.0f}, {"_GrainTex", 1.0f}, {"_SpecularMap", 1.0f}, {"_NormalMap", 1.0f}};
    glitter.blend = BlendMode::Alpha;
    glitter.renderQueue = RenderQueue::Transparent;
    Shader::Register(std::move(glitter));
}

// Gives the pixels a pass with this material may change, for a target of this size. An empty
// rectangle means the stamp would leave the painting as it is.
RectInt TexturePaintShaders::StampBounds(const Material& material, int width, int height) {
    const Shader* shader = material.shader();
    const std::string_view name = shader ? std::string_view(shader->Name()) : std::string_view();
    if (name == ImpulseLocationTexShader) return TextureStamp(material).Bounds(width, height);
    if (name == ImpulseLocationShader) return BatchBounds(material, 16, width, height);
    if (name == ImpulseLocation4Shader) return BatchBounds(material, 4, width, height);
    if (name == ImpulseLocation8Shader) return BatchBounds(material, 8, width, height);
    // Other shaders, such as fades and fills, may touch any pixel, and so may a material without a
    // shader as far as is known here, so the answer is the whole target.
    return {0, 0, width, height};
}
