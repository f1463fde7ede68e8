#include "platform/graphics/Renderer.h"

#include <algorithm>
#include <cmath>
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

struct OverlayEntry {
    uint64_t id;
    int order;
    Renderer::OverlayPass pass;
};

struct RendererState {
    const Engine* engine = nullptr;
    Ref<Object> marker;
    Ref<RenderTexture> screen;
    Vector2Int screenSize{1280, 800};
    std::vector<OverlayEntry> overlays;
    uint64_t nextOverlayId = 1;
    Renderer::FrameStats stats;
    Ref<Texture2D> particleSprite;
};
RendererState& State() {
    static RendererState s;
    return s;
}

bool IsTransparentQueue(int queue) { return queue > RenderQueue::AlphaTest + 50; }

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
    if (!s.particleSprite) {
        constexpr int N = 64;
        Texture2D* t = AssetRegistry::Create<Texture2D>(N, N, "Default-Particle");
        auto px = t->Pixels();
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const float dx = (x + 0.5f) / N * 2 - 1, dy = (y + 0.5f) / N * 2 - 1;
                const float r2 = std::min(1.0f, dx * dx + dy * dy);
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

struct ViewSetup {
    Camera* camera;
    RasterTarget target;
    RectInt viewport;
    Matrix4x4 view, proj, viewProj;
    bool perspective;
    Vector3 position, forward;
};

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

ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.uv + (b.uv - a.uv) * t, Color::Lerp(a.color, b.color, t)};
}

// Sutherland-Hodgman against the near (z >= 0) and far (z <= w) planes.
int ClipNearFar(const ClipVertex in[3], ClipVertex out[5]) {
    ClipVertex tmp[5];
    int n = 0;
    auto clip = [](const ClipVertex* src, int count, ClipVertex* dst, auto dist) {
        int m = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = src[i];
            const ClipVertex& q = src[(i + 1) % count];
            const float dp = dist(p.clip), dq = dist(q.clip);
            if (dp >= 0) dst[m++] = p;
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
bool TryDrawQuad(const ViewSetup& v, const Shader& shader, const Material& material, const ClipVertex (&q)[4],
                 const DrawState& base, Renderer::FrameStats& stats) {
    if (!shader.Quad()) return false;
    const TexturedQuad tq = shader.Quad()(material, nullptr);
    Vector3 s[4];
    for (int i = 0; i < 4; ++i) {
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
    for (int i = 0; i < 4; ++i) {
        const int ix = std::fabs(s[i].x - xs[0]) < eps ? 0 : (std::fabs(s[i].x - xs[1]) < eps ? 1 : -1);
        const int iy = std::fabs(s[i].y - ys[0]) < eps ? 0 : (std::fabs(s[i].y - ys[1]) < eps ? 1 : -1);
        if (ix < 0 || iy < 0) return false;
        if (haveU[ix] && std::fabs(u[ix] - q[i].uv.x) > 1e-6f) return false;
        if (haveV[iy] && std::fabs(w[iy] - q[i].uv.y) > 1e-6f) return false;
        u[ix] = q[i].uv.x, w[iy] = q[i].uv.y, haveU[ix] = haveV[iy] = true;
        if (tq.useVertexColor && !(q[i].color == q[0].color)) return false;
    }
    if (!haveU[0] || !haveU[1] || !haveV[0] || !haveV[1]) return false;
    DrawState state = base;
    state.tint = tq.useVertexColor ? tq.tint * q[0].color : tq.tint;
    state.sample = tq.sample;
    const Rect rect(xs[0], ys[0], xs[1] - xs[0], ys[1] - ys[0]);
    if (tq.image.Valid()) {
        const Rect uv(u[0] * tq.scale.x + tq.offset.x, w[0] * tq.scale.y + tq.offset.y, (u[1] - u[0]) * tq.scale.x,
                      (w[1] - w[0]) * tq.scale.y);
        Raster::DrawQuad(v.target, rect, tq.image, uv, state);
    } else {
        Raster::Fill(v.target, rect, Color::White(), state);
    }
    stats.triangles += 2;
    return true;
}

void DrawMesh(const ViewSetup& v, MeshRenderer& renderer, Mesh& mesh, Material& material, Renderer::FrameStats& stats) {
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
    state.clip = v.viewport;
    ++stats.drawCalls;

    const bool flat = verts.size() == 4 && std::fabs(cv[0].clip.w - cv[1].clip.w) < 1e-5f &&
                      std::fabs(cv[0].clip.w - cv[2].clip.w) < 1e-5f && std::fabs(cv[0].clip.w - cv[3].clip.w) < 1e-5f;
    if (flat && tris.size() == 6) {
        const ClipVertex q[4] = {cv[0], cv[1], cv[2], cv[3]};
        if (TryDrawQuad(v, *shader, material, q, state, stats)) return;
    }
    if (!shader->Fragment()) return;
    FragmentProgram program = shader->Fragment()(material, nullptr);
    if (!program) return;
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
        for (int i = 1; i + 1 < n; ++i)
            Raster::RasterizeTriangle(v.target, rv[0], rv[i], rv[i + 1], state, program, v.perspective);
        ++stats.triangles;
    }
}

void DrawParticles(const ViewSetup& v, ParticleSystem& system, Renderer::FrameStats& stats) {
    const auto& particles = system.Particles();
    if (particles.empty()) return;
    Material* material = system.material.Get();
    Shader* shader = material ? material->shader() : nullptr;
    Texture* texture = material ? material->mainTexture() : nullptr;
    RasterImage image = ImageOf(texture);
    SampleMode sample = SampleModeOf(texture);
    if (!image.Valid()) {
        image = ImageOf(&ParticleSprite());
        sample = SampleMode::Bilinear;
    }
    const Color materialTint =
        material && material->HasProperty("_Color") ? material->GetColor("_Color") : Color::White();
    DrawState state;
    state.blend = shader ? shader->Blend() : BlendMode::Alpha;
    if (state.blend == BlendMode::Copy) state.blend = BlendMode::Alpha;
    state.sample = sample;
    state.clip = v.viewport;
    const bool local = system.main.simulationSpace == ParticleSystemSimulationSpace::Local;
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
        const float pixels =
            v.perspective ? p.size / (2.0f * clip.w * tanHalf) * vh : p.size / (2.0f * cam.orthographicSize) * vh;
        if (!(pixels > 0)) continue;
        state.tint = p.color * materialTint;
        Raster::DrawQuad(v.target, Rect(s.x - pixels * 0.5f, s.y - pixels * 0.5f, pixels, pixels), image,
                         Rect(0, 0, 1, 1), state);
        ++stats.particles;
    }
}

struct DrawItem {
    MeshRenderer* mesh = nullptr;
    ParticleSystem* particles = nullptr;
    Material* material = nullptr;
    int queue = RenderQueue::Geometry;
    int order = 0;
    float distance = 0;
    size_t sequence = 0;
};

bool Visible(const Component& c, int cullingMask) {
    if (!c.IsActiveAndEnabled()) return false;
    const int layer = c.sceneObject().Layer();
    return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
}

}  // namespace

void Renderer::Install(Engine& engine) {
    auto& s = State();
    if (IsInstalled(engine)) return;
    Object* marker = AssetRegistry::Create<InstallMarker>();
    AssetRegistry::SetPinned(marker, true);
    s.marker = marker;
    s.engine = &engine;
    engine.AddHook(Engine::Phase::Render, [] { RenderFrame(); });
}

bool Renderer::IsInstalled(const Engine& engine) {
    auto& s = State();
    return s.engine == &engine && s.marker;
}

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
    if (s.screen && s.screenSize == Vector2Int(width, height)) return;
    s.screenSize = {width, height};
    if (RenderTexture* old = s.screen.Get()) {
        s.screen.Reset();
        AssetRegistry::Delete(old);
    }
    ScreenTarget();
}

Vector2Int Renderer::ScreenSize() { return State().screenSize; }

uint64_t Renderer::AddOverlayPass(OverlayPass pass, int order) {
    auto& s = State();
    const uint64_t id = s.nextOverlayId++;
    auto at = std::upper_bound(s.overlays.begin(), s.overlays.end(), order,
                               [](int o, const OverlayEntry& e) { return o < e.order; });
    s.overlays.insert(at, OverlayEntry{id, order, std::move(pass)});
    return id;
}

void Renderer::RemoveOverlayPass(uint64_t id) {
    std::erase_if(State().overlays, [&](const OverlayEntry& e) { return e.id == id; });
}

const Renderer::FrameStats& Renderer::Stats() { return State().stats; }

void Renderer::RenderFrame() {
    auto& s = State();
    s.stats = {};
    RenderTexture& screen = ScreenTarget();
    if (!screen.IsCreated()) screen.Create();

    std::vector<Camera*> cameras = Camera::allCameras();
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    bool screenDrawn = false;
    for (Camera* c : cameras) {
        screenDrawn |= !c->targetTexture;
        RenderCamera(*c);
    }
    if (!screenDrawn) screen.Clear({0, 0, 0, 255});

    auto overlays = s.overlays;  // a pass may add or remove passes
    for (auto& o : overlays) o.pass(screen);
    screen.MarkModified();
}

void Renderer::RenderCamera(Camera& camera) {
    auto& s = State();
    RenderTexture& targetTexture = camera.ActiveTarget();
    RasterTarget target = Graphics::TargetOf(targetTexture);
    if (!target.Valid()) {
        LogError("Camera " + camera.sceneObject().Name() + ": its target cannot be created");
        return;
    }
    ++s.stats.cameras;
    ViewSetup v;
    v.camera = &camera;
    v.target = target;
    v.viewport = ViewportPixels(camera, targetTexture);
    v.view = camera.worldToCameraMatrix();
    v.proj = camera.projectionMatrix();
    v.viewProj = v.proj * v.view;
    v.perspective = !camera.orthographic;
    v.position = camera.transform().position();
    v.forward = camera.transform().forward();

    if (camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox) {
        Color32 clear = camera.backgroundColor.ToColor32();
        // The window shows no alpha; an opaque screen also keeps every later
        // blend on the fast path.
        if (&targetTexture == &ScreenTarget()) clear.a = 255;
        Raster::Clear(target, clear, &v.viewport);
    }
    if (v.viewport.Empty()) return;

    std::vector<DrawItem> items;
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
        items.push_back(
            {r, nullptr, material, material->renderQueue(), r->sortingOrder, distanceTo(b.center), items.size()});
    }
    for (ParticleSystem* p : Detail::EnabledParticleSystems().Items()) {
        if (!Visible(*p, camera.cullingMask) || p->particleCount() == 0) continue;
        Material* material = p->material.Get();
        const int queue =
            material ? std::max(material->renderQueue(), RenderQueue::Transparent) : RenderQueue::Transparent;
        items.push_back(
            {nullptr, p, material, queue, p->sortingOrder, distanceTo(p->transform().position()), items.size()});
    }
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        const bool ta = IsTransparentQueue(a.queue), tb = IsTransparentQueue(b.queue);
        if (ta != tb) return tb;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.sequence < b.sequence;
    });
    for (auto& item : items) {
        if (item.mesh)
            DrawMesh(v, *item.mesh, *item.mesh->GetComponent<MeshFilter>()->mesh, *item.material, s.stats);
        else
            DrawParticles(v, *item.particles, s.stats);
    }
    targetTexture.MarkModified();
}

}  // namespace Platform
