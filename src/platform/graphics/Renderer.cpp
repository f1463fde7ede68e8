/*
 * Draws a frame in software and redraws just the pixels that may have changed since the previous
 * frame. RenderFrame plans the enabled cameras in depth order, turning each into sorted drawables
 * plus records of what they look like, and compares those records with last frame's to collect
 * damaged rectangles for every target. After all planning is done, the plans are drawn inside
 * those rectangles, overlays follow on the screen, and records and target versions are stored for
 * the next comparison. The state that survives between frames sits in one static RendererState,
 * reached through State() without locking, so calls must not overlap across threads.
 */
#include "platform/graphics/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderRegistry.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

namespace Detail {
// The list is built on the first call, so code that runs during static initialisation can use it
// whatever order the translation units are initialised in. The two lists below work the same way.
EnabledList<Camera>& EnabledCameras() {
    static EnabledList<Camera> list;
    return list;
}
EnabledList<MeshRenderer>& EnabledMeshRenderers() {
    static EnabledList<MeshRenderer> list;
    return list;
}
EnabledList<ParticleSystem>& EnabledParticleSystems() {
    static EnabledList<ParticleSystem> list;
    return list;
}
}  // namespace Detail

namespace {

// Lives in the asset registry, which the engine empties when it shuts down:
// a live marker means "installed on the engine that is running now".
class InstallMarker : public Object {};

// One of the two callbacks is filled, depending on which AddOverlayPass was called. RenderFrame
// tests pass first and looks at tracked when pass is empty.
struct OverlayEntry {
    uint64_t id;
    int order;
    Renderer::OverlayPass pass;        // plain passes
    Renderer::TrackedOverlay tracked;  // passes that say what they changed
};

// What a camera drew last frame.
struct CameraRecord {
    // Covers the view, viewport, clear settings and target. When it differs from the new plan's
    // hash the whole viewport is redrawn and the items are not compared.
    uint64_t hash = 0;
    uint64_t target = 0;  // instance id of its target
    RectInt viewport;
    std::vector<DrawRecord> items;
};

// The fragment colours of one drawable under one camera, kept between frames
// for shaders that allow it (Shader::CachesFragments).
struct FragmentCache {
    // Copied from the draw record's hash. It leaves out texture versions, so changed texels can
    // drop part of the cache instead of all of it.
    uint64_t hash = 0;
    RectInt area;
    std::vector<Color32> colors;
    // 1 where the colour was shaded and kept, 0 where it still has to be shaded.
    std::vector<uint8_t> valid;      // per pixel of `area`
    std::vector<uint64_t> versions;  // of the record's texture uses
    // Set by KeepFragments while planning and cleared at the end of RenderFrame. A cache found
    // unset there is erased.
    bool seen = false;

    // Takes over a new look and area and marks all pixels unshaded. Negative sizes count as zero,
    // so an empty area leaves empty buffers.
    void Reset(uint64_t h, const RectInt& a) {
        hash = h;
        area = a;
        colors.assign(size_t(std::max(0, a.width)) * size_t(std::max(0, a.height)), Color32{});
        valid.assign(colors.size(), 0);
    }
    void Invalidate(const RectInt& r) {
        // Clipping to the area keeps the row offsets inside the buffers, which are stored row by
        // row from the area's corner. With an area at (10, 20) and 100 wide, a rectangle at (15,
        // 22) starts at index 2 * 100 + 5 = 205.
        const RectInt c = Damage::Intersect(r, area);
        for (int y = c.y; y < c.yMax(); ++y)
            std::memset(&valid[size_t(y - area.y) * size_t(area.width) + size_t(c.x - area.x)], 0, size_t(c.width));
    }
};

struct RendererState {
    // Compared by address, and trusted only together with marker: see IsInstalled.
    const Engine* engine = nullptr;
    Ref<Object> marker;
    Ref<RenderTexture> screen;
    Vector2Int screenSize{1280, 800};
    std::vector<OverlayEntry> overlays;
    uint64_t nextOverlayId = 1;
    Renderer::FrameStats stats;
    Ref<Texture2D> particleSprite;
    std::unordered_map<uint64_t, CameraRecord> cameras;     // by camera instance id
    // A target whose version has moved on by the next frame was written by something other than
    // RenderFrame, so its pixels are all redrawn.
    std::unordered_map<uint64_t, uint64_t> targetVersions;  // the version each target was left at
    bool screenHadCamera = false;
    bool overlaysChanged = true;
    bool fullRedraw = false;
    bool screenChanged = false;
    uint64_t screenChanges = 0;
    std::vector<RectInt> screenDamage;
    std::unordered_map<uint64_t, FragmentCache> fragmentCaches;  // by camera and drawable
    // Infinity means nobody asked to be woken.
    float nextWake = std::numeric_limits<float>::infinity();     // asked during this frame
    float lastWake = std::numeric_limits<float>::infinity();     // asked during the last one
};
RendererState& State() {
    static RendererState s;
    return s;
}

bool IsTransparentQueue(int queue) { return queue > RenderQueue::AlphaTest + 50; }

// Rounds the edges, not the size, so cameras side by side share an edge with no gap or overlap. On
// a target 101 wide, the halves 0 to 0.5 and 0.5 to 1 both round their common edge to 51 and
// become 51 and 50 pixels wide. Rectangles beyond the target are clamped and may come out empty.
RectInt ViewportPixels(const Camera& camera, const RenderTexture& target) {
    const Rect r = camera.rect;
    const float w = static_cast<float>(target.width()), h = static_cast<float>(target.height());
    const int x0 = std::clamp(static_cast<int>(std::lround(r.xMin() * w)), 0, target.width());
    const int y0 = std::clamp(static_cast<int>(std::lround(r.yMin() * h)), 0, target.height());
    const int x1 = std::clamp(static_cast<int>(std::lround(r.xMax() * w)), 0, target.width());
    const int y1 = std::clamp(static_cast<int>(std::lround(r.yMax() * h)), 0, target.height());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// A soft round spot: white, alpha falling smoothly from the centre to the rim.
Texture2D& ParticleSprite() {
    auto& s = State();
    // Made on first use, and made again if the reference has become empty.
    if (!s.particleSprite) {
        constexpr int N = 64;
        Texture2D* t = AssetRegistry::Create<Texture2D>(N, N, "Default-Particle");
        auto px = t->Pixels();
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // Sampled at the texel centre and mapped to -1 to 1, so the spot is symmetric:
                // texel 0 gives -0.984 and texel 63 gives 0.984.
                const float dx = (x + 0.5f) / N * 2 - 1, dy = (y + 0.5f) / N * 2 - 1;
                const float r2 = std::min(1.0f, dx * dx + dy * dy);
                // Squaring makes the slope reach zero at the rim, so no edge shows. Halfway out r2
                // is 0.25 and alpha is 0.5625, stored as 143; in the corners r2 is capped at 1 and
                // alpha is 0.
                const float a = (1 - r2) * (1 - r2);
                px[size_t(y * N + x)] = {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255))};
            }
        t->wrapMode = TextureWrapMode::Clamp;
        t->Apply();
        AssetRegistry::SetPinned(t, true);
        s.particleSprite = t;
    }
    return *s.particleSprite;
}

// What the drawing functions need to know about a camera. Projection uses viewport while drawing
// is limited by clip, so DrawPlan can narrow clip for each rectangle without moving anything on
// screen.
struct ViewSetup {
    Camera* camera;
    RasterTarget target;
    RectInt viewport;
    RectInt clip;  // the part of the viewport drawn now
    Matrix4x4 view, proj, viewProj;
    bool perspective;
    Vector3 position, forward;
};

// Divides by w, so the point must have a w above zero to land somewhere meaningful. For a viewport
// at x 20 and 100 wide, clip.x 1 with w 2 gives 0.5, then 0.75 of the width, so x is 95. The
// returned z is the depth after the division.
Vector3 ToScreen(const ViewSetup& v, Vector4 clip) {
    const float iw = 1.0f / clip.w;
    return {static_cast<float>(v.viewport.x) + (clip.x * iw * 0.5f + 0.5f) * static_cast<float>(v.viewport.width),
            static_cast<float>(v.viewport.y) + (clip.y * iw * 0.5f + 0.5f) * static_cast<float>(v.viewport.height),
            clip.z * iw};
}

// Outside the view when every corner lies beyond one clip plane.
bool Culled(const ViewSetup& v, const Bounds& b) {
    Vector3 corners[8];
    b.Corners(corners);
    Vector4 c[8];
    for (int i = 0; i < 8; ++i) c[i] = v.viewProj * Vector4(corners[i], 1.0f);
    // All eight corners must fail the same plane. A box that is out of view but crosses several
    // planes is kept, which costs time but loses nothing. Comparing with w instead of dividing by
    // it keeps the test usable for corners behind the camera. Depth runs from 0 to w, not from -w.
    auto allOutside = [&](auto test) {
        for (auto& p : c)
            if (!test(p)) return false;
        return true;
    };
    return allOutside([](const Vector4& p) { return p.x > p.w; }) ||
           allOutside([](const Vector4& p) { return p.x < -p.w; }) ||
           allOutside([](const Vector4& p) { return p.y > p.w; }) ||
           allOutside([](const Vector4& p) { return p.y < -p.w; }) ||
           allOutside([](const Vector4& p) { return p.z < 0; }) ||
           allOutside([](const Vector4& p) { return p.z > p.w; });
}

struct ClipVertex {
    Vector4 clip;
    Vector2 uv;
    Color color;
};

// Mixes before the division by w, where UVs and colours still vary linearly along an edge.
ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.uv + (b.uv - a.uv) * t, Color::Lerp(a.color, b.color, t)};
}

// Sutherland-Hodgman against the near (z >= 0) and far (z <= w) planes.
int ClipNearFar(const ClipVertex in[3], ClipVertex out[5]) {
    // Cutting a convex polygon with one plane adds at most one vertex, so a triangle grows to four
    // after the near plane and five after the far one.
    ClipVertex tmp[5];
    int n = 0;
    auto clip = [](const ClipVertex* src, int count, ClipVertex* dst, auto dist) {
        int m = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = src[i];
            const ClipVertex& q = src[(i + 1) % count];
            const float dp = dist(p.clip), dq = dist(q.clip);
            if (dp >= 0) dst[m++] = p;
            // The edge crosses the plane when the signs differ, which also keeps dp - dq from
            // being zero. With distances 1 and -3 the cut lies at 1 / 4 = 0.25 of the way from p
            // to q.
            if ((dp >= 0) != (dq >= 0)) dst[m++] = LerpVertex(p, q, dp / (dp - dq));
        }
        return m;
    };
    n = clip(in, 3, tmp, [](const Vector4& c) { return c.z; });
    if (n < 3) return 0;
    return clip(tmp, n, out, [](const Vector4& c) { return c.w - c.z; });
}

// An axis-aligned rectangle on screen with UVs that follow its axes: drawn
// as one Raster quad when the shader allows it.
// A drawable's shader bound to its material once per frame, however many
// damaged rectangles it is drawn in.
struct Binding {
    // The two flags are separate because a drawable may bind its quad, find that its shape does
    // not fit, and go on to bind the fragment program.
    bool quadBound = false, programBound = false;
    TexturedQuad quad;
    FragmentProgram program;
    // Set by KeepFragments. Left null, every span is shaded anew, as happens in RenderCamera and
    // in full redraw.
    FragmentCache* cache = nullptr;
};

// Returns false before anything is drawn when the shape or shader does not fit, so DrawMesh can
// fall back to triangles without painting pixels twice.
bool TryDrawQuad(const ViewSetup& v, const Shader& shader, const Material& material, const ClipVertex (&q)[4],
                 const DrawState& base, Renderer::FrameStats& stats, Binding& binding) {
    if (!shader.Quad()) return false;
    if (!binding.quadBound) binding.quad = shader.Quad()(material, nullptr), binding.quadBound = true;
    const TexturedQuad& tq = binding.quad;
    Vector3 s[4];
    for (int i = 0; i < 4; ++i) {
        // A quad cannot be cut here, so a corner outside the depth range sends the shape to the
        // triangle path, which clips.
        if (q[i].clip.w <= 0 || q[i].clip.z < 0 || q[i].clip.z > q[i].clip.w) return false;
        s[i] = ToScreen(v, q[i].clip);
    }
    float xs[2] = {s[0].x, s[0].x}, ys[2] = {s[0].y, s[0].y};
    for (auto& p : s)
        xs[0] = std::min(xs[0], p.x), xs[1] = std::max(xs[1], p.x), ys[0] = std::min(ys[0], p.y),
        ys[1] = std::max(ys[1], p.y);
    constexpr float eps = 1e-3f;
    float u[2] = {0, 0}, w[2] = {0, 0};
    bool haveU[2] = {false, false}, haveV[2] = {false, false};
    // Each corner has to sit on a left or right edge and on a bottom or top edge of the bounding
    // box. U may depend on the column alone and V on the row alone, so a texture turned by 90
    // degrees is refused, while a mirrored one passes. With edges at 10 and 110, a corner at 10.5
    // matches neither and ends the attempt.
    for (int i = 0; i < 4; ++i) {
        const int ix = std::fabs(s[i].x - xs[0]) < eps ? 0 : (std::fabs(s[i].x - xs[1]) < eps ? 1 : -1);
        const int iy = std::fabs(s[i].y - ys[0]) < eps ? 0 : (std::fabs(s[i].y - ys[1]) < eps ? 1 : -1);
        if (ix < 0 || iy < 0) return false;
        if (haveU[ix] && std::fabs(u[ix] - q[i].uv.x) > 1e-6f) return false;
        if (haveV[iy] && std::fabs(w[iy] - q[i].uv.y) > 1e-6f) return false;
        u[ix] = q[i].uv.x, w[iy] = q[i].uv.y, haveU[ix] = haveV[iy] = true;
        if (tq.useVertexColor && !(q[i].color == q[0].color)) return false;
    }
    // All four edges must have been met. A box of zero width maps every corner to column 0, leaves
    // haveU[1] false and is refused.
    if (!haveU[0] || !haveU[1] || !haveV[0] || !haveV[1]) return false;
    DrawState state = base;
    // The corners were checked to have equal colours, so one of them can be folded into the tint
    // of the whole quad.
    state.tint = tq.useVertexColor ? tq.tint * q[0].color : tq.tint;
    state.sample = tq.sample;
    const Rect rect(xs[0], ys[0], xs[1] - xs[0], ys[1] - ys[0]);
    if (tq.image.Valid()) {
        // A mirrored texture gives a negative width or height here, because u[1] is then below
        // u[0].
        const Rect uv(u[0] * tq.scale.x + tq.offset.x, w[0] * tq.scale.y + tq.offset.y, (u[1] - u[0]) * tq.scale.x,
                      (w[1] - w[0]) * tq.scale.y);
        Raster::DrawQuad(v.target, rect, tq.image, uv, state);
    } else {
        Raster::Fill(v.target, rect, Color::White(), state);
    }
    stats.triangles += 2;
    return true;
}

// Runs once for each damaged rectangle the mesh touches. The vertices are transformed again each
// time, but the shader stays bound through binding.
void DrawMesh(const ViewSetup& v, MeshRenderer& renderer, Mesh& mesh, Material& material, Renderer::FrameStats& stats,
              Binding& binding) {
    Shader* shader = material.shader();
    if (!shader || (!shader->Fragment() && !shader->Quad())) return;
    const Matrix4x4 mvp = v.viewProj * renderer.transform().LocalToWorldMatrix();
    const auto& verts = mesh.vertices();
    const auto& tris = mesh.triangles();
    std::vector<ClipVertex> cv(verts.size());
    for (size_t i = 0; i < verts.size(); ++i)
        cv[i] = {mvp * Vector4(verts[i], 1.0f), mesh.UVAt(static_cast<int>(i)), mesh.ColorAt(static_cast<int>(i))};

    DrawState state;
    state.blend = shader->Blend();
    state.clip = v.clip;
    // Counted per rectangle, so a mesh drawn into three of them adds three.
    ++stats.drawCalls;

    // Equal w at all four corners means the division by w is the same everywhere, so UVs run
    // evenly across the screen and an affine quad shows the same picture as perspective triangles.
    const bool flat = verts.size() == 4 && std::fabs(cv[0].clip.w - cv[1].clip.w) < 1e-5f &&
                      std::fabs(cv[0].clip.w - cv[2].clip.w) < 1e-5f && std::fabs(cv[0].clip.w - cv[3].clip.w) < 1e-5f;
    if (flat && tris.size() == 6) {
        const ClipVertex q[4] = {cv[0], cv[1], cv[2], cv[3]};
        if (TryDrawQuad(v, *shader, material, q, state, stats, binding)) return;
    }
    if (!shader->Fragment()) return;
    if (!binding.programBound) binding.program = shader->Fragment()(material, nullptr), binding.programBound = true;
    const FragmentProgram& program = binding.program;
    if (!program) return;
    // Stops before an incomplete last triple, so one or two leftover indices are ignored.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        const ClipVertex in[3] = {cv[size_t(tris[t])], cv[size_t(tris[t + 1])], cv[size_t(tris[t + 2])]};
        ClipVertex poly[5];
        const int n = ClipNearFar(in, poly);
        if (n < 3) continue;
        RasterVertex rv[5];
        for (int i = 0; i < n; ++i) {
            const Vector3 s = ToScreen(v, poly[i].clip);
            rv[i] = {{s.x, s.y}, poly[i].uv, poly[i].color, poly[i].clip.w};
        }
        // Splits the clipped polygon into a fan around vertex 0. It is convex, so five vertices
        // give the triangles 0 1 2, 0 2 3 and 0 3 4.
        for (int i = 1; i + 1 < n; ++i) {
            if (FragmentCache* cache = binding.cache) {
                // Spans whose pixels were all shaded before are copied; any other is shaded and kept.
                auto cached = [&](const FragmentSpan& span, Color32* out) {
                    const RectInt& a = cache->area;
                    // A span that leaves the cached area is shaded directly and not kept, since it
                    // has no full row of slots to go to.
                    if (span.y < a.y || span.y >= a.yMax() || span.x < a.x || span.x + span.count > a.xMax())
                        return program(span, out);
                    const size_t at = size_t(span.y - a.y) * size_t(a.width) + size_t(span.x - a.x);
                    const size_t bytes = size_t(span.count) * sizeof(Color32);
                    // Finding one zero byte means at least one pixel is unshaded, and the span is
                    // then shaded as a whole, including the pixels that were already kept.
                    if (!std::memchr(&cache->valid[at], 0, size_t(span.count))) {
                        std::memcpy(out, &cache->colors[at], bytes);
                        return;
                    }
                    program(span, out);
                    std::memcpy(&cache->colors[at], out, bytes);
                    std::memset(&cache->valid[at], 1, size_t(span.count));
                };
                Raster::RasterizeTriangle(v.target, rv[0], rv[i], rv[i + 1], state, cached, v.perspective);
            } else {
                Raster::RasterizeTriangle(v.target, rv[0], rv[i], rv[i + 1], state, program, v.perspective);
            }
        }
        // Counts mesh triangles that survive near and far clipping, not the pieces they were split
        // into.
        ++stats.triangles;
    }
}

// Draws particles as upright squares in the order the system holds them, without sorting by depth.
// The material supplies texture, tint and blend mode; its fragment program is not run.
void DrawParticles(const ViewSetup& v, ParticleSystem& system, Renderer::FrameStats& stats) {
    const auto& particles = system.Particles();
    if (particles.empty()) return;
    Material* material = system.material.Get();
    Shader* shader = material ? material->shader() : nullptr;
    Texture* texture = material ? material->mainTexture() : nullptr;
    RasterImage image = ImageOf(texture);
    SampleMode sample = SampleModeOf(texture);
    // Covers a missing material, a missing texture and a texture without a usable image.
    if (!image.Valid()) {
        image = ImageOf(&ParticleSprite());
        sample = SampleMode::Bilinear;
    }
    const Color materialTint =
        material && material->HasProperty("_Color") ? material->GetColor("_Color") : Color::White();
    DrawState state;
    state.blend = shader ? shader->Blend() : BlendMode::Alpha;
    // Copy would write the transparent corners of the square over what lies behind the particle.
    if (state.blend == BlendMode::Copy) state.blend = BlendMode::Alpha;
    state.sample = sample;
    state.clip = v.clip;
    const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
    // Particles simulated in world space already hold world positions, so the system's own
    // transform must not be applied to them again.
    const Matrix4x4 toWorld = local ? system.transform().LocalToWorldMatrix() : Matrix4x4(1.0f);
    const Matrix4x4 toClip = v.viewProj * toWorld;
    const Camera& cam = *v.camera;
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float vh = static_cast<float>(v.viewport.height);
    ++stats.drawCalls;
    for (const auto& p : particles) {
        const Vector4 clip = toClip * Vector4(p.position, 1.0f);
        if (clip.w <= 0 || clip.z < 0 || clip.z > clip.w) continue;
        const Vector3 s = ToScreen(v, clip);
        // The visible height at depth w is 2 * w * tanHalf in perspective and twice
        // orthographicSize otherwise. With a 90 degree field of view, w 5 and a viewport 600 high,
        // a particle of size 1 covers 1 / 10 * 600 = 60 pixels.
        const float pixels =
            v.perspective ? p.size / (2.0f * clip.w * tanHalf) * vh : p.size / (2.0f * cam.orthographicSize) * vh;
        // Written as a negation so that NaN is skipped along with zero and negative sizes.
        if (!(pixels > 0)) continue;
        state.tint = p.color * materialTint;
        Raster::DrawQuad(v.target, Rect(s.x - pixels * 0.5f, s.y - pixels * 0.5f, pixels, pixels), image,
                         Rect(0, 0, 1, 1), state);
        ++stats.particles;
    }
}

// One thing to draw: either mesh or particles is set and tells DrawPlan which function to call.
// The queue, order, distance and sequence are its sort keys.
struct DrawItem {
    MeshRenderer* mesh = nullptr;
    ParticleSystem* particles = nullptr;
    Material* material = nullptr;
    int queue = RenderQueue::Geometry;
    int order = 0;
    float distance = 0;
    // Position in gathering order, used as the last tie-break when sorting.
    size_t sequence = 0;
    RectInt bounds;  // screen pixels it can touch
    Mesh* meshData = nullptr;
    Binding binding;
};

bool Visible(const Component& c, int cullingMask) {
    if (!c.IsActiveAndEnabled()) return false;
    const int layer = c.sceneObject().Layer();
    // The range is tested first because shifting by a negative amount or by 32 or more is
    // undefined. Objects on such layers are not drawn.
    return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
}

// One camera of a frame: its view, its sorted drawables and their records.
struct CameraPlan {
    Camera* camera = nullptr;
    RenderTexture* targetTexture = nullptr;
    ViewSetup v;
    bool clears = false;
    Color32 clear{};
    uint64_t hash = 0;
    std::vector<DrawItem> items;
    // Matches items index by index after sorting. RenderFrame moves the records out before
    // drawing, so DrawPlan must not read them.
    std::vector<DrawRecord> records;
};

// Compares bit patterns, so 0 and -0 count as different. That costs an extra redraw but cannot
// hide a change.
void HashMatrix(DrawHasher& h, const Matrix4x4& m) { h.Bytes(&m, sizeof m); }

// Screen bounds of world-space bounds; the whole viewport when a corner lies behind the camera.
RectInt ScreenRect(const ViewSetup& v, const Matrix4x4& toClip, const Bounds& b) {
    Vector3 corners[8];
    b.Corners(corners);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The matrix has to start from the space the box is given in. PlanCamera passes the mesh's own
    // bounds with the full object matrix, which fits a turned object more closely than a box
    // around it in world space.
    for (auto& c : corners) {
        const Vector4 clip = toClip * Vector4(c, 1.0f);
        // Such a corner has no usable projection, and the negated test also catches NaN. The
        // result may be too large but must not be too small, as pixels outside it are not redrawn.
        if (!(clip.w > 1e-6f)) return v.viewport;
        const Vector3 p = ToScreen(v, clip);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return Damage::Intersect(Damage::Cover(Rect(x0, y0, x1 - x0, y1 - y0), 2), v.viewport);
}

// Where a particle lands on screen (false when it is not drawn); as DrawParticles draws it.
bool ParticleRect(const ViewSetup& v, const Matrix4x4& toClip, float tanHalf, const ParticleSystem::Particle& p,
                  Rect& out) {
    // These tests and the size formula must change together with those in DrawParticles. A
    // rectangle smaller than the square really drawn would leave old pixels behind.
    const Vector4 clip = toClip * Vector4(p.position, 1.0f);
    if (clip.w <= 0 || clip.z < 0 || clip.z > clip.w) return false;
    const Vector3 s = ToScreen(v, clip);
    const float vh = static_cast<float>(v.viewport.height);
    const Camera& cam = *v.camera;
    const float pixels =
        v.perspective ? p.size / (2.0f * clip.w * tanHalf) * vh : p.size / (2.0f * cam.orthographicSize) * vh;
    if (!(pixels > 0)) return false;
    out = Rect(s.x - pixels * 0.5f, s.y - pixels * 0.5f, pixels, pixels);
    return true;
}

// Describes how a mesh looks now, for comparison with the next frame. The hash covers transform,
// mesh, material and shader, while texture contents are noted apart as versions with the screen
// area they reach, so a few changed texels need not redraw the whole mesh.
DrawRecord MeshRecord(const ViewSetup& v, const DrawItem& item) {
    MeshRenderer& r = *item.mesh;
    Mesh& mesh = *item.meshData;
    Material& material = *item.material;
    const Matrix4x4 mvp = v.viewProj * r.transform().LocalToWorldMatrix();
    DrawRecord rec;
    rec.key = r.InstanceId();
    rec.bounds = item.bounds;
    DrawHasher h;
    // Tells mesh records from particle records, which start with 2.
    h.Add(uint8_t(1));
    HashMatrix(h, mvp);
    h.Add(mesh.InstanceId());
    h.Add(mesh.Version());
    h.Add(material.InstanceId());
    h.Add(material.Version());
    Shader* shader = material.shader();
    h.Add(shader ? shader->InstanceId() : 0);
    // Screen points of the vertices, for mapping texels to pixels.
    const auto& verts = mesh.vertices();
    const auto& tris = mesh.triangles();
    std::vector<Vector2> screen;
    // Texels map to pixels by a plain affine rule only without perspective. The limit of 96
    // indices caps the list at 32 triangles, since each adds one entry per texture.
    bool flatMap = !v.perspective && tris.size() <= 6 * 16;
    if (flatMap) {
        screen.resize(verts.size());
        for (size_t i = 0; i < verts.size() && flatMap; ++i) {
            const Vector4 c = mvp * Vector4(verts[i], 1.0f);
            // A vertex at or behind the camera makes the mapping useless, so the mesh falls back
            // to whole-bounds texture uses.
            if (!(c.w > 1e-6f)) flatMap = false;
            const Vector3 p = ToScreen(v, c);
            screen[i] = {p.x, p.y};
        }
    }
    material.ForEachTexture([&](std::string_view name, Texture* t, Vector2 offset, Vector2 scale) {
        h.Add(t->InstanceId());
        // A negative margin stands for a shader that gives no rule for how this texture follows
        // the UVs. A material without a shader is treated the same way.
        const float margin = shader ? shader->UVTextureMargin(name) : -1.0f;
        const size_t first = rec.textures.size();
        if (margin >= 0 && flatMap) {
            const Vector2 size(float(t->width()), float(t->height()));
            for (size_t k = 0; k + 2 < tris.size(); k += 3) {
                Vector2 tx[3], sx[3];
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                for (int j = 0; j < 3; ++j) {
                    const int vi = tris[k + size_t(j)];
                    // Turns UVs into texel positions. A U of 0.5 with scale 2 and offset 0.25 on a
                    // texture 64 wide gives 1.25 * 64 = 80, past the edge for a repeating texture.
                    tx[j] = (mesh.UVAt(vi) * scale + offset) * size;
                    sx[j] = screen[size_t(vi)];
                    x0 = std::min(x0, sx[j].x), y0 = std::min(y0, sx[j].y);
                    x1 = std::max(x1, sx[j].x), y1 = std::max(y1, sx[j].y);
                }
                const RectInt tri = Damage::Intersect(Damage::Cover(Rect(x0, y0, x1 - x0, y1 - y0), 2), item.bounds);
                rec.textures.push_back(Damage::AffineUse(t, tx, sx, tri, margin));
            }
        }
        // Without a mapping, any change to the texture has to count for all the pixels the
        // drawable can touch.
        if (rec.textures.size() == first) {
            TextureUse use;
            use.texture = t;
            use.screen = item.bounds;
            rec.textures.push_back(use);
        }
        for (size_t k = first; k < rec.textures.size(); ++k) rec.textures[k].version = t->Version();
    });
    rec.hash = h.value;
    return rec;
}

// Describes a particle system by hashing every particle, on screen or not, and keeps the rectangle
// of each visible one. Scattered particles then damage their own small areas instead of the box
// around them all.
DrawRecord ParticleRecord(const ViewSetup& v, const DrawItem& item) {
    ParticleSystem& system = *item.particles;
    DrawRecord rec;
    rec.key = system.InstanceId();
    DrawHasher h;
    h.Add(uint8_t(2));
    Material* material = system.material.Get();
    h.Add(material ? material->InstanceId() : 0);
    h.Add(material ? material->Version() : 0);
    const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
    const Matrix4x4 toClip = v.viewProj * (local ? system.transform().LocalToWorldMatrix() : Matrix4x4(1.0f));
    HashMatrix(h, toClip);
    const float tanHalf = std::tan(v.camera->fieldOfView * 0.5f * Mathf::Deg2Rad);
    for (const auto& p : system.Particles()) {
        h.Add(p.position);
        h.Add(p.size);
        h.Add(p.color);
        Rect r;
        if (!ParticleRect(v, toClip, tanHalf, p, r)) continue;
        const RectInt px = Damage::Intersect(Damage::Cover(r, 1), v.viewport);
        if (px.Empty()) continue;
        rec.pieces.push_back(px);
        rec.bounds = Damage::Union(rec.bounds, px);
    }
    // 256 pieces are kept; the 257th makes the whole list give way to the single union rectangle.
    if (rec.pieces.size() > 256) rec.pieces.clear();  // the bounds then
    if (Texture* t = material ? material->mainTexture() : nullptr) {
        h.Add(t->InstanceId());
        TextureUse use;
        use.texture = t;
        use.version = t->Version();
        use.screen = rec.bounds;
        rec.textures.push_back(use);
    }
    rec.hash = h.value;
    return rec;
}

// Works out what a camera would draw and draws nothing itself. It returns false when the target
// cannot be created; an empty viewport still succeeds, with no items.
bool PlanCamera(Camera& camera, CameraPlan& plan) {
    auto& s = State();
    RenderTexture& targetTexture = camera.ActiveTarget();
    RasterTarget target = Graphics::TargetOf(targetTexture);
    if (!target.Valid()) {
        LogError("Camera " + camera.sceneObject().Name() + ": its target cannot be created");
        return false;
    }
    plan.camera = &camera;
    plan.targetTexture = &targetTexture;
    ViewSetup& v = plan.v;
    v.camera = &camera;
    v.target = target;
    v.viewport = ViewportPixels(camera, targetTexture);
    v.clip = v.viewport;
    v.view = camera.worldToCameraMatrix();
    v.proj = camera.projectionMatrix();
    v.viewProj = v.proj * v.view;
    v.perspective = !camera.orthographic;
    v.position = camera.transform().position();
    v.forward = camera.transform().forward();
    // A skybox camera is cleared with its background colour too, exactly like a solid one.
    plan.clears = camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox;
    plan.clear = camera.backgroundColor.ToColor32();
    // The window shows no alpha; an opaque screen also keeps every later
    // blend on the fast path.
    if (&targetTexture == &Renderer::ScreenTarget()) plan.clear.a = 255;

    DrawHasher ch;
    HashMatrix(ch, v.viewProj);
    ch.Add(v.viewport);
    ch.Add(plan.clears);
    ch.Add(plan.clear);
    ch.Add(v.perspective);
    // Particle sizes are computed from these two fields and not from the matrix, so a change in
    // them has to count even if the matrix stays the same.
    ch.Add(camera.fieldOfView);
    ch.Add(camera.orthographicSize);
    ch.Add(targetTexture.InstanceId());
    plan.hash = ch.value;
    if (v.viewport.Empty()) return true;

    auto& items = plan.items;
    // Straight-line distance from the eye in perspective, and depth along the view direction
    // otherwise, where the sideways offset does not matter.
    auto distanceTo = [&](Vector3 p) {
        return v.perspective ? glm::length(p - v.position) : glm::dot(p - v.position, v.forward);
    };
    for (MeshRenderer* r : Detail::EnabledMeshRenderers().Items()) {
        if (!Visible(*r, camera.cullingMask)) continue;
        auto* filter = r->GetComponent<MeshFilter>();
        Mesh* mesh = filter ? filter->mesh.Get() : nullptr;
        Material* material = r->sharedMaterial();
        if (!mesh || !material || mesh->triangles().empty()) continue;
        const Bounds b = r->bounds();
        if (Culled(v, b)) {
            ++s.stats.culled;
            continue;
        }
        DrawItem item{
            r,  nullptr, material, material->renderQueue(), r->sortingOrder, distanceTo(b.center), items.size(),
            {}, mesh,    {}};
        item.bounds = ScreenRect(v, v.viewProj * r->transform().LocalToWorldMatrix(), mesh->bounds());
        items.push_back(item);
    }
    for (ParticleSystem* p : Detail::EnabledParticleSystems().Items()) {
        if (!Visible(*p, camera.cullingMask) || p->particleCount() == 0) continue;
        Material* material = p->material.Get();
        // Raises particles at least to the transparent queue, so they blend over opaque things
        // whatever their material says.
        const int queue =
            material ? std::max(material->renderQueue(), RenderQueue::Transparent) : RenderQueue::Transparent;
        items.push_back({nullptr,
                         p,
                         material,
                         queue,
                         p->sortingOrder,
                         distanceTo(p->transform().position()),
                         items.size(),
                         {},
                         nullptr,
                         {}});
    }
    // Opaque things come before transparent ones, then lower sorting order, then lower queue, then
    // the farther one, so nearer things paint over those behind. A sorting order of 5 on an opaque
    // mesh therefore still draws before a transparent one of order 0. The sequence makes the order
    // complete, as std::sort does not keep equal elements in place, and a changing order could
    // flicker.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        const bool ta = IsTransparentQueue(a.queue), tb = IsTransparentQueue(b.queue);
        if (ta != tb) return tb;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
    plan.records.reserve(items.size());
    // Made after sorting so that indices match. The bounds are copied back because particle items
    // have none until their record is built.
    for (size_t i = 0; i < items.size(); ++i) {
        plan.records.push_back(items[i].mesh ? MeshRecord(v, items[i]) : ParticleRecord(v, items[i]));
        items[i].bounds = plan.records.back().bounds;
    }
    return true;
}

// Clears and draws the plan's camera inside the rectangles only. They are
// disjoint, so drawing every drawable into all of them in turn gives each
// pixel its draws in the same order as one rectangle at a time.
void DrawPlan(CameraPlan& plan, const std::vector<RectInt>& rects) {
    auto& s = State();
    ViewSetup& v = plan.v;
    std::vector<RectInt> clips;
    // The parts must not overlap, or a transparent drawable would be blended twice on the shared
    // pixels.
    for (const RectInt& r : rects)
        if (RectInt c = Damage::Intersect(v.viewport, r); !c.Empty()) clips.push_back(c);
    if (clips.empty()) return;
    if (plan.clears)
        for (const RectInt& c : clips) Raster::Clear(v.target, plan.clear, &c);
    for (auto& item : plan.items) {
        for (const RectInt& c : clips) {
            // Relies on the bounds covering every pixel the item can touch; one that is too small
            // would lose part of it.
            if (!Damage::Overlaps(item.bounds, c)) continue;
            v.clip = c;
            if (item.mesh)
                DrawMesh(v, *item.mesh, *item.meshData, *item.material, s.stats, item.binding);
            else
                DrawParticles(v, *item.particles, s.stats);
        }
    }
    v.clip = v.viewport;
}

// Points the plan's caching drawables at their kept fragments, forgetting
// those whose texels changed since they were shaded.
void KeepFragments(uint64_t cameraId, CameraPlan& plan, const std::function<RectInt(const Texture*)>& pending) {
    auto& s = State();
    for (size_t i = 0; i < plan.items.size(); ++i) {
        DrawItem& item = plan.items[i];
        Shader* shader = item.material ? item.material->shader() : nullptr;
        // Just meshes whose shader allows it are cached; the others keep a null cache and are
        // shaded each time.
        if (!item.mesh || !shader || !shader->CachesFragments()) continue;
        const DrawRecord& rec = plan.records[i];
        // The camera id is mixed in so that one mesh seen by two cameras has a cache for each.
        FragmentCache& cache = s.fragmentCaches[cameraId * 0x9E3779B97F4A7C15ull ^ rec.key];
        cache.seen = true;
        // A different look, area or number of texture uses makes the kept colours useless, and a
        // cache just created gets its buffers here as well.
        if (cache.hash != rec.hash || !(cache.area == rec.bounds) || cache.versions.size() != rec.textures.size()) {
            cache.Reset(rec.hash, rec.bounds);
        } else {
            DamageRegion changed(rec.bounds);
            for (size_t k = 0; k < rec.textures.size(); ++k) {
                const TextureUse& use = rec.textures[k];
                if (use.version != cache.versions[k])
                    Damage::AddTextureChange(use, use.texture->ChangedSince(cache.versions[k]), changed);
                // A target that is about to be redrawn in this frame still shows its old version
                // now, so its coming changes have to be asked for separately.
                if (pending) Damage::AddTextureChange(use, pending(use.texture), changed);
            }
            for (const RectInt& r : changed.Rects()) cache.Invalidate(r);
        }
        cache.versions.clear();
        for (const TextureUse& use : rec.textures) cache.versions.push_back(use.version);
        // The pointer stays good while later drawables add caches, because an unordered_map does
        // not move its elements when it grows.
        item.binding.cache = &cache;
    }
}

bool FullRedrawFromEnvironment() {
    const char* v = std::getenv("TIVOLANTI_FULL_REDRAW");
    // Unset, empty and "0" mean off. Any other text turns it on, even "false".
    return v && *v && std::string_view(v) != "0";
}

}  // namespace

// Does nothing when already installed on this engine, so the render hook is not added twice. A new
// installation replaces an earlier SetFullRedraw choice with the environment's and forgets old
// records, so the first frame is drawn whole.
void Renderer::Install(Engine& engine) {
    auto& s = State();
    if (IsInstalled(engine)) return;
    Object* marker = AssetRegistry::Create<InstallMarker>();
    AssetRegistry::SetPinned(marker, true);
    s.marker = marker;
    s.engine = &engine;
    s.fullRedraw = FullRedrawFromEnvironment();
    InvalidateAll();
    engine.AddHook(Engine::Phase::Render, [] { RenderFrame(); });
}

bool Renderer::IsInstalled(const Engine& engine) {
    auto& s = State();
    // The address alone is not enough, since a new engine may be built where an old one stood. The
    // marker has to be alive too.
    return s.engine == &engine && s.marker;
}

// Creates the screen texture when there is none yet, so a caller never gets an empty one. The
// reference goes stale when SetScreenSize replaces the texture.
RenderTexture& Renderer::ScreenTarget() {
    auto& s = State();
    if (!s.screen) {
        RenderTexture* rt = AssetRegistry::Create<RenderTexture>(s.screenSize.x, s.screenSize.y, "Screen");
        AssetRegistry::SetPinned(rt, true);
        rt->Create();
        s.screen = rt;
    }
    return *s.screen;
}

void Renderer::SetScreenSize(int width, int height) {
    auto& s = State();
    width = std::max(1, width), height = std::max(1, height);
    // The same size is ignored only while a texture exists. Sizes below 1 were raised to 1 above.
    if (s.screen && s.screenSize == Vector2Int(width, height)) return;
    s.screenSize = {width, height};
    if (RenderTexture* old = s.screen.Get()) {
        s.screen.Reset();
        AssetRegistry::Delete(old);
    }
    // The new texture has no entry in targetVersions, so the next frame draws all of it.
    ScreenTarget();
}

Vector2Int Renderer::ScreenSize() { return State().screenSize; }

uint64_t Renderer::AddOverlayPass(OverlayPass pass, int order) {
    auto& s = State();
    const uint64_t id = s.nextOverlayId++;
    // Inserts after passes of equal order, so those run in the order they were added. Adding order
    // 10 to a list of 0, 10 and 20 puts it third.
    auto at = std::upper_bound(s.overlays.begin(), s.overlays.end(), order,
                               [](int o, const OverlayEntry& e) { return o < e.order; });
    s.overlays.insert(at, OverlayEntry{id, order, std::move(pass), {}});
    s.overlaysChanged = true;
    return id;
}

// Leaves the plain callback empty, which makes RenderFrame ask this pass for its damage instead of
// redrawing the whole screen every frame.
uint64_t Renderer::AddOverlayPass(TrackedOverlay pass, int order) {
    auto& s = State();
    const uint64_t id = s.nextOverlayId++;
    auto at = std::upper_bound(s.overlays.begin(), s.overlays.end(), order,
                               [](int o, const OverlayEntry& e) { return o < e.order; });
    s.overlays.insert(at, OverlayEntry{id, order, {}, std::move(pass)});
    s.overlaysChanged = true;
    return id;
}

// An unknown id removes nothing. The whole screen is redrawn next frame either way, since the
// pass's pixels have to disappear.
void Renderer::RemoveOverlayPass(uint64_t id) {
    std::erase_if(State().overlays, [&](const OverlayEntry& e) { return e.id == id; });
    State().overlaysChanged = true;
}

void Renderer::SetFullRedraw(bool on) { State().fullRedraw = on; }
bool Renderer::FullRedraw() { return State().fullRedraw; }

// Makes the next frame draw every target whole by forgetting what it held. Fragment caches stay,
// because KeepFragments checks them against their own hash and versions.
void Renderer::InvalidateAll() {
    auto& s = State();
    s.cameras.clear();
    s.targetVersions.clear();
    s.overlaysChanged = true;
}

bool Renderer::ScreenChanged() { return State().screenChanged; }

void Renderer::WakeWithin(float seconds) {
    auto& s = State();
    // The soonest request wins: 0.5 followed by 0.2 leaves 0.2. Negative values and NaN are
    // ignored.
    if (seconds >= 0) s.nextWake = std::min(s.nextWake, seconds);
}

float Renderer::NextWake() {
    auto& s = State();
    // Takes both the requests made before the last frame's render and those made during or after
    // it, so neither group is lost.
    return std::min(s.nextWake, s.lastWake);
}
// Replaced by the next RenderFrame, so a caller who needs the rectangles longer must copy them.
const std::vector<RectInt>& Renderer::ScreenDamage() { return State().screenDamage; }
uint64_t Renderer::ScreenChangeCount() { return State().screenChanges; }

const Renderer::FrameStats& Renderer::Stats() { return State().stats; }

void Renderer::RenderFrame() {
    auto& s = State();
    s.stats = {};
    // Wake requests made since the last frame's render (Update, routines) count for the wait after this one.
    s.lastWake = s.nextWake;
    s.nextWake = std::numeric_limits<float>::infinity();
    RenderTexture& screen = ScreenTarget();
    if (!screen.IsCreated()) screen.Create();

    std::vector<Camera*> cameras = Camera::allCameras();
    // Stable, so cameras of equal depth keep the order of the list and do not swap between frames.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    // What every target needs drawn, in the order targets are first drawn.
    struct TargetDamage {
        RenderTexture* texture;
        DamageRegion damage;
        std::vector<RectInt> rects;
    };
    std::vector<TargetDamage> targets;
    // Finds or adds a target's entry. Adding may move the vector, so a returned reference must not
    // be used after another call that could add one.
    auto targetOf = [&](RenderTexture* t) -> TargetDamage& {
        for (auto& d : targets)
            if (d.texture == t) return d;
        TargetDamage d{t, DamageRegion({0, 0, t->width(), t->height()}), {}};
        // Written by someone else since the last frame (or new): all of it.
        auto it = s.targetVersions.find(t->InstanceId());
        if (s.fullRedraw || it == s.targetVersions.end() || it->second != t->Version()) d.damage.AddAll();
        targets.push_back(std::move(d));
        return targets.back();
    };
    // Texels of a target drawn earlier in this frame, for cameras that show it.
    auto pending = [&](const Texture* t) -> RectInt {
        for (auto& d : targets)
            if (d.texture == t && d.texture != &screen) return d.damage.Union();
        return {};
    };

    std::vector<CameraPlan> plans;
    plans.reserve(cameras.size());
    std::unordered_map<uint64_t, CameraRecord> records;
    bool screenHasCamera = false;
    for (Camera* c : cameras) {
        CameraPlan plan;
        // A camera that fails leaves no new record and is handled below like one that has gone.
        if (!PlanCamera(*c, plan)) continue;
        const bool first = std::none_of(targets.begin(), targets.end(),
                                        [&](const TargetDamage& d) { return d.texture == plan.targetTexture; });
        TargetDamage& td = targetOf(plan.targetTexture);
        // A target whose first camera keeps the old pixels builds on every
        // earlier frame: only a whole redraw matches a whole redraw.
        if (first && !plan.clears) td.damage.AddAll();
        screenHasCamera |= plan.targetTexture == &screen;
        auto prev = s.cameras.find(c->InstanceId());
        // The camera is new or sees differently, so its items are not compared. Both the old and
        // the new viewport on the same target are damaged, as a viewport that shrank or moved
        // uncovers old pixels.
        if (prev == s.cameras.end() || prev->second.hash != plan.hash ||
            prev->second.target != plan.targetTexture->InstanceId()) {
            if (prev != s.cameras.end() && prev->second.target == plan.targetTexture->InstanceId())
                td.damage.Add(prev->second.viewport);
            td.damage.Add(plan.v.viewport);
        } else {
            Damage::Diff(prev->second.items, plan.records, td.damage, pending);
        }
        // Must come before the records are moved away on the next step, since it reads them.
        if (!s.fullRedraw) KeepFragments(c->InstanceId(), plan, pending);
        records[c->InstanceId()] = {plan.hash, plan.targetTexture->InstanceId(), plan.v.viewport,
                                    std::move(plan.records)};
        plan.records.clear();
        plans.push_back(std::move(plan));
    }
    // Cameras gone since the last frame leave their viewport to redraw.
    for (auto& [id, rec] : s.cameras) {
        if (records.count(id)) continue;
        for (auto& d : targets)
            if (d.texture->InstanceId() == rec.target) d.damage.Add(rec.viewport);
        // Adds the screen when no camera draws to it any more, a case the loop above cannot reach.
        if (rec.target == screen.InstanceId()) targetOf(&screen).damage.Add(rec.viewport);
    }
    // Makes sure the screen has an entry even without cameras. No target is added after this, so
    // the reference stays good.
    TargetDamage& sd = targetOf(&screen);
    // The base picture switches between camera output and plain black when the first screen camera
    // arrives or the last one leaves.
    if (screenHasCamera != s.screenHadCamera || s.overlaysChanged) sd.damage.AddAll();
    auto overlays = s.overlays;  // a pass may add or remove passes
    // Overlays have to report before the rectangles are fixed, because the cameras beneath must
    // redraw the same pixels first. A plain pass cannot say what it changed, so it costs the whole
    // screen.
    for (auto& o : overlays) {
        if (o.pass)
            sd.damage.AddAll();
        else if (o.tracked.collect)
            o.tracked.collect(sd.damage, pending);
    }

    // Fixed once before any drawing, so cameras and overlays on one target all work on the same
    // rectangles.
    for (auto& d : targets) d.rects = d.damage.Rects();
    auto rectsOf = [&](RenderTexture* t) -> const std::vector<RectInt>& {
        for (auto& d : targets)
            if (d.texture == t) return d.rects;
        static const std::vector<RectInt> none;
        return none;
    };
    const std::vector<RectInt>& screenRects = rectsOf(&screen);
    for (auto& plan : plans) {
        const auto& rects = rectsOf(plan.targetTexture);
        if (rects.empty()) continue;
        ++s.stats.cameras;
        DrawPlan(plan, rects);
    }
    // With no camera on the screen nothing else would remove last frame's overlay pixels, so the
    // damaged parts are set to opaque black.
    if (!screenHasCamera)
        for (const RectInt& r : screenRects) Raster::Clear(Graphics::TargetOf(screen), {0, 0, 0, 255}, &r);
    for (auto& o : overlays) {
        if (o.pass) {
            o.pass(screen);
        } else if (o.tracked.draw) {
            if (!screenRects.empty()) o.tracked.draw(screen, screenRects);
        }
    }

    s.stats.damageRects = static_cast<int>(screenRects.size());
    // Widened before multiplying so that large areas do not overflow an int.
    for (const RectInt& r : screenRects) s.stats.damagePixels += int64_t(r.width) * r.height;
    s.screenChanged = !screenRects.empty();
    if (s.screenChanged) ++s.screenChanges;
    s.screenDamage = screenRects;
    for (auto& d : targets) {
        // Comes before the version is stored, so that this frame's own drawing is not mistaken
        // next time for a write by someone else. Targets without damage are not marked as
        // modified.
        if (!d.rects.empty()) d.texture->MarkModified(d.damage.Union());
        s.targetVersions[d.texture->InstanceId()] = d.texture->Version();
    }
    s.cameras = std::move(records);
    // In full redraw KeepFragments does not run and no cache is marked as seen, so cleaning up
    // then would throw all of them away.
    if (!s.fullRedraw) {
        for (auto it = s.fragmentCaches.begin(); it != s.fragmentCaches.end();) {
            if (!std::exchange(it->second.seen, false))
                it = s.fragmentCaches.erase(it);
            else
                ++it;
        }
    }
    s.screenHadCamera = screenHasCamera;
    s.overlaysChanged = false;
}

// Draws one camera at once over its whole viewport, outside the damage tracking. Neither the
// camera records nor targetVersions are updated, so the next RenderFrame finds the target changed
// by someone else and redraws it whole. The counters add to those of the last frame.
void Renderer::RenderCamera(Camera& camera) {
    auto& s = State();
    CameraPlan plan;
    if (!PlanCamera(camera, plan)) return;
    ++s.stats.cameras;
    DrawPlan(plan, {plan.v.viewport});
    plan.targetTexture->MarkModified(plan.v.viewport);
}

}  // namespace Platform
