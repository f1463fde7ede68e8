#pragma once
// Surfaces, brushes and pixel helpers for the paint surface tests.
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintScript.h"
#include "painting/TexturePaintShaders.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "regions/ImageRegionProcessor.h"
#include "support/EngineFixture.h"

namespace Platform {
inline void PrintTo(const Color32& c, std::ostream* os) {
    *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace Platform

namespace PaintTest {

using namespace Platform;

// An opaque white brush: every texel full (a hard square), or a disc.
inline Texture2D* SolidBrush(int size = 16, bool disc = false) {
    auto* t = AssetRegistry::Create<Texture2D>(size, size, "SolidBrush");
    t->filterMode = FilterMode::Point;
    t->wrapMode = TextureWrapMode::Clamp;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            const bool in = !disc || dx * dx + dy * dy < size * size / 4.0f;
            t->SetPixel32(x, y, in ? Color32{255, 255, 255, 255} : Color32{255, 255, 255, 0});
        }
    t->Apply();
    return t;
}

// Opaque only in its left half (brush x < 0.5): shows which way a stamp turned.
inline Texture2D* HalfBrush(int size = 16) {
    auto* t = SolidBrush(size);
    for (int y = 0; y < size; ++y)
        for (int x = size / 2; x < size; ++x) t->SetPixel32(x, y, {255, 255, 255, 0});
    t->Apply();
    return t;
}

inline std::vector<Color32> PixelsOf(const Texture* texture) {
    if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) return {rt->Pixels().begin(), rt->Pixels().end()};
    if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) return t2->GetPixels32();
    return {};
}

inline Color32 PixelOf(const TexturePaintScript& s, int x, int y) {
    const Texture* t = s.PaintTexture();
    return PixelsOf(t)[size_t(y) * size_t(t->width()) + size_t(x)];
}

inline int CountPainted(const TexturePaintScript& s) {
    int n = 0;
    for (Color32 c : PixelsOf(s.PaintTexture())) n += c.a > 0;
    return n;
}

// Centre of the painted pixels (alpha > 0), in pixels; (-1, -1) when none.
inline Vector2 PaintedCentroid(const TexturePaintScript& s) {
    const Texture* t = s.PaintTexture();
    const auto px = PixelsOf(t);
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x)
            if (px[size_t(y) * size_t(t->width()) + size_t(x)].a > 0) sx += x + 0.5, sy += y + 0.5, ++n;
    if (n == 0) return {-1, -1};
    return {float(sx / n), float(sy / n)};
}

class PaintTestBase : public TestSupport::EngineTest {
protected:
    ~PaintTestBase() override { RenderTexture::SetCreateFailsForTesting(false); }

    // A 10 x 10 surface in the XZ plane at the origin; no timers, no fading,
    // transparent start, a stamp on every update.
    TexturePaintScript& MakeSurface(const std::function<void(TexturePaintScript&)>& configure = {},
                                    const std::string& name = "Surface") {
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create(name);
        o.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(10, 10);
        TexturePaintShaders::Register();
        o.AddComponent<MeshRenderer>().SetSharedMaterial(
            AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::SandSurfaceShader)));
        o.AddComponent<MeshCollider>();
        auto& s = o.AddComponent<TexturePaintScript>();
        s.resolution = 64;
        s.colorUpdateFPS = 0;
        s.useColorDissipation = false;
        s.startingColor = Color::Clear();
        s.updateDelay = 0;
        if (configure) configure(s);
        return s;
    }

    TexturePaintInfluenceActor& MakeActor(Vector3 position, Texture2D* brush, Color color = Color::Red(),
                                          float size = 1.0f, int priority = 3, const std::string& name = "Pen") {
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition(position);
        auto& a = o.AddComponent<TexturePaintInfluenceActor>();
        a.colorDetails.useColorMaskTexture = brush != nullptr;
        a.colorDetails.colorMaskTexture = brush;
        a.colorDetails.colorValue = color;
        a.colorDetails.colorSize = size;
        a.colorDetails.actorPriority = priority;
        return a;
    }

    // Lets everything start and the registry hand the actors over (its sort
    // runs 0.25 s after the first registration).
    void Settle() { StepSeconds(0.3f, 0.02f); }

    // Target pixel under a world point of an unturned 10 x 10 surface at the origin.
    static Vector2 TargetPixel(const TexturePaintScript& s, float worldX, float worldZ) {
        const float n = float(s.PaintTexture()->width());
        return {(0.5f - worldX / 10.0f) * n, (0.5f - worldZ / 10.0f) * n};
    }
};

// UV points deep inside the largest regions that do not touch the edge: one
// per region, each with room around it, so a tap there peels that region.
inline std::vector<Vector2> InnerPoints(ImageRegionProcessor& processor, int count) {
    const auto labels = processor.PixelRegions();
    const int w = processor.Image()->width(), h = processor.Image()->height();
    std::set<int> seen;
    std::vector<Vector2> points;
    for (int y = 40; y < h - 40 && int(points.size()) < count; y += 17)
        for (int x = 40; x < w - 40 && int(points.size()) < count; x += 17) {
            const int r = labels[size_t(y * w + x)];
            if (r == 0 || seen.count(r) || processor.RegionSizes()[size_t(r)] < 4000) continue;
            bool inside = true;
            for (int d = -12; d <= 12 && inside; d += 4)
                inside = labels[size_t((y + d) * w + x)] == r && labels[size_t(y * w + x + d)] == r;
            if (!inside) continue;
            seen.insert(r);
            points.push_back({(x + 0.5f) / float(w), (y + 0.5f) / float(h)});
        }
    return points;
}

}  // namespace PaintTest
