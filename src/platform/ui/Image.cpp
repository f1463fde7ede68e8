/*
 * Turns a sprite, or a plain colour when there is none, into quads or triangles for a draw
 * context. Draw resolves the texture into a raster image, the sprite's texture rectangle into
 * normalised UVs and the layout rectangle into the area really painted, then hands these to the
 * path for the image's type. Sliced images become up to nine quads, filled ones a cut rectangle or
 * a triangle fan, and the others a single quad. Local y runs upwards, and the const helpers change
 * no state.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform::UI {

namespace {
template <class S>
Vector4 SpriteBorder(const S* s) {
    // The requires test is settled at instantiation, so a sprite type without border() still
    // compiles and gets a zero border.
    if constexpr (requires { s->border(); })
        return s ? Vector4(s->border()) : Vector4(0);
    else
        return Vector4(0);
}

Rect SpriteUV(const Sprite* s) {
    const Texture2D* t = s ? s->texture() : nullptr;
    // The full unit rectangle stands in when there is no usable texture size, which also keeps the
    // divisions below away from zero. A 64 by 32 area at (128, 0) in a 256 by 128 texture gives
    // (0.5, 0, 0.25, 0.25).
    if (!t || t->width() <= 0 || t->height() <= 0) return Rect(0, 0, 1, 1);
    Rect r = s->textureRect();
    const float w = float(t->width()), h = float(t->height());
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

// Where a ray from c at angle a (radians) leaves rectangle r.
Vector2 RayExit(const Rect& r, Vector2 c, float a) {
    // d has unit length, so t is the distance to each side the ray heads for, and the smallest is
    // the side met first. Near-zero components are skipped: with c on the bottom edge and a at pi,
    // sin can give a tiny negative value, which would put the exit at c itself.
    const Vector2 d(std::cos(a), std::sin(a));
    float t = 1e30f;
    if (d.x > 1e-7f) t = std::min(t, (r.xMax() - c.x) / d.x);
    if (d.x < -1e-7f) t = std::min(t, (r.xMin() - c.x) / d.x);
    if (d.y > 1e-7f) t = std::min(t, (r.yMax() - c.y) / d.y);
    if (d.y < -1e-7f) t = std::min(t, (r.yMin() - c.y) / d.y);
    if (t > 1e29f) t = 0;
    return c + d * std::max(0.0f, t);
}

float Wrap2Pi(float a) {
    const float tau = 2 * Mathf::PI;
    // fmod keeps the sign of its input, so a negative remainder is lifted by one turn: -pi/2
    // becomes 3pi/2.
    a = std::fmod(a, tau);
    return a < 0 ? a + tau : a;
}
}  // namespace

Vector4 Image::EffectiveBorder() const {
    Vector4 b = SpriteBorder(sprite.Get());
    // The fallback replaces the border as a whole. One non-zero side on the sprite is enough to
    // ignore this field.
    if (b == Vector4(0)) b = border;
    return b;
}

Vector2 Image::PreferredSize() const {
    const Sprite* s = sprite.Get();
    if (!s) return {0, 0};
    Rect r = s->rect();
    return {r.width, r.height};
}

Rect Image::DrawRect(const Rect& rect) const {
    const Sprite* s = sprite.Get();
    if (!preserveAspect || !s || type == Type::Sliced || type == Type::Tiled) return rect;
    Rect sr = s->rect();
    if (sr.width <= 0 || sr.height <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    const float spriteRatio = sr.width / sr.height, rectRatio = rect.width / rect.height;
    Rect out = rect;
    // The sprite is fitted inside and centred: 200 by 100 in a 100 by 100 rectangle becomes 50
    // high and starts 25 above the bottom.
    if (spriteRatio > rectRatio) {
        out.height = rect.width / spriteRatio;
        out.y = rect.y + (rect.height - out.height) * 0.5f;
    } else {
        out.width = rect.height * spriteRatio;
        out.x = rect.x + (rect.width - out.width) * 0.5f;
    }
    return out;
}

// Returns a triangle list whose UVs follow each position in r, so a partial fill shows the
// matching part of the sprite, not a squeezed whole. An empty rectangle returns early, before uvAt
// could divide by its size.
std::vector<UIVertex> Image::FilledTriangles(const Rect& r, const Rect& uv) const {
    std::vector<UIVertex> tris;
    const float amount = Mathf::Clamp01(fillAmount);
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return tris;
    auto uvAt = [&](Vector2 p) {
        return Vector2(uv.x + (p.x - r.x) / r.width * uv.width, uv.y + (p.y - r.y) / r.height * uv.height);
    };
    auto quad = [&](Rect q) {
        Vector2 a(q.xMin(), q.yMin()), b(q.xMin(), q.yMax()), c(q.xMax(), q.yMax()), d(q.xMax(), q.yMin());
        // Draw relies on this order: it reads vertices 0 and 2 as the lower left and upper right
        // corners.
        for (Vector2 p : {a, b, c, a, c, d}) tris.push_back({p, uvAt(p)});
    };
    if (fillMethod == FillMethod::Horizontal) {
        Rect q = r;
        q.width = r.width * amount;
        if (fillOrigin == int(OriginHorizontal::Right)) q.x = r.xMax() - q.width;
        quad(q);
        return tris;
    }
    if (fillMethod == FillMethod::Vertical) {
        Rect q = r;
        q.height = r.height * amount;
        if (fillOrigin == int(OriginVertical::Top)) q.y = r.yMax() - q.height;
        quad(q);
        return tris;
    }
    // A complete radial fill covers the whole rectangle whatever its origin or direction, so two
    // triangles do.
    if (amount >= 1.0f) {
        quad(r);
        return tris;
    }
    // Radial fills: a wedge from a centre, clipped to the rectangle. Angles in
    // radians, counter-clockwise from +x.
    const float pi = Mathf::PI;
    Vector2 c;
    float start = 0, sweep = 0;  // the wedge runs from start over sweep (sign = direction)
    const float dir = fillClockwise ? -1.0f : 1.0f;
    if (fillMethod == FillMethod::Radial360) {
        c = r.center();
        static const float starts[4] = {-pi / 2, 0, pi / 2, pi};  // bottom, right, top, left
        start = starts[std::clamp(fillOrigin, 0, 3)];
        sweep = dir * 2 * pi * amount;
    } else if (fillMethod == FillMethod::Radial180) {
        static const Vector2 centers[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        const int o = std::clamp(fillOrigin, 0, 3);
        c = Vector2(r.x + centers[o].x * r.width, r.y + centers[o].y * r.height);
        // The half-disc opens away from its edge; clockwise starts on the left of it.
        const float facing[4] = {pi / 2, 0, -pi / 2, pi};
        // For the bottom edge, clockwise starts at pi and an amount of 0.5 ends at pi/2, straight
        // up.
        start = facing[o] + (fillClockwise ? pi / 2 : -pi / 2);
        sweep = dir * pi * amount;
    } else {
        static const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR
        const int o = std::clamp(fillOrigin, 0, 3);
        c = Vector2(r.x + corners[o].x * r.width, r.y + corners[o].y * r.height);
        const float facing[4] = {pi / 4, -pi / 4, -3 * pi / 4, 3 * pi / 4};
        // An eighth turn either side of the diagonal lands on the edges that meet in the corner:
        // from the bottom left, clockwise runs from pi/2 down to 0.
        start = facing[o] + (fillClockwise ? pi / 4 : -pi / 4);
        sweep = dir * (pi / 2) * amount;
    }
    // The rim of the fan. Without the corners between its two end points, straight lines would cut
    // pieces off the fill.
    std::vector<Vector2> fan;
    fan.push_back(RayExit(r, c, start));
    // Corners inside the wedge, in sweep order.
    std::vector<std::pair<float, Vector2>> inside;
    for (Vector2 k : {Vector2(r.xMin(), r.yMin()), Vector2(r.xMin(), r.yMax()), Vector2(r.xMax(), r.yMax()),
                      Vector2(r.xMax(), r.yMin())}) {
        Vector2 d = k - c;
        // For Radial90 the centre is itself a corner, which has no direction to measure.
        if (glm::length(d) < 1e-4f) continue;
        float a = std::atan2(d.y, d.x);
        // Measured from start in the direction of travel, so one comparison with the sweep serves
        // both directions. Corners at either end are left out because the end rays already exit
        // there.
        float along = Wrap2Pi(dir > 0 ? a - start : start - a);
        if (along > 1e-5f && along < std::fabs(sweep) - 1e-5f) inside.push_back({along, k});
    }
    std::sort(inside.begin(), inside.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [along, k] : inside) fan.push_back(k);
    fan.push_back(RayExit(r, c, start + sweep));
    for (size_t i = 0; i + 1 < fan.size(); ++i) {
        tris.push_back({c, uvAt(c)});
        tris.push_back({fan[i], uvAt(fan[i])});
        tris.push_back({fan[i + 1], uvAt(fan[i + 1])});
    }
    return tris;
}

void Image::DrawSliced(const UIDrawContext& ctx, const Matrix4x4& m, const Rect& rect, const RasterImage* image,
                       const Rect& uv, Color color, SampleMode sample) const {
    const Sprite* s = sprite.Get();
    Vector4 b = EffectiveBorder();  // left, bottom, right, top in sprite pixels
    if (!s || b == Vector4(0)) {
        ctx.Quad(m, rect, image, uv, color, sample, s ? s->texture() : nullptr);
        return;
    }
    Rect sr = s->rect();
    // Border in units: sprite pixels at the canvas' reference scale of one unit per pixel.
    float k = pixelsPerUnitMultiplier > 0 ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
    Vector4 lb = b * k;
    // Shrink the borders evenly when the rectangle is smaller than both together.
    const float sx = lb.x + lb.z > rect.width && lb.x + lb.z > 0 ? rect.width / (lb.x + lb.z) : 1.0f;
    const float sy = lb.y + lb.w > rect.height && lb.y + lb.w > 0 ? rect.height / (lb.y + lb.w) : 1.0f;
    // Borders of 30 and 10 in a rectangle 20 wide become 15 and 5. The middle column then has no
    // width and is skipped below.
    lb.x *= sx, lb.z *= sx, lb.y *= sy, lb.w *= sy;
    const float xs[4] = {rect.xMin(), rect.xMin() + lb.x, rect.xMax() - lb.z, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + lb.y, rect.yMax() - lb.w, rect.yMax()};
    // The UV cuts use the unscaled border while the positions use lb, so a shrunken corner still
    // shows its whole part of the sprite. A left border of 10 on a 40 pixel sprite cuts at a
    // quarter of uv.width.
    const float us[4] = {uv.x, uv.x + b.x / sr.width * uv.width, uv.xMax() - b.z / sr.width * uv.width, uv.xMax()};
    const float vs[4] = {uv.y, uv.y + b.y / sr.height * uv.height, uv.yMax() - b.w / sr.height * uv.height, uv.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            Rect q(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            if (q.width <= 0 || q.height <= 0) continue;
            ctx.Quad(m, q, image, Rect(us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]), color, sample,
                     s->texture());
        }
}

void Image::Draw(const UIDrawContext& ctx, const Matrix4x4& m) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const Color c = color * TintColor();
    const Sprite* s = sprite.Get();
    // Declared out here because image may point to it until the draw calls below are done.
    RasterImage img;
    const RasterImage* image = nullptr;
    SampleMode sample = SampleMode::Bilinear;
    if (s) {
        img = Detail::RasterImageOf(s->texture());
        // A sprite whose texture gives no valid image draws nothing. The plain colour is for a
        // missing sprite.
        if (!img.Valid()) return;
        image = &img;
        sample = Detail::SampleModeOf(s->texture());
    }
    const Rect uv = SpriteUV(s);
    const Rect rect = DrawRect(rt->rect());
    switch (type) {
        case Type::Simple:
        case Type::Tiled:
            ctx.Quad(m, rect, image, uv, c, sample, s ? s->texture() : nullptr);
            break;
        case Type::Sliced:
            DrawSliced(ctx, m, rect, image, uv, c, sample);
            break;
        case Type::Filled: {
            if (fillAmount <= 0) return;
            // These fills are one rectangle, so they can go out as a quad if the matrix keeps it
            // upright. Partial radial fills and rotated images need the triangles.
            if ((fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical || fillAmount >= 1) &&
                Detail::IsAxisAligned(m)) {
                auto tris = FilledTriangles(rect, uv);
                if (tris.size() < 3) return;
                // One rectangle: take the quad path.
                Vector2 lo = tris[0].position, hi = tris[2].position;
                Vector2 ulo = tris[0].uv, uhi = tris[2].uv;
                ctx.Quad(m, Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y), image,
                         Rect(ulo.x, ulo.y, uhi.x - ulo.x, uhi.y - ulo.y), c, sample, s ? s->texture() : nullptr);
                return;
            }
            ctx.Triangles(m, FilledTriangles(rect, uv), image, c, sample);
            break;
        }
    }
}

}  // namespace Platform::UI
