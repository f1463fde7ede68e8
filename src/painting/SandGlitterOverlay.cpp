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
#include "platform/graphics/Shader.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

SandGlitterOverlay& SandGlitterOverlay::Create(SceneObject* parent, TexturePaintScript& surface,
                                               const Material& sandMaterial, float width, float height, int columns,
                                               int rows, float heightAbove, int sortingOrder) {
    TexturePaintShaders::Register();
    SceneObject& o = SceneObject::Create("SandGlitter", parent);
    o.transform().SetLocalPosition({0, heightAbove, 0});
    auto& overlay = o.AddComponent<SandGlitterOverlay>();
    overlay.surface = &surface;
    columns = std::max(1, columns), rows = std::max(1, rows);
    Shader* shader = Shader::Find(TexturePaintShaders::SandGlitterShader);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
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
            auto* m = AssetRegistry::Create<Material>(shader);
            for (const char* name : {"_GrainTex", "_SpecularMap", "_NormalMap"}) {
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

void SandGlitterOverlay::LateUpdate() {
    TexturePaintScript* s = surface.Get();
    Texture* painting = s ? s->PaintTexture() : nullptr;
    for (auto& t : tiles)
        if (MeshRenderer* r = t.Get())
            if (Material* m = r->sharedMaterial()) m->SetMainTexture(painting);  // a change only when it is new
}
