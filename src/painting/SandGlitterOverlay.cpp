/*
 * Covers a painted surface with a grid of glitter quads and draws just those over painted sand.
 * Create builds the tiles and their materials. LateUpdate gives the materials the current
 * painting, has FindSand look at what changed since the last frame and then switches the
 * renderers. The tile list and hasSand share one index, row * columns + column, so the order in
 * which tiles are created must match the one FindSand uses.
 */
#include "painting/SandGlitterOverlay.h"

#include <algorithm>
#include <string>

#include "painting/TexturePaintScript.h"
#include "painting/TexturePaintShaders.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

SandGlitterOverlay& SandGlitterOverlay::Create(SceneObject* parent, TexturePaintScript& surface,
                                               const Material& sandMaterial, float width, float height, int columns,
                                               int rows, float heightAbove, int sortingOrder) {
    // Comes before the lookup by name below, which needs the glitter shader to be registered.
    TexturePaintShaders::Register();
    SceneObject& o = SceneObject::Create("SandGlitter", parent);
    o.transform().SetLocalPosition({0, heightAbove, 0});
    auto& overlay = o.AddComponent<SandGlitterOverlay>();
    overlay.surface = &surface;
    // At least one column and one row, since both are divisors here and in FindSand.
    columns = std::max(1, columns), rows = std::max(1, rows);
    overlay.columns = columns, overlay.rows = rows;
    Shader* shader = Shader::Find(TexturePaintShaders::SandGlitterShader);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The right side of one tile and the left side of the next come from the same
            // division, so neighbours meet without a gap.
            const float u0 = float(c) / float(columns), u1 = float(c + 1) / float(columns);
            const float v0 = float(r) / float(rows), v1 = float(r + 1) / float(rows);
            auto x = [&](float u) { return (u - 0.5f) * width; };
            auto z = [&](float v) { return (v - 0.5f) * height; };
            auto* mesh = AssetRegistry::Create<Mesh>("SandGlitterTile");
            mesh->SetVertices({{x(u0), 0, z(v0)}, {x(u1), 0, z(v0)}, {x(u1), 0, z(v1)}, {x(u0), 0, z(v1)}});
            mesh->SetUVs({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
            mesh->SetTriangles({0, 1, 2, 0, 2, 3});
            SceneObject& tile = SceneObject::Create("Tile" + std::to_string(r * columns + c), &o);
            tile.AddComponent<MeshFilter>().mesh = mesh;
            // One material per tile, so a value set on one tile, such as its share of the glitter
            // clock, leaves the others as they are.
            auto* m = AssetRegistry::Create<Material>(shader);
            for (const char* name : {"_GrainTex", "_SpecularMap", "_NormalMap"}) {
                // The sand material is read just once, here; a later change of its tint, scale or
                // offset does not reach the tiles.
                m->SetTexture(name, sandMaterial.GetTexture(name));
                m->SetTextureScale(name, sandMaterial.GetTextureScale(name));
                m->SetTextureOffset(name, sandMaterial.GetTextureOffset(name));
            }
            m->SetColor("_Color", sandMaterial.GetColor("_Color"));
            auto& renderer = tile.AddComponent<MeshRenderer>();
            renderer.SetSharedMaterial(m);
            renderer.sortingOrder = sortingOrder;
            overlay.tiles.emplace_back(&renderer);
        }
    return overlay;
}

// Runs after the Update calls of the frame, so paint applied there is seen in the same frame.
void SandGlitterOverlay::LateUpdate() {
    TexturePaintScript* s = surface.Get();
    Texture* painting = s ? s->PaintTexture() : nullptr;
    for (auto& t : tiles)
        if (MeshRenderer* r = t.Get())
            if (Material* m = r->sharedMaterial()) m->SetMainTexture(painting);  // a change only when it is new
    hasSand.resize(tiles.size(), false);
    if (!painting) {
        // With no painting all tiles go dark, and the null kept in seenPainting makes the next
        // painting get a full scan.
        std::fill(hasSand.begin(), hasSand.end(), false);
    } else if (painting != seenPainting.Get()) {
        FindSand(*painting, {0, 0, painting->width(), painting->height()}, true);
    } else if (painting->Version() != seenVersion) {
        // Stamps only add sand where they wrote; a write of the whole surface
        // (a clear, an undo, a restore) may have taken sand away anywhere.
        const RectInt changed = painting->ChangedSince(seenVersion);
        const bool whole = changed.width >= painting->width() && changed.height >= painting->height();
        FindSand(*painting, changed, whole);
    }
    // Remembered after the scan, because the old version is what ChangedSince needs above.
    seenPainting = painting;
    seenVersion = painting ? painting->Version() : 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (MeshRenderer* r = tiles[i].Get(); r && r->Enabled() != hasSand[i]) r->SetEnabled(hasSand[i]);
}

void SandGlitterOverlay::FindSand(const Texture& painting, RectInt rect, bool all) {
    std::span<const Color32> pixels;
    if (auto* rt = dynamic_cast<const RenderTexture*>(&painting))
        pixels = rt->Pixels();
    else if (auto* t2 = dynamic_cast<const Texture2D*>(&painting))
        pixels = t2->GetPixels32();
    const int w = painting.width(), h = painting.height();
    if (pixels.size() < size_t(w) * size_t(h)) return;
    if (all) {
        // The flags must be cleared for a full scan, as the loop below skips tiles already marked
        // and would keep sand that is gone.
        std::fill(hasSand.begin(), hasSand.end(), false);
        rect = {0, 0, w, h};
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const size_t i = size_t(r * columns + c);
            // A marked tile needs no second look after a stamp, so drawing on covered areas costs
            // almost nothing.
            if (i >= hasSand.size() || hasSand[i]) continue;
            // Texel (x, y) shows at texture coordinate (x / w, y / h), as the display samples it.
            const int x0 = std::max(rect.x, c * w / columns), x1 = std::min(rect.xMax(), (c + 1) * w / columns);
            const int y0 = std::max(rect.y, r * h / rows), y1 = std::min(rect.yMax(), (r + 1) * h / rows);
            bool found = false;
            // One texel with any alpha settles the tile, so both loops stop at the first hit.
            for (int y = y0; y < y1 && !found; ++y) {
                const Color32* row = pixels.data() + size_t(y) * size_t(w);
                for (int x = x0; x < x1; ++x)
                    if (row[x].a != 0) {
                        found = true;
                        break;
                    }
            }
            hasSand[i] = found;
        }
}
