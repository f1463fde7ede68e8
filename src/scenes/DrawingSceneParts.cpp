#include "scenes/DrawingSceneParts.h"

#include <algorithm>
#include <cmath>

#include "painting/DrawingPenParts.h"
#include "painting/SandBrushTextures.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintProxy.h"
#include "painting/TexturePaintShaders.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Resources.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "regions/ImageRegionFiller.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingRootController.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes::DrawingParts {

Layout LayoutFor(float aspect, int imageWidth, int imageHeight) {
    Layout l;
    l.halfWidth = ViewHalfHeight * aspect;
    const float usable = 2 * (ViewHalfHeight - Margin);
    l.rowStep = std::min(1.45f, usable / 8);
    l.penStep = std::min(1.35f, usable / 7);
    l.leftX = -l.halfWidth + Margin + ButtonSize / 2;
    const float left = l.leftX + ButtonSize / 2 + 0.3f;
    float right = 0, bottom = 0;
    const float top = ViewHalfHeight - Margin;
    const int perLine = (PenCount + 1) / 2;
    if (aspect >= 1) {
        l.penX1 = l.halfWidth - Margin - PenButtonSize / 2;
        l.penX0 = l.penX1 - PenButtonSize - 0.12f;
        const float penTop = ViewHalfHeight - Margin - PenButtonSize / 2;
        for (int i = 0; i < PenCount; ++i) {
            const int column = i < perLine ? 0 : 1, index = column == 0 ? i : i - perLine;
            l.pens.push_back(
                {column == 0 ? l.penX0 : l.penX1, penTop - l.penStep * float(index) - float(column) * l.penStep / 2});
        }
        right = l.penX0 - PenButtonSize / 2 - 0.3f;
        bottom = -ViewHalfHeight + 0.8f;
        l.gaugeZ = -ViewHalfHeight + 0.4f;
    } else {
        // Tall view: two rows of pens under the drawing, between the button column and the right edge.
        const float from = left - 0.2f, to = l.halfWidth - Margin;
        const float step = (to - from) / (float(perLine) + 0.5f);
        l.penSize = std::min(PenButtonSize, step - 0.06f);
        const float row0 = -ViewHalfHeight + Margin + l.penSize * 1.5f + 0.08f;
        for (int i = 0; i < PenCount; ++i) {
            const int row = i < perLine ? 0 : 1, index = row == 0 ? i : i - perLine;
            l.pens.push_back({from + step * (float(index) + 0.5f + 0.5f * float(row)), row0 - float(row) * (l.penSize + 0.08f)});
        }
        right = l.halfWidth - Margin;
        l.gaugeZ = row0 + l.penSize / 2 + 0.4f;
        bottom = l.gaugeZ + 0.4f;
    }
    const float scale = std::min(std::max(0.5f, right - left) / float(std::max(1, imageWidth)),
                                 std::max(0.5f, top - bottom) / float(std::max(1, imageHeight)));
    l.drawingWidth = scale * float(imageWidth);
    l.drawingHeight = scale * float(imageHeight);
    l.drawingX = (left + right) / 2;
    l.drawingZ = (top + bottom) / 2;
    return l;
}

void RegisterLineShader() {
    if (Shader::Find("DrawingScene/LineMultiply")) return;
    ShaderDescription d;
    d.name = "DrawingScene/LineMultiply";
    d.properties = {{"_MainTex", ShaderPropertyType::Texture, {0, 0, 0, 0}}};
    d.fragment = [](const Material& m, const Texture* source) -> FragmentProgram {
        TextureSampler sampler = TextureSampler::Main(m, source);
        return [sampler](const FragmentSpan& span, Color32* out) { sampler.SampleSpan(span.uv, span.count, out); };
    };
    d.quad = [](const Material& m, const Texture* source) {
        const TextureSampler sampler = TextureSampler::Main(m, source);
        TexturedQuad q;
        q.image = sampler.image;
        q.sample = sampler.mode;
        q.offset = sampler.offset;
        q.scale = sampler.scale;
        return q;
    };
    d.blend = BlendMode::Multiply;
    d.renderQueue = RenderQueue::Transparent;
    Shader::Register(std::move(d));
}

Texture2D* BlankLineArt(int width, int height) {
    auto* t = AssetRegistry::Create<Texture2D>(width, height, "BlankLineArt");
    const float cx = width * 0.5f, cy = height * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool line = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
            line |= std::fabs(std::hypot(x - cx, y - cy) - std::min(cx, cy) * 0.6f) < 4.0f;
            t->SetPixel32(x, y, line ? Color32{24, 24, 28, 255} : Color32{255, 255, 255, 255});
        }
    t->Apply();
    return t;
}

Texture2D* SolidDisc(Color color, float innerRadius) {
    auto* t = AssetRegistry::Create<Texture2D>(64, 64, "DrawingDisc");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            const Color c = d < innerRadius ? color
                            : d < 31        ? Color(0.95f, 0.95f, 0.97f, 1)
                                            : Color::Clear();
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

Material* MakeMaterial(const char* shader, Texture* texture, Color color) {
    auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
    if (texture) m->SetMainTexture(texture);
    if (m->HasProperty("_Color")) m->SetColor(color);
    return m;
}

SceneObject& MakeQuad(const std::string& name, SceneObject* parent, float width, float depth, float height,
                      Material* material, int order) {
    SceneObject& o = SceneObject::Create(name, parent);
    o.transform().SetLocalPosition({0, height, 0});
    o.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
    o.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(width, depth);
    auto& renderer = o.AddComponent<MeshRenderer>();
    renderer.SetSharedMaterial(material);
    renderer.sortingOrder = order;
    return o;
}

Material* SandMaterial(float width, float height, int resolution) {
    auto* grain = SandBrushTextures::CreateGrainTexture(256, 11);
    auto* specular = AssetRegistry::Create<Texture2D>(256, 256, "SandSpecular");
    auto* normal = AssetRegistry::Create<Texture2D>(256, 256, "SandNormal");
    for (Texture2D* t : {specular, normal}) t->filterMode = FilterMode::Point;
    auto* m = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::SandSurfaceShader));
    const float tiling = static_cast<float>(resolution) / 256.0f;
    const Vector2 scale{tiling * width / height, tiling};
    m->SetTexture("_GrainTex", grain);
    m->SetTextureScale("_GrainTex", scale);
    m->SetTexture("_SpecularMap", specular);
    m->SetTextureScale("_SpecularMap", scale);
    m->SetTexture("_NormalMap", normal);
    m->SetTextureScale("_NormalMap", scale);
    return m;
}

ProjectUndoController& ProjectObjects(TexturePaintScript& surface, ImageRegionFiller& peeled) {
    // The preview: the sand over white paper at the drawing's size, drawn by its own camera far from the screen.
    auto& project = SceneObject::Create("Project").AddComponent<Project>();
    SceneObject& previewObject = SceneObject::Create("ProjectPreview");
    previewObject.transform().SetPosition({500, 20, 0});
    previewObject.transform().SetRotation(EulerDegrees(90, 0, 0));
    auto& preview = previewObject.AddComponent<ProjectTextureRenderer>();
    preview.project = &project;
    auto& previewCamera = previewObject.AddComponent<Camera>();
    previewCamera.orthographic = true;
    previewCamera.orthographicSize = 0.5f;
    previewCamera.backgroundColor = Color(1, 1, 1, 1);
    previewCamera.SetEnabled(false);
    preview.textureCamera = &previewCamera;
    SceneObject& arrangement = SceneObject::Create("Arrangement", &previewObject);
    arrangement.transform().SetPosition({500, 0, 0});
    // Level again under the camera's turn: the camera looks straight down on the flat sand plane,
    // which would otherwise stand on its edge and leave only the paper.
    arrangement.transform().SetRotation(EulerDegrees(0, 0, 0));
    preview.aspectRatioTransform = &arrangement.transform();
    SceneObject& layer = SceneObject::Create("Sand", &arrangement);
    layer.transform().SetLocalRotation(EulerDegrees(0, 180, 0));
    layer.AddComponent<MeshFilter>().mesh = TexturePaintPlaneMesh::Create(1, 1);
    layer.AddComponent<MeshRenderer>().SetSharedMaterial(
        AssetRegistry::Create<Material>(Shader::Find("Unlit/Transparent")));
    auto& proxy = layer.AddComponent<TexturePaintProxy>();
    proxy.texturePaint = &surface;
    proxy.shaderTextureProperty = "_MainTex";

    auto& undo = SceneObject::Create("ProjectUndo").AddComponent<ProjectUndoController>();
    undo.projectTextureRenderer = &preview;
    undo.texturePaintScripts.emplace_back(&surface);
    undo.peeledRegionsTexture = peeled.TargetTexture();
    undo.filler = &peeled;
    undo.maxNumberOfSteps = 50;
    return undo;
}

namespace {

Texture2D* Icon(const std::string& path, Color fallback) {
    if (Texture2D* t = Resources::Load<Texture2D>(path)) return t;
    return SolidDisc(fallback);
}

SceneObject& Button(DrawingRootController& root, const char* name, Texture2D* icon, float size, Vector2 at,
                    DrawingRootController::Action action,
                    SandPenController::ColorCategory category = SandPenController::ColorCategory::None) {
    SceneObject& o = MakeQuad(name, nullptr, size, size, 0.1f, MakeMaterial("UI/Default", icon), 10);
    o.transform().SetPosition({at.x, 0.1f, at.y});
    root.buttons.push_back({&o.AddComponent<MeshCollider>(), action, category});
    return o;
}

// A pointing finger, fingertip at the bottom centre: a rounded finger over
// the curled hand, white with a dark outline so it reads over any colour.
Texture2D* FingerTexture() {
    constexpr int W = 96, H = 128;
    auto* t = AssetRegistry::Create<Texture2D>(W, H, "HintFinger");
    auto inside = [](float x, float y, float grow) {
        // Finger: a capsule from (48, 14) up to (48, 70), radius 13.
        const float fy = std::clamp(y, 14.0f, 70.0f);
        const bool finger = std::hypot(x - 48, y - fy) < 13 + grow;
        // Hand: a rounded box below the knuckles.
        const float hx = std::clamp(x, 26.0f, 74.0f), hy = std::clamp(y, 70.0f, 108.0f);
        const bool palm = std::hypot(x - hx, y - hy) < 14 + grow;
        return finger || palm;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float fx = x + 0.5f, fy = float(H - 1 - y) + 0.5f;  // row 0 is the bottom
            const Color c = inside(fx, float(H) - fy, 0) ? Color(1, 0.96f, 0.9f, 1)
                            : inside(fx, float(H) - fy, 3) ? Color(0.2f, 0.18f, 0.25f, 1)
                                                          : Color::Clear();
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

Texture2D* RingTexture() {
    auto* t = AssetRegistry::Create<Texture2D>(64, 64, "HintRing");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            t->SetPixel(x, y, d > 24 && d < 30 ? Color(1, 1, 1, 0.9f) : Color::Clear());
        }
    t->Apply();
    return t;
}

}  // namespace

void BuildControls(DrawingRootController& root, const Layout& l, const std::vector<PenSpec>& pens) {
    using Action = DrawingRootController::Action;
    const float top = ViewHalfHeight - Margin - ButtonSize / 2;
    auto row = [&](int i) { return Vector2{l.leftX, top - l.rowStep * float(i)}; };
    const Color blue{0.26f, 0.55f, 0.9f, 1};
    Button(root, "Home", Icon("ui/buttons/home", blue), ButtonSize, row(0), Action::Home);
    root.undoButton = &Button(root, "Undo", Icon("ui/buttons/undo", blue), ButtonSize, row(1), Action::Undo);
    root.redoButton = &Button(root, "Redo", Icon("ui/buttons/redo", blue), ButtonSize, row(2), Action::Redo);
    Button(root, "Suggestion", Icon("ui/buttons/help", blue), ButtonSize, row(3), Action::Suggestion);
    // Pen sizes: a small and a large dot, each with its glow.
    const Color ink{0.25f, 0.25f, 0.3f, 1};
    struct SizeButton {
        const char* name;
        float inner;
        Action action;
        float size;
        bool thin;
    };
    const SizeButton sizes[] = {{"ThinPen", 9, Action::ThinPen, root.thinPenSize, true},
                                {"ThickPen", 20, Action::ThickPen, root.normalPenSize, false}};
    for (int i = 0; i < 2; ++i) {
        const SizeButton& s = sizes[i];
        const Vector2 at = row(4 + i);
        SceneObject& glowObject = MakeQuad(std::string(s.name) + "Glow", nullptr, ButtonSize * 1.25f,
                                           ButtonSize * 1.25f, 0.09f,
                                           MakeMaterial("UI/Default", SolidDisc(Color(1, 0.85f, 0.3f, 1), 31)), 9);
        glowObject.transform().SetPosition({at.x, 0.09f, at.y});
        auto& glow = glowObject.AddComponent<PenSizeSelectionGlow>();
        glow.size = s.size;
        glow.thin = s.thin;
        root.penSizeGlows.emplace_back(&glow);
        Button(root, s.name, SolidDisc(ink, s.inner), ButtonSize, at, s.action);
    }
    Button(root, "Save", Icon("ui/buttons/save", blue), ButtonSize, row(6), Action::Save);
    Button(root, "Share", Icon("ui/buttons/share", blue), ButtonSize, row(7), Action::Share);

    // The pens, in two columns; a white ring marks the current one.
    SceneObject& ring = MakeQuad("SelectedPen", nullptr, l.penSize * 1.3f, l.penSize * 1.3f, 0.09f,
                                 MakeMaterial("UI/Default", SolidDisc(Color::White(), 31)), 9);
    root.selectionRing = &ring.transform();
    for (size_t i = 0; i < pens.size() && i < l.pens.size(); ++i) {
        const PenSpec& p = pens[i];
        const char* name = SandPenController::ColorCategoryName(p.category);
        SceneObject& b = Button(root, name, Icon(std::string("ui/pens/") + name, p.color), l.penSize, l.pens[i],
                                Action::Pen, p.category);
        b.AddComponent<DrawingPenButton>().category = p.category;
        root.penTransforms.emplace_back(&b.transform());
    }

    // The current pen's gauge under the drawing: a bar in the pen's colour as long as the pen is full.
    SceneObject& gauge = SceneObject::Create("PenGauge");
    gauge.transform().SetPosition({l.drawingX, 0.1f, l.gaugeZ});
    const float length = std::max(1.0f, l.drawingWidth * 0.6f);
    MakeQuad("Track", &gauge, length + 0.12f, 0.42f, 0.0f, MakeMaterial("Unlit/Color", nullptr, Color(1, 1, 1, 1)), 9);
    SceneObject& bar = MakeQuad("Sand", &gauge, length, 0.3f, 0.01f, MakeMaterial("Unlit/Color", nullptr), 10);
    auto& penComponent = gauge.AddComponent<DrawingPenComponent>();
    penComponent.container = &gauge;
    penComponent.sandColorBar = &bar;
    penComponent.sandColorBarLength = length;
    root.penComponent = &penComponent;

    // "Saved": a card with the save picture over the drawing for a moment.
    SceneObject& popup = SceneObject::Create("SavedPopup");
    popup.transform().SetPosition({l.drawingX, 0.2f, l.drawingZ});
    SceneObject& card = MakeQuad("Card", &popup, 3.2f, 3.2f, 0.0f,
                                 MakeMaterial("UI/Default", SolidDisc(Color(1, 1, 1, 1), 31)), 20);
    root.buttons.push_back({&card.AddComponent<MeshCollider>(), Action::SavedPopup});
    MakeQuad("Picture", &popup, 1.8f, 1.8f, 0.01f, MakeMaterial("UI/Default", Icon("ui/buttons/confirm", blue)), 21);
    popup.SetActive(false);
    root.savedPopup = &popup;

    // The hint's finger and the ring of its taps, over everything.
    SceneObject& hintObject = SceneObject::Create("Hint");
    auto& hint = hintObject.AddComponent<DrawingHintAnimator>();
    SceneObject& finger = MakeQuad("HintFinger", nullptr, 0.9f, 1.2f, 0.3f, MakeMaterial("UI/Default", FingerTexture()), 30);
    SceneObject& tapRing = MakeQuad("HintTap", nullptr, 1.0f, 1.0f, 0.29f, MakeMaterial("UI/Default", RingTexture()), 29);
    finger.SetActive(false);
    tapRing.SetActive(false);
    hint.hand = &finger;
    hint.tapRing = &tapRing;
    root.hint = &hint;
}

}  // namespace Tivolanti::Scenes::DrawingParts
