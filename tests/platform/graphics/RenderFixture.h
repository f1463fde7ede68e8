/*
 * Builds the small scenes that rendering tests draw and then read back pixel by pixel. RenderTest
 * installs the renderer on the engine of its base fixture, after which the static helpers create
 * assets through AssetRegistry and scene objects through SceneObject. The pieces chain together:
 * Target feeds MakeCamera, Quadrants can feed MakeMaterial, whose result feeds MakeQuad, and Px
 * returns a Color32 to compare with the colour constants.
 */
#pragma once
// Scene pieces shared by the renderer, particle and ray cast tests.
#include <ostream>
#include <string>

#include "platform/core/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "support/EngineFixture.h"

namespace Platform {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Color32. The int casts make the channels print as numbers, not as characters.
inline void PrintTo(const Color32& c, std::ostream* os) {
    *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace Platform

namespace GraphicsTest {

using namespace Platform;

inline constexpr Color32 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255},
    Black{0, 0, 0, 255};

class RenderTest : public TestSupport::EngineTest {
protected:
    // The base fixture is constructed first, so engine() can already be used here.
    RenderTest() { Renderer::Install(engine()); }

    static RenderTexture* Target(int w, int h) {
        auto* rt = AssetRegistry::Create<RenderTexture>(w, h, "Target");
        rt->Create();
        return rt;
    }

    // A camera at `position` looking along +Z into `target`, cleared to black.
    static Camera& MakeCamera(RenderTexture* target, bool orthographic, Vector3 position = {0, 0, -10},
                              const std::string& name = "Camera") {
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition(position);
        Camera& cam = o.AddComponent<Camera>();
        cam.targetTexture = target;
        cam.orthographic = orthographic;
        // Both projection settings are filled in whatever the flag says, so a test may flip
        // orthographic later without setting either.
        cam.orthographicSize = 5;
        cam.fieldOfView = 90;
        cam.backgroundColor = Color::Black();
        return cam;
    }

    // 2 x 2, point filtered: red lower left, green lower right, blue upper left, white upper right.
    static Texture2D* Quadrants() {
        auto* t = AssetRegistry::Create<Texture2D>(2, 2, "Quadrants");
        t->SetPixel32(0, 0, Red);
        t->SetPixel32(1, 0, Green);
        t->SetPixel32(0, 1, Blue);
        t->SetPixel32(1, 1, White);
        t->filterMode = FilterMode::Point;
        t->wrapMode = TextureWrapMode::Clamp;
        t->Apply();
        return t;
    }

    static Material* MakeMaterial(const char* shader, Texture* texture = nullptr, Color color = Color::White()) {
        auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
        // Without a texture the material keeps the main texture it was created with; only the
        // colour is set.
        if (texture) m->SetMainTexture(texture);
        m->SetColor(color);
        return m;
    }

    static SceneObject& MakeQuad(const std::string& name, Vector3 position, Vector2 size, Material* material,
                                 int layer = 0) {
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition(position);
        o.SetLayer(layer);
        o.AddComponent<MeshFilter>().mesh = Mesh::Quad(size.x, size.y);
        o.AddComponent<MeshRenderer>().SetSharedMaterial(material);
        return o;
    }

    // No bounds check here: x and y must lie inside the target.
    static Color32 Px(RenderTexture* rt, int x, int y) { return rt->Row(y)[x]; }
};

}  // namespace GraphicsTest
