#include "scenes/PaintDemoScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "painting/SandBrushTextures.h"
#include "painting/TexturePainActorMover.h"
#include "painting/TexturePaintActorRotator.h"
#include "painting/TexturePaintBrushRandomizer.h"
#include "painting/TexturePaintBrushSize.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintScript.h"
#include "painting/TexturePaintShaders.h"
#include "painting/TexturePaintStickyMaskController.h"
#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Input.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Resources.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/SandTextureEffectGenerator.h"
#include "scenes/DemoScene.h"

using namespace Platform;

namespace Tivolanti::Scenes {

namespace {

std::string& ChosenDrawing() {
    static std::string prefix;
    return prefix;
}

// Scene values, in world units; the camera sees 10.8 from top to bottom.
constexpr float ViewHalfHeight = 5.4f;
constexpr float DrawingMaxHeight = 9.6f;
constexpr float SwatchSize = 1.05f;
constexpr float SwatchInset = 1.34f;  // pen column centre from the right edge
constexpr float HomeSize = 1.3f;
constexpr float HomeInset = 0.25f;   // from the left and top edges
constexpr float DrawingGap = 0.35f;  // between the drawing and the buttons beside it
constexpr int SurfaceResolution = 1024;
constexpr float PenSize = 0.5f;
constexpr float PenDelay = 0.033f;
const Color PaperColor{0.93f, 0.94f, 0.96f, 1};  // the film over unpeeled regions
const Color PeeledColor{1.0f, 0.97f, 0.88f, 1};  // sticky paper under it
const Color BackgroundColor{0.80f, 0.86f, 0.92f, 0};

struct PenValue {
    const char* name;
    Color color;
};
// Colours of the sand pens; the first entry is the peeler.
const PenValue Pens[] = {
    {"None", {0, 0, 0, 0}},
    {"Red", {226 / 255.0f, 44 / 255.0f, 44 / 255.0f, 1}},
    {"Orange", {1.0f, 150 / 255.0f, 40 / 255.0f, 1}},
    {"Yellow", {1.0f, 222 / 255.0f, 52 / 255.0f, 1}},
    {"Green", {82 / 255.0f, 182 / 255.0f, 72 / 255.0f, 1}},
    {"Turquoise", {64 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}},
    {"Blue", {52 / 255.0f, 112 / 255.0f, 222 / 255.0f, 1}},
    {"Pink", {250 / 255.0f, 150 / 255.0f, 195 / 255.0f, 1}},
};

// Where things go for a view of this width-to-height ratio: the home
// button in the top-left corner, the pens down the right edge, and the
// drawing as large as fits, without changing its proportions, either beside
// the home button or (on a narrow view) under it.
struct Layout {
    float penX, homeX, homeZ;
    float drawingX, drawingZ, drawingWidth, drawingHeight;
};

Layout LayoutFor(float aspect, int imageWidth, int imageHeight) {
    const float halfWidth = ViewHalfHeight * aspect;
    Layout l{};
    l.penX = halfWidth - SwatchInset;
    l.homeX = -halfWidth + HomeInset + HomeSize / 2;
    l.homeZ = ViewHalfHeight - HomeInset - HomeSize / 2;
    const float right = l.penX - SwatchSize / 2 - DrawingGap;
    const float bottom = -DrawingMaxHeight / 2, top = DrawingMaxHeight / 2;
    struct Area {
        float left, right, bottom, top;
    };
    const Area beside{l.homeX + HomeSize / 2 + DrawingGap, right, bottom, top};
    const Area under{-halfWidth + HomeInset, right, bottom, std::min(top, l.homeZ - HomeSize / 2 - DrawingGap)};
    float best = -1;
    for (const Area& a : {beside, under}) {
        const float scale = std::min(std::max(0.5f, a.right - a.left) / static_cast<float>(imageWidth),
                                     std::max(0.5f, a.top - a.bottom) / static_cast<float>(imageHeight));
        if (scale <= best) continue;
        best = scale;
        l.drawingWidth = scale * static_cast<float>(imageWidth);
        l.drawingHeight = scale * static_cast<float>(imageHeight);
        l.drawingX = (a.left + a.right) / 2;
        l.drawingZ = (a.bottom + a.top) / 2;
    }
    return l;
}

// Line art multiplied over what lies below: white leaves it, lines darken it.
void RegisterLineShader() {
    if (Shader::Find("PaintDemo/LineMultiply")) return;
    ShaderDescription d;
    d.name = "PaintDemo/LineMultiply";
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

// Closed shapes with dark outlines, for when the built-in drawings are missing.
Texture2D* DrawnLineArt(int width, int height) {
    auto* t = AssetRegistry::Create<Texture2D>(width, height, "PaintDemoLineArt");
    const float cx = width * 0.5f, cy = height * 0.5f;
    struct Ring {
        float x, y, r;
    };
    std::vector<Ring> rings = {{cx, cy, 90}};
    for (int k = 0; k < 6; ++k)
        rings.push_back({cx + 190 * std::cos(k * 1.0472f), cy + 190 * std::sin(k * 1.0472f), 95});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool line = x < 6 || y < 6 || x >= width - 6 || y >= height - 6;
            for (const Ring& r : rings) line |= std::fabs(std::hypot(x - r.x, y - r.y) - r.r) < 4.0f;
            t->SetPixel32(x, y, line ? Color32{24, 24, 28, 255} : Color32{255, 255, 255, 255});
        }
    t->Apply();
    return t;
}

Material* MakeMaterial(const char* shader, Texture* texture, Color color = Color::White()) {
    auto* m = AssetRegistry::Create<Material>(Shader::Find(shader));
    if (texture) m->SetMainTexture(texture);
    if (m->HasProperty("_Color")) m->SetColor(color);
    return m;
}

// A flat quad seen from the top-down camera, texture upright.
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

Texture2D* SolidDisc(Color color) {
    auto* t = AssetRegistry::Create<Texture2D>(64, 64, "PaintDemoSwatch");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            Color c = d < 28 ? color : (d < 31 ? Color(0.3f, 0.3f, 0.35f, 1) : Color::Clear());
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

// Taps peel with the peeler and pick pens; holding the pointer on the
// drawing with a pen pours (one forced update per frame, paced by the
// surface's update delay).
class PaintDemoController : public Component {
public:
    Ref<Camera> camera;
    Ref<TexturePaintScript> surface;
    Ref<Collider> surfaceCollider;
    Ref<TexturePaintInfluenceActor> pen;
    Ref<ImageRegionPicker> picker;
    Ref<Transform> selectionRing;
    Ref<Collider> homeCollider;
    struct Swatch {
        Ref<Collider> collider;
        Ref<Transform> transform;
        Color color;
        bool peeler = false;
    };
    std::vector<Swatch> swatches;
    int current = 0;

    void Select(int index) {
        if (index < 0 || index >= static_cast<int>(swatches.size())) return;
        current = index;
        const Swatch& s = swatches[static_cast<size_t>(index)];
        if (!s.peeler)
            if (TexturePaintInfluenceActor* p = pen.Get()) p->colorDetails.colorValue = s.color;
        if (Transform* ring = selectionRing.Get(); ring && s.transform) {
            const Vector3 at = s.transform->position();
            ring->SetPosition({at.x, ring->position().y, at.z});
        }
    }

    // Back to the demo; without it (a program that has only this scene), the end.
    void GoHome() {
        if (leaving_) return;
        leaving_ = true;
        if (SceneManager::HasScene(DemoSceneName))
            SceneManager::LoadSceneAsync(DemoSceneName);
        else if (Engine* e = Engine::Current())
            e->RequestQuit();
    }

protected:
    void LateUpdate() override {
        if (Input::GetKeyDown(KeyCode::Escape)) GoHome();
        if (Input::GetMouseButtonUp(0)) pouring_ = false;
        if (!Input::GetMouseButtonDown(0)) {
            if (pouring_ && Input::GetMouseButton(0))
                if (TexturePaintScript* s = surface.Get()) s->ForceColorUpdate();
            return;
        }
        Camera* cam = camera.Get();
        RaycastHit hit;
        if (!cam || !Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit)) return;
        if (hit.collider == homeCollider.Get()) {
            GoHome();
            return;
        }
        for (size_t i = 0; i < swatches.size(); ++i)
            if (hit.collider == swatches[i].collider.Get()) {
                Select(static_cast<int>(i));
                return;
            }
        if (hit.collider != surfaceCollider.Get()) return;
        if (swatches.empty() || swatches[static_cast<size_t>(current)].peeler) {
            if (ImageRegionPicker* p = picker.Get()) p->PickRegionAtTextureCoordinate(hit.textureCoord);
        } else if (TexturePaintScript* s = surface.Get()) {
            pouring_ = true;
            s->ForceColorUpdate();
        }
    }

private:
    bool pouring_ = false;
    bool leaving_ = false;
};

}  // namespace

void BuildPaintDemoScene(Scene&) {
    TexturePaintShaders::Register();
    RegisterLineShader();

    // The chosen drawing, else the default one, else shapes drawn here.
    std::string prefix = "Textures/Drawings/" + PaintDemoDrawing();
    Texture2D* lineArt = Resources::Load<Texture2D>(prefix);
    if (!lineArt && !ChosenDrawing().empty()) {
        prefix = std::string("Textures/Drawings/") + DefaultPaintDemoDrawing;
        lineArt = Resources::Load<Texture2D>(prefix);
    }
    Texture2D* picture = lineArt ? Resources::Load<Texture2D>(prefix + "_hd") : nullptr;
    if (!lineArt) lineArt = DrawnLineArt(1024, 720);
    if (!picture) picture = lineArt;

    SceneObject& cameraObject = SceneObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 20, 0});
    cameraObject.transform().SetRotation(EulerDegrees(90, 0, 0));
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = ViewHalfHeight;
    camera.backgroundColor = BackgroundColor;
    const Layout layout = LayoutFor(camera.aspect(), lineArt->width(), lineArt->height());
    const float drawingWidth = layout.drawingWidth, drawingHeight = layout.drawingHeight;

    // The region engine: labels, the all-peeled mask (the sticky mask) and the last-peeled mask.
    SceneObject& regions = SceneObject::Create("Regions");
    auto& processor = regions.AddComponent<ImageRegionProcessor>();
    processor.minRegionSize = 64;
    processor.SetImage(lineArt);
    auto makeFiller = [&](const char* name) -> ImageRegionFiller& {
        auto& filler = SceneObject::Create(name, &regions).AddComponent<ImageRegionFiller>();
        filler.processor = &processor;
        filler.filledRegionColor = Color::White();
        filler.maxBorderSize = 3;
        auto* mask = AssetRegistry::Create<Texture2D>(lineArt->width(), lineArt->height(), name);
        mask->wrapMode = TextureWrapMode::Clamp;
        filler.targetTexture = mask;
        return filler;
    };
    ImageRegionFiller& peeled = makeFiller("PeeledRegions");
    ImageRegionFiller& lastPeeled = makeFiller("LastPeeledRegion");
    auto& picker = regions.AddComponent<ImageRegionPicker>();
    picker.processor = &processor;
    picker.filler = &peeled;
    picker.peeledRegionFiller = &lastPeeled;
    picker.pickerPixelSize = 16;

    // The drawing: paper, peeled paper, sand, lines.
    SceneObject& drawing = SceneObject::Create("Drawing");
    drawing.transform().SetPosition({layout.drawingX, 0, layout.drawingZ});
    MakeQuad("Paper", &drawing, drawingWidth, drawingHeight, 0.0f, MakeMaterial("Unlit/Color", nullptr, PaperColor), 0);
    MakeQuad("Peeled", &drawing, drawingWidth, drawingHeight, 0.01f,
             MakeMaterial("UI/Default", peeled.targetTexture.Get(), PeeledColor), 1);

    auto* grain = SandBrushTextures::CreateGrainTexture(256, 11);
    auto* specular = AssetRegistry::Create<Texture2D>(256, 256, "SandSpecular");
    auto* normal = AssetRegistry::Create<Texture2D>(256, 256, "SandNormal");
    for (Texture2D* t : {specular, normal}) t->filterMode = FilterMode::Point;
    auto* sandMaterial = AssetRegistry::Create<Material>(Shader::Find(TexturePaintShaders::SandSurfaceShader));
    const float tiling = static_cast<float>(SurfaceResolution) / 256.0f;
    sandMaterial->SetTexture("_GrainTex", grain);
    sandMaterial->SetTextureScale("_GrainTex", {tiling * drawingWidth / drawingHeight, tiling});
    sandMaterial->SetTexture("_SpecularMap", specular);
    sandMaterial->SetTextureScale("_SpecularMap", {tiling * drawingWidth / drawingHeight, tiling});
    sandMaterial->SetTexture("_NormalMap", normal);
    sandMaterial->SetTextureScale("_NormalMap", {tiling * drawingWidth / drawingHeight, tiling});

    SceneObject& sand = MakeQuad("Sand", &drawing, drawingWidth, drawingHeight, 0.02f, sandMaterial, 2);
    auto& surfaceCollider = sand.AddComponent<MeshCollider>();
    auto& glitter = sand.AddComponent<SandTextureEffectGenerator>();
    glitter.specularMap = specular;
    glitter.normalMap = normal;
    glitter.numberOfGrains = 2600;
    glitter.SeedRandom(5);
    auto& surface = sand.AddComponent<TexturePaintScript>();
    surface.resolution = SurfaceResolution;
    surface.colorUpdateFPS = 0;
    surface.useColorDissipation = false;
    surface.startingColor = Color::Clear();
    surface.updateDelay = PenDelay;
    auto& sticky = sand.AddComponent<TexturePaintStickyMaskController>();
    sticky.texturePaintScripts.emplace_back(&surface);
    sticky.filler = &peeled;

    MakeQuad("Lines", &drawing, drawingWidth, drawingHeight, 0.03f, MakeMaterial("PaintDemo/LineMultiply", picture), 3);

    // The sand pen: follows the pointer, turns, and changes its grain every frame.
    SceneObject& penObject = SceneObject::Create("SandPen");
    auto& pen = penObject.AddComponent<TexturePaintInfluenceActor>();
    pen.colorDetails.useColorMaskTexture = true;
    pen.colorDetails.colorValue = Pens[1].color;
    auto& size = penObject.AddComponent<TexturePaintBrushSize>();
    size.size.SetBaseValue(PenSize);
    auto& randomizer = penObject.AddComponent<TexturePaintBrushRandomizer>();
    for (Texture2D* brush : SandBrushTextures::CreateBrushSet(4, 64, 21)) randomizer.brushTextures.emplace_back(brush);
    randomizer.actor = &pen;
    randomizer.SeedRandom(8);
    pen.colorDetails.colorMaskTexture = randomizer.brushTextures.front();
    auto& rotator = penObject.AddComponent<TexturePaintActorRotator>();
    rotator.alwaysUpdateRotation = true;
    rotator.rotationSpeed = 173;
    penObject.AddComponent<TexturePainActorMover>().alwaysUpdatePos = true;

    // The pens, peeler first, in a column beside the drawing.
    SceneObject& palette = SceneObject::Create("Pens");
    auto& controller = palette.AddComponent<PaintDemoController>();
    controller.camera = &camera;
    controller.surface = &surface;
    controller.surfaceCollider = &surfaceCollider;
    controller.pen = &pen;
    controller.picker = &picker;
    const int count = static_cast<int>(std::size(Pens));
    const float step = 10.0f / static_cast<float>(count);
    SceneObject& ring = MakeQuad("Selected", &palette, SwatchSize * 1.3f, SwatchSize * 1.3f, 0.0f,
                                 MakeMaterial("UI/Default", SolidDisc(Color::White()), Color::White()), 4);
    controller.selectionRing = &ring.transform();
    for (int i = 0; i < count; ++i) {
        const PenValue& p = Pens[i];
        Texture2D* icon = Resources::Load<Texture2D>(std::string("ui/pens/") + p.name);
        if (!icon) icon = SolidDisc(i == 0 ? Color::Gray() : p.color);
        SceneObject& swatch =
            MakeQuad(p.name, &palette, SwatchSize, SwatchSize, 0.05f, MakeMaterial("UI/Default", icon), 5);
        swatch.transform().SetPosition({layout.penX, 0.05f, 5.0f - step * (static_cast<float>(i) + 0.5f)});
        controller.swatches.push_back({&swatch.AddComponent<MeshCollider>(), &swatch.transform(), p.color, i == 0});
    }
    controller.Select(0);

    Texture2D* homeIcon = Resources::Load<Texture2D>("ui/buttons/home");
    if (!homeIcon) homeIcon = SolidDisc(Color(0.26f, 0.55f, 0.9f, 1));
    SceneObject& home = MakeQuad("Home", nullptr, HomeSize, HomeSize, 0.05f, MakeMaterial("UI/Default", homeIcon), 5);
    home.transform().SetPosition({layout.homeX, 0.05f, layout.homeZ});
    controller.homeCollider = &home.AddComponent<MeshCollider>();
}

void RegisterPaintDemoScene() { SceneManager::RegisterScene(PaintDemoSceneName, BuildPaintDemoScene); }

void ChoosePaintDemoDrawing(const std::string& prefix) { ChosenDrawing() = prefix; }

const std::string& ChosenPaintDemoDrawing() { return ChosenDrawing(); }

std::string PaintDemoDrawing() { return ChosenDrawing().empty() ? DefaultPaintDemoDrawing : ChosenDrawing(); }

}  // namespace Tivolanti::Scenes
