/*
 * Carries a graphic's draw calls to the rasteriser, or, while a recorder is set, to a record of
 * what would be drawn. Quad and Triangles drop calls that cannot show and map local geometry to
 * the screen, while DirectQuad takes screen rectangles as they are. Recording hashes the
 * arguments, grows the touched bounds and lists the textures read. RasterImageOf notes which
 * texture owns which pixels in the active recorder, so it must run before the draw call that uses
 * the image, or the recorder cannot find the texture.
 */
#include "platform/ui/UIDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/ui/ScaledCopies.h"

namespace Platform::UI {

namespace Detail {

RasterImage RasterImageOfTexture(const Texture* texture);

// Returned by reference so that callers can set and clear the one shared slot.
UIDrawRecorder*& ActiveRecorder() {
    static UIDrawRecorder* recorder = nullptr;
    return recorder;
}

RasterImage RasterImageOf(const Texture* texture) {
    RasterImage image = RasterImageOfTexture(texture);
    if (UIDrawRecorder* r = ActiveRecorder(); r && image.Valid()) r->noted.emplace_back(image.pixels, texture);
    return image;
}

RasterImage RasterImageOfTexture(const Texture* texture) {
    RasterImage image;
    if (!texture) return image;
    if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
        image.pixels = t2->GetPixels32().data();
    } else if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
        // A render texture that is not created gives the default image, the same answer as a null
        // or unknown texture.
        if (!rt->IsCreated()) return image;
        image.pixels = rt->Pixels().data();
    } else {
        return image;
    }
    image.width = texture->width();
    image.height = texture->height();
    // Rows are tightly packed, so the stride in pixels equals the width.
    image.stride = texture->width();
    const RasterWrap wrap = texture->wrapMode == TextureWrapMode::Repeat ? RasterWrap::Repeat : RasterWrap::Clamp;
    image.wrapU = image.wrapV = wrap;
    return image;
}

SampleMode SampleModeOf(const Texture* texture) {
    return texture && texture->filterMode == FilterMode::Point ? SampleMode::Point : SampleMode::Bilinear;
}

Rect ScreenBounds(const Matrix4x4& m, const Rect& r) {
    // All four corners are needed because under rotation any of them can be the outermost.
    Vector2 pts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& p : pts) {
        Vector4 s = m * Vector4(p, 0, 1);
        x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

RectInt ToPixelRect(const Rect& r) {
    // Pixels whose centres lie inside, as the rasteriser counts them.
    int x0 = static_cast<int>(std::ceil(r.xMin() - 0.5f)), y0 = static_cast<int>(std::ceil(r.yMin() - 0.5f));
    // Edges 10.4 and 12.6 give 10 and 13, so pixels 10, 11 and 12. Rectangles that share an edge
    // share no pixel, as both round it alike.
    int x1 = static_cast<int>(std::ceil(r.xMax() - 0.5f)), y1 = static_cast<int>(std::ceil(r.yMax() - 0.5f));
    return RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::optional<RectInt> Intersect(const std::optional<RectInt>& a, const RectInt& b) {
    // No value means unclipped, while areas that do not meet give a rectangle of zero size, which
    // lets nothing through.
    if (!a) return b;
    int x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    int x1 = std::min(a->xMax(), b.xMax()), y1 = std::min(a->yMax(), b.yMax());
    return RectInt{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace Detail

const Texture* UIDrawRecorder::TextureOf(const RasterImage* image) const {
    if (!image) return nullptr;
    for (auto& [pixels, texture] : noted)
        if (pixels == image->pixels) return texture;
    return nullptr;
}

void UIDrawRecorder::HashImage(const RasterImage* image) {
    if (!image) {
        hash.Add(uint8_t(0));
        return;
    }
    // The address is hashed, not the pixels; new contents show through the version kept in
    // TextureUse.
    hash.Add(image->pixels);
    hash.Add(image->width);
    hash.Add(image->height);
    hash.Add(image->stride);
    hash.Add(image->wrapU);
    hash.Add(image->wrapV);
    // An address can be reused by another texture, so the instance id tells them apart.
    if (const Texture* t = TextureOf(image)) hash.Add(t->InstanceId());
}

void UIDrawRecorder::HashState(Color color, SampleMode sample, float alpha, const std::optional<RectInt>& clip) {
    hash.Add(color);
    hash.Add(sample);
    hash.Add(alpha);
    hash.Add(clip.has_value());
    if (clip) hash.Add(*clip);
}

void UIDrawRecorder::Touch(const Rect& screen, const std::optional<RectInt>& clip, RectInt* out) {
    RectInt px = Platform::Damage::Cover(screen, 1);
    if (clip) px = Platform::Damage::Intersect(px, *clip);
    // The caller gets this call's pixels, whereas bounds grows over all calls of the graphic.
    if (out) *out = px;
    bounds = Platform::Damage::Union(bounds, px);
    drew = true;
}

namespace {
// A texture shown on an axis-aligned screen rectangle through a UV rectangle.
void RecordQuadTexture(UIDrawRecorder& r, const RasterImage* image, const Rect& screen, const Rect& uv,
                       const RectInt& touched) {
    const Texture* t = r.TextureOf(image);
    if (!t) return;
    // Three matching corners, in texels and in screen pixels, fix the affine map between texture
    // and screen. Both arrays must keep the same corner order.
    const Vector2 size(float(t->width()), float(t->height()));
    const Vector2 tx[3] = {Vector2(uv.xMin(), uv.yMin()) * size, Vector2(uv.xMax(), uv.yMin()) * size,
                           Vector2(uv.xMin(), uv.yMax()) * size};
    const Vector2 sx[3] = {
        {screen.xMin(), screen.yMin()}, {screen.xMax(), screen.yMin()}, {screen.xMin(), screen.yMax()}};
    TextureUse use = Platform::Damage::AffineUse(t, tx, sx, touched, 1.0f);
    use.version = t->Version();
    r.textures.push_back(use);
}
}  // namespace

DrawState UIDrawContext::State(Color tint, SampleMode sample) const {
    DrawState s;
    s.blend = BlendMode::Alpha;
    s.sample = sample;
    s.tint = tint;
    s.alpha = alpha;
    s.clip = clip;
    return s;
}

void UIDrawContext::Quad(const Matrix4x4& m, const Rect& local, const RasterImage* image, const Rect& uv, Color color,
                         SampleMode sample, const Texture* texture) const {
    // Only an exact zero size is dropped; a negative one goes on and is turned round below.
    if (local.width == 0 || local.height == 0 || color.a <= 0 || alpha <= 0) return;
    if (clip && clip->Empty()) return;
    if (image && !image->Valid()) return;
    if (Detail::IsAxisAligned(m)) {
        Vector4 a = m * Vector4(local.xMin(), local.yMin(), 0, 1);
        Vector4 b = m * Vector4(local.xMax(), local.yMax(), 0, 1);
        Rect uvr = uv;
        // A mirrored axis gets its edges in rising order and its UVs reversed: x 0.25 with width
        // 0.5 becomes x 0.75 with width -0.5, so the picture stays mirrored.
        if (a.x > b.x) {
            std::swap(a.x, b.x);
            uvr = Rect(uvr.x + uvr.width, uvr.y, -uvr.width, uvr.height);
        }
        if (a.y > b.y) {
            std::swap(a.y, b.y);
            uvr = Rect(uvr.x, uvr.y + uvr.height, uvr.width, -uvr.height);
        }
        Rect screen(a.x, a.y, b.x - a.x, b.y - a.y);
        if (recorder) {
            // The leading 1, 2 or 3 marks the kind of call, so that different kinds with like
            // arguments do not hash alike.
            recorder->hash.Add(uint8_t(1));
            recorder->hash.Add(screen);
            recorder->HashImage(image);
            recorder->hash.Add(uvr);
            recorder->HashState(color, sample, alpha, clip);
            RectInt touched;
            recorder->Touch(screen, clip, &touched);
            RecordQuadTexture(*recorder, image, screen, uvr, touched);
            return;
        }
        // Whole redraws always sample, so comparing them with incremental frames checks the copies.
        if (image && texture && !Renderer::FullRedraw() &&
            ScaledCopies::Draw(target, screen, *image, texture, uvr, State(color, sample)))
            return;
        // A solid fill passes its colour as the argument and keeps the tint white, so the colour
        // is given once.
        if (image)
            Raster::DrawQuad(target, screen, *image, uvr, State(color, sample));
        else
            Raster::Fill(target, screen, color, State(Color::White(), sample));
        return;
    }
    // Two triangles sharing the diagonal from the minimum to the maximum corner.
    std::vector<UIVertex> v = {
        {{local.xMin(), local.yMin()}, {uv.xMin(), uv.yMin()}}, {{local.xMin(), local.yMax()}, {uv.xMin(), uv.yMax()}},
        {{local.xMax(), local.yMax()}, {uv.xMax(), uv.yMax()}}, {{local.xMin(), local.yMin()}, {uv.xMin(), uv.yMin()}},
        {{local.xMax(), local.yMax()}, {uv.xMax(), uv.yMax()}}, {{local.xMax(), local.yMin()}, {uv.xMax(), uv.yMin()}},
    };
    Triangles(m, v, image, color, sample);
}

void UIDrawContext::Triangles(const Matrix4x4& m, const std::vector<UIVertex>& vertices, const RasterImage* image,
                              Color color, SampleMode sample) const {
    if (vertices.size() < 3 || color.a <= 0 || alpha <= 0) return;
    if (clip && clip->Empty()) return;
    if (image && !image->Valid()) return;
    std::vector<RasterVertex> out(vertices.size());
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (size_t i = 0; i < vertices.size(); ++i) {
        Vector4 p = m * Vector4(vertices[i].position, 0, 1);
        out[i].position = Vector2(p.x, p.y);
        out[i].uv = vertices[i].uv;
        // Vertices stay white because the colour travels as the tint of the state.
        out[i].color = Color::White();
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    if (recorder) {
        recorder->hash.Add(uint8_t(2));
        for (const RasterVertex& v : out) {
            recorder->hash.Add(v.position);
            recorder->hash.Add(v.uv);
        }
        recorder->HashImage(image);
        recorder->HashState(color, sample, alpha, clip);
        RectInt touched;
        recorder->Touch(Rect(x0, y0, x1 - x0, y1 - y0), clip, &touched);
        if (const Texture* t = recorder->TextureOf(image)) {
            // No single affine map covers a free mesh, so only the touched area and the version
            // are recorded.
            TextureUse use;
            use.texture = t;
            use.version = t->Version();
            use.screen = touched;
            recorder->textures.push_back(use);
        }
        return;
    }
    // Leftover vertices that form no whole triangle are cut off: 8 vertices draw as 6.
    Raster::DrawTriangles(target, out.data(), static_cast<int>(out.size() / 3 * 3), image, State(color, sample));
}

void UIDrawContext::DirectQuad(const Rect& screen, const RasterImage& image, const Rect& uv,
                               const DrawState& state) const {
    if (recorder) {
        recorder->hash.Add(uint8_t(3));
        recorder->hash.Add(screen);
        recorder->HashImage(&image);
        recorder->hash.Add(uv);
        // The context's clip is hashed in place of the state's, matching what is drawn below.
        recorder->HashState(state.tint, state.sample, state.alpha, clip);
        recorder->hash.Add(state.blend);
        RectInt touched;
        recorder->Touch(screen, clip, &touched);
        RecordQuadTexture(*recorder, &image, screen, uv, touched);
        return;
    }
    DrawState st = state;
    st.clip = clip;
    Raster::DrawQuad(target, screen, image, uv, st);
}

}  // namespace Platform::UI
