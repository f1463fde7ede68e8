#include "scenes/PaintDemoScene.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/SandTextureEffectGenerator.h"
#include "scenes/DemoScene.h"
#include "scenes/DrawingSceneParts.h"

using namespace Platform;

namespace Tivolanti::Scenes {

namespace {

std::string& ChosenDrawing() {
    static std::string prefix;
    return prefix;
}

// The drawing, in world units: as large as fits a 13.2 x 9.6 box, keeping
// its proportions; the camera is moved and zoomed to show it in the space the
// buttons leave, so the painting itself is the same at every window size.
constexpr float DrawingBoxWidth = 13.2f;
constexpr float DrawingBoxHeight = 9.6f;
constexpr int SurfaceResolution = 1024;
constexpr float PenSize = 0.5f;
constexpr float PenDelay = 0.033f;
const Color PaperColor{0.93f, 0.94f, 0.96f, 1};  // the film over unpeeled regions
const Color PeeledColor{1.0f, 0.97f, 0.88f, 1};  // sticky paper under it
const Color BackgroundColor{0.80f, 0.86f, 0.92f, 0};

// The buttons, in canvas units. On a landscape screen the pens stand in a
// column down the right edge and the canvas is 800 units tall (taller, and
// 400 wide, on a screen narrower than 1 : 2), so the column always fits from
// top to bottom with the home button beside it. On a tablet held upright
// they lie in a row along the bottom edge and the canvas is 800 units wide
// (or 400 tall), so the row always fits and the drawing gets the whole width;
// on a still narrower screen in two rows of four, at the same size.
constexpr Vector2 ColumnReference{400, 800};
constexpr Vector2 RowReference{800, 400};
constexpr Vector2 TwoRowsReference{430, 600};
constexpr float PenRowPitch = 100;  // between the rows of two rows
constexpr float HomeSize = 96;
constexpr float HomeInset = 18;        // from the left and top edges
constexpr float PenColumnInset = 24;   // from the right edge
constexpr float PenColumnWidth = 150;  // pens sit in its middle
constexpr float PenColumnMargin = 30;  // above the first pen and below the last
constexpr float PenButtonSize = 92;    // the pen's button
constexpr float PenIconSize = 78;
constexpr float PenRingSize = 101;   // the ring around the chosen pen
constexpr float DrawingGap = 26;     // between the drawing and the buttons
constexpr float DrawingMargin = 44;  // above and below the drawing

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

Vector2 DrawingSizeFor(int imageWidth, int imageHeight) {
    const float scale =
        std::min(DrawingBoxWidth / static_cast<float>(imageWidth), DrawingBoxHeight / static_cast<float>(imageHeight));
    return {scale * static_cast<float>(imageWidth), scale * static_cast<float>(imageHeight)};
}

}  // namespace

int PaintDemoPenColumns(Vector2 screen) {
    if (screen.x >= screen.y) return 1;
    // Tablets held upright (3 : 4 to 3 : 5) get one row; narrower screens two,
    // as one would make the pens too small.
    return screen.x >= 0.6f * screen.y ? static_cast<int>(std::size(Pens)) : 4;
}

namespace {
struct PenGrid {
    int columns = 1, rows = 1;
    Vector2 reference;
    float bandHeight = 0;  // of the pens' band along the bottom
};
PenGrid PenGridFor(Vector2 screen) {
    PenGrid g;
    const int count = static_cast<int>(std::size(Pens));
    g.columns = PaintDemoPenColumns(screen);
    g.rows = (count + g.columns - 1) / g.columns;
    g.reference = g.columns == 1 ? ColumnReference : g.rows == 1 ? RowReference : TwoRowsReference;
    g.bandHeight = g.rows == 1 ? PenColumnWidth : PenRowPitch * static_cast<float>(g.rows);
    return g;
}
}  // namespace

PaintDemoView PaintDemoViewFor(Vector2 screen, float canvasScale, Vector2 drawingSize) {
    const float s = canvasScale > 0 ? canvasScale : 1.0f;
    const float w = std::max(screen.x, 1.0f), h = std::max(screen.y, 1.0f);
    // The free space in screen pixels (origin bottom-left), beside the home
    // button or under it, clear of the pens (left of their column, above their
    // row); the drawing takes the one where it comes out larger.
    const PenGrid grid = PenGridFor(screen);
    const bool row = grid.columns > 1;
    const float column = s * (PenColumnInset + PenColumnWidth / 2 + PenButtonSize / 2 + DrawingGap);
    const float band = s * (PenColumnInset + grid.bandHeight * (1 - 0.5f / static_cast<float>(grid.rows)) +
                            PenButtonSize / 2 + DrawingGap);
    const float right = row ? w - s * HomeInset : w - column;
    const float bottom = row ? band : s * DrawingMargin;
    const float homeRight = s * (HomeInset + HomeSize), homeBottom = h - s * (HomeInset + HomeSize);
    struct Area {
        float left, right, bottom, top;
    };
    const Area areas[] = {
        {homeRight + s * DrawingGap, right, bottom, h - s * DrawingMargin},
        {s * HomeInset, right, bottom, homeBottom - s * DrawingGap},
    };
    PaintDemoView view{};
    float best = std::numeric_limits<float>::infinity();
    for (const Area& a : areas) {
        const float aw = std::max(a.right - a.left, 1.0f), ah = std::max(a.top - a.bottom, 1.0f);
        const float unitsPerPixel = std::max(drawingSize.x / aw, drawingSize.y / ah);
        if (unitsPerPixel >= best) continue;
        best = unitsPerPixel;
        view.orthographicSize = unitsPerPixel * h / 2;
        // The drawing's middle (the world origin) lands in the middle of the area.
        view.cameraX = (w / 2 - (a.left + a.right) / 2) * unitsPerPixel;
        view.cameraZ = (h / 2 - (a.bottom + a.top) / 2) * unitsPerPixel;
    }
    return view;
}

namespace {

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

using DrawingParts::MakeMaterial;
using DrawingParts::MakeQuad;
using DrawingParts::MakeRegions;
using DrawingParts::Regions;

Texture2D* SolidDisc(Color color, int size = 128) {
    auto* t = AssetRegistry::Create<Texture2D>(size, size, "PaintDemoSwatch");
    const float r = size / 2.0f, k = size / 64.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / k;
            // Edges soft over a pixel, so the disc is smooth at any size.
            const float inner = std::clamp((28.0f - d) * k + 0.5f, 0.0f, 1.0f);
            const float outer = std::clamp((31.0f - d) * k + 0.5f, 0.0f, 1.0f);
            const Color rim(0.3f, 0.3f, 0.35f, outer);
            t->SetPixel(x, y, Color::Lerp(rim, color, inner));
        }
    t->Apply();
    return t;
}

Sprite* WholeSprite(Texture2D* texture) {
    return Sprite::Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())), {0.5f, 0.5f});
}

// Keeps the drawing in the space the buttons leave: on every change of the
// screen size the camera is moved and zoomed (the buttons follow their
// anchors by themselves). It sits on the camera, made first, so everything
// that looks through the camera in a frame sees it already placed.
class PaintDemoLayout : public Component {
public:
    Ref<Camera> camera;
    Ref<UI::CanvasScaler> scaler;
    Ref<RectTransform> palette;
    std::vector<Ref<RectTransform>> pens;
    Vector2 drawingSize{1, 1};

    void Apply() {
        const Vector2Int screen = Renderer::ScreenSize();
        laidOut_ = screen;
        const Vector2 size{float(screen.x), float(screen.y)};
        ArrangePens(PenGridFor(size));
        Camera* cam = camera.Get();
        if (!cam) return;
        const float scale = scaler ? scaler->ScaleFor(size) : 1.0f;
        const PaintDemoView view = PaintDemoViewFor(size, scale, drawingSize);
        cam->orthographicSize = view.orthographicSize;
        const Vector3 at = cam->transform().position();
        cam->transform().SetPosition({view.cameraX, at.y, view.cameraZ});
    }

protected:
    void Update() override { ApplyIfResized(); }
    void LateUpdate() override { ApplyIfResized(); }

private:
    void ApplyIfResized() {
        if (Renderer::ScreenSize() != laidOut_) Apply();
    }
    // A column down the right edge or rows along the bottom, peeler first.
    void ArrangePens(const PenGrid& grid) {
        if (arranged_ == grid.columns) return;
        arranged_ = grid.columns;
        const bool row = grid.columns > 1;
        if (UI::CanvasScaler* s = scaler.Get()) s->referenceResolution = grid.reference;
        if (RectTransform* p = palette.Get()) {
            p->SetAnchors(row ? Vector2(0, 0) : Vector2(1, 0), row ? Vector2(1, 0) : Vector2(1, 1));
            p->SetPivot(row ? Vector2(0.5f, 0) : Vector2(1, 0.5f));
            p->SetAnchoredPosition(row ? Vector2(0, PenColumnInset) : Vector2(-PenColumnInset, 0));
            p->SetSizeDelta(row ? Vector2(-2 * PenColumnMargin, grid.bandHeight)
                                : Vector2(PenColumnWidth, -2 * PenColumnMargin));
        }
        for (size_t i = 0; i < pens.size(); ++i)
            if (RectTransform* rt = pens[i].Get()) {
                const int column = static_cast<int>(i) % grid.columns, line = static_cast<int>(i) / grid.columns;
                const Vector2 anchor{(static_cast<float>(column) + 0.5f) / static_cast<float>(grid.columns),
                                     1.0f - (static_cast<float>(line) + 0.5f) / static_cast<float>(grid.rows)};
                rt->SetAnchors(anchor, anchor);
            }
    }
    Vector2Int laidOut_{0, 0};
    int arranged_ = 0;  // pen columns, 0 before the first layout
};

// Taps peel with the peeler; holding the pointer on the drawing with a pen
// pours (one forced update per frame, paced by the surface's update delay).
// The pens and the home button are buttons of the canvas.
class PaintDemoController : public Component {
public:
    Ref<Camera> camera;
    Ref<TexturePaintScript> surface;
    Ref<Collider> surfaceCollider;
    Ref<TexturePaintInfluenceActor> pen;
    Ref<ImageRegionPicker> picker;
    struct Swatch {
        Ref<UI::Toggle> toggle;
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
        if (UI::Toggle* t = s.toggle.Get(); t && !t->isOn) t->SetIsOnWithoutNotify(true);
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
        // A press on a button is the button's.
        if (UI::EventSystem* es = UI::EventSystem::current())
            if (es->IsPointerOverSceneObject(-1, true) ||
                es->IsPointerOverSceneObject(InputSystem::PrimaryFingerId(), true))
                return;
        Camera* cam = camera.Get();
        RaycastHit hit;
        if (!cam || !Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit)) return;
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

UI::Image& UiImage(SceneObject& parent, const std::string& name, Sprite* sprite, Vector2 size) {
    SceneObject& o = SceneObject::CreateUI(name, &parent);
    RectTransform* rt = o.rectTransform();
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition({0, 0});
    rt->SetSizeDelta(size);
    auto& image = o.AddComponent<UI::Image>();
    image.sprite = sprite;
    image.preserveAspect = true;
    return image;
}

}  // namespace

void BuildPaintDemoScene(Scene&) {
    TexturePaintShaders::Register();
    DrawingParts::RegisterLineShader();  // line art multiplied over the sand below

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
    camera.backgroundColor = BackgroundColor;
    const Vector2 drawingSize = DrawingSizeFor(lineArt->width(), lineArt->height());
    const float drawingWidth = drawingSize.x, drawingHeight = drawingSize.y;
    auto& layout = cameraObject.AddComponent<PaintDemoLayout>();
    layout.camera = &camera;
    layout.drawingSize = drawingSize;

    // The region engine: labels, the all-peeled mask (the sticky mask) and the last-peeled mask.
    const Regions regionParts = MakeRegions(lineArt);
    ImageRegionFiller& peeled = regionParts.peeled;
    ImageRegionPicker& picker = regionParts.picker;

    // The drawing: paper, peeled paper, sand, lines.
    SceneObject& drawing = SceneObject::Create("Drawing");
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

    MakeQuad("Lines", &drawing, drawingWidth, drawingHeight, 0.03f, MakeMaterial("DrawingScene/LineMultiply", picture), 3);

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

    // The buttons: home in the top-left corner, the pens (peeler first) down the right edge.
    SceneObject& canvasObject = SceneObject::CreateUI("Canvas");
    canvasObject.AddComponent<UI::Canvas>();
    auto& scaler = canvasObject.AddComponent<UI::CanvasScaler>();
    scaler.uiScaleMode = UI::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.screenMatchMode = UI::CanvasScaler::ScreenMatchMode::Expand;
    layout.scaler = &scaler;
    SceneObject::Create("EventSystem").AddComponent<UI::EventSystem>();

    SceneObject& controllerObject = SceneObject::Create("Painting");
    auto& controller = controllerObject.AddComponent<PaintDemoController>();
    controller.camera = &camera;
    controller.surface = &surface;
    controller.surfaceCollider = &surfaceCollider;
    controller.pen = &pen;
    controller.picker = &picker;
    Ref<PaintDemoController> ctl(&controller);

    SceneObject& palette = SceneObject::CreateUI("Pens", &canvasObject);  // placed by the layout
    layout.palette = palette.rectTransform();
    auto& group = palette.AddComponent<UI::ToggleGroup>();
    Sprite* ring = WholeSprite(SolidDisc(Color::White()));
    const int count = static_cast<int>(std::size(Pens));
    for (int i = 0; i < count; ++i) {
        const PenValue& p = Pens[i];
        Texture2D* icon = Resources::Load<Texture2D>(std::string("ui/pens/") + p.name);
        if (!icon) icon = SolidDisc(i == 0 ? Color::Gray() : p.color);
        SceneObject& swatch = SceneObject::CreateUI(p.name, &palette);
        RectTransform* rt = swatch.rectTransform();  // anchored by the layout
        layout.pens.emplace_back(rt);
        rt->SetPivot({0.5f, 0.5f});
        rt->SetAnchoredPosition({0, 0});
        rt->SetSizeDelta({PenButtonSize, PenButtonSize});
        auto& hit = swatch.AddComponent<UI::Image>();  // the whole square takes the tap
        hit.color = Color::Clear();
        UI::Image& chosen = UiImage(swatch, "Chosen", ring, {PenRingSize, PenRingSize});
        chosen.raycastTarget = false;
        UI::Image& face = UiImage(swatch, "Icon", WholeSprite(icon), {PenIconSize, PenIconSize});
        face.raycastTarget = false;
        auto& toggle = swatch.AddComponent<UI::Toggle>();
        toggle.targetGraphic = &face;
        toggle.graphic = &chosen;
        toggle.toggleTransition = UI::Toggle::ToggleTransition::None;
        toggle.group = &group;
        toggle.isOn = i == 0;
        toggle.onValueChanged.push_back([ctl, i](bool on) {
            if (on && ctl) ctl->Select(i);
        });
        controller.swatches.push_back({&toggle, p.color, i == 0});
    }
    controller.Select(0);

    Texture2D* homeIcon = Resources::Load<Texture2D>("ui/buttons/home");
    if (!homeIcon) homeIcon = SolidDisc(Color(0.26f, 0.55f, 0.9f, 1));
    SceneObject& home = SceneObject::CreateUI("Home", &canvasObject);
    home.rectTransform()->Place({0, 1}, {HomeInset, -HomeInset}, {HomeSize, HomeSize});
    auto& homeImage = home.AddComponent<UI::Image>();
    homeImage.sprite = WholeSprite(homeIcon);
    homeImage.preserveAspect = true;
    auto& homeButton = home.AddComponent<UI::Button>();
    homeButton.targetGraphic = &homeImage;
    homeButton.onClick.push_back([ctl] {
        if (ctl) ctl->GoHome();
    });

    layout.Apply();  // the first frame is drawn with the drawing in place
}

void RegisterPaintDemoScene() { SceneManager::RegisterScene(PaintDemoSceneName, BuildPaintDemoScene); }

void ChoosePaintDemoDrawing(const std::string& prefix) { ChosenDrawing() = prefix; }

const std::string& ChosenPaintDemoDrawing() { return ChosenDrawing(); }

std::string PaintDemoDrawing() { return ChosenDrawing().empty() ? DefaultPaintDemoDrawing : ChosenDrawing(); }

}  // namespace Tivolanti::Scenes
