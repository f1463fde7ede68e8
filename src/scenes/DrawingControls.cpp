// The drawing screen's controls: the wheels, undo and redo, home, the gauge,
// the saved card, the falling grains and the hint's pieces.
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
#include "scenes/DrawingCanvasRoot.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/DrawingWheel.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes::DrawingParts {

namespace {

Texture2D* Icon(const std::string& path, Color fallback) {
    if (Texture2D* t = Resources::Load<Texture2D>(path)) return t;
    return SolidDisc(fallback);
}

using Action = DrawingCanvasRoot::Action;

// The settings hub: a gear on a white disc.
Texture2D* GearTexture(Color color) {
    constexpr int N = 128;
    auto* t = AssetRegistry::Create<Texture2D>(N, N, "SettingsGear");
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float dx = x + 0.5f - N / 2.0f, dy = y + 0.5f - N / 2.0f;
            const float r = std::hypot(dx, dy) / (N / 2.0f), a = std::atan2(dy, dx);
            const bool tooth = r < 0.74f && std::cos(8 * a) > -0.1f;
            const bool gear = (r < 0.56f || tooth) && r > 0.2f;
            const Color c = r >= 1 ? Color::Clear() : gear ? color : Color(0.95f, 0.95f, 0.97f, 1);
            t->SetPixel(x, y, c);
        }
    t->Apply();
    return t;
}

// A large disc with a soft edge, for the wheels' plates (a small one shows its steps when stretched).
Texture2D* PlateDisc(Color color) {
    constexpr int N = 256;
    auto* t = AssetRegistry::Create<Texture2D>(N, N, "WheelPlate");
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float d = std::hypot(x + 0.5f - N / 2.0f, y + 0.5f - N / 2.0f);
            const float edge = std::clamp(N / 2.0f - 1 - d, 0.0f, 1.0f);
            const float rim = d > N / 2.0f - 6 ? 1.6f : 1.0f;
            t->SetPixel(x, y, Color(color.r, color.g, color.b, std::min(1.0f, color.a * rim) * edge));
        }
    t->Apply();
    return t;
}

SceneObject& Button(DrawingCanvasRoot& root, const std::string& name, Texture2D* icon, float size, Vector2 at,
                    Action action, SceneObject* parent = nullptr,
                    SandPenController::ColorCategory category = SandPenController::ColorCategory::None,
                    float sizeFactor = 0) {
    SceneObject& o = MakeQuad(name, parent, size, size, 0.1f, MakeMaterial("UI/Default", icon), 10);
    if (parent)
        o.transform().SetLocalPosition({at.x, 0.1f, at.y});
    else
        o.transform().SetPosition({at.x, 0.1f, at.y});
    root.buttons.push_back({&o.AddComponent<MeshCollider>(), action, category, sizeFactor});
    return o;
}

// A wheel: its plate (which takes the touches between its buttons while it
// is unfolded) and its hub button, which folds and unfolds it.
DrawingWheel& Wheel(DrawingCanvasRoot& root, const std::string& name, Vector2 hub, float radius, float outer,
                    Texture2D* hubIcon, Action toggle) {
    SceneObject& o = SceneObject::Create(name);
    o.transform().SetPosition({hub.x, 0, hub.y});
    auto& wheel = o.AddComponent<DrawingWheel>();
    wheel.camera = root.camera;
    wheel.radius = radius;
    SceneObject& plate = MakeQuad(name + "Area", &o, 2 * outer, 2 * outer, 0.05f,
                                  MakeMaterial("UI/Default", PlateDisc(Color(1, 1, 1, 0.4f))), 8);
    wheel.area = &plate.AddComponent<MeshCollider>();
    plate.SetActive(false);
    Button(root, name + "Hub", hubIcon, ButtonSize * 0.9f, {0, 0}, toggle, &o)
        .transform()
        .SetLocalPosition({0, 0.11f, 0});
    return wheel;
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
            const Color c = inside(fx, float(H) - fy, 0)   ? Color(1, 0.96f, 0.9f, 1)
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

Controls BuildControls(DrawingCanvasRoot& root, const Layout& l, const std::vector<PenChoice>& pens, bool home) {
    Controls out;
    const Color blue{0.26f, 0.55f, 0.9f, 1};
    size_t row = 0;
    if (home)
        out.leftButtons.push_back(
            &Button(root, "Home", Icon("ui/buttons/home", blue), ButtonSize, l.leftButtons.at(row++), Action::Home));
    // Undo and redo: shown once there is a step; a pale face covers the one that cannot act.
    for (const auto& [name, action] : {std::pair{"Undo", Action::Undo}, std::pair{"Redo", Action::Redo}}) {
        const std::string icon = std::string("ui/buttons/") + (action == Action::Undo ? "undo" : "redo");
        SceneObject& b = Button(root, name, Icon(icon, blue), ButtonSize, l.leftButtons.at(row++), action);
        MakeQuad("Disabled", &b, ButtonSize, ButtonSize, 0.005f,
                 MakeMaterial("UI/Default", SolidDisc(Color(1, 1, 1, 0.65f), 31)), 11);
        (action == Action::Undo ? root.undoButton : root.redoButton) = &b;
        out.leftButtons.push_back(&b);
    }

    // The pens wheel: the peeler first, then every colour, clockwise from the top.
    const float k = l.wheelScale;
    DrawingWheel& pensWheel = Wheel(root, "PensWheel", l.pensHub, PensRadius * k, l.PensOuter(),
                                    SolidDisc(Color::White(), 24), Action::PensFoldout);
    // The hub shows the chosen pen's colour.
    if (SceneObject* hub = SceneObject::Find("PensWheelHub")) root.pensHubFace = hub->GetComponent<MeshRenderer>();
    for (const PenChoice& p : pens) {
        const char* name = SandPenController::ColorCategoryName(p.category);
        SceneObject& b = Button(root, name, Icon(std::string("ui/pens/") + name, p.color), WheelButtonSize * k, {0, 0},
                                Action::Pen, &pensWheel.sceneObject(), p.category);
        b.AddComponent<DrawingPenButton>().category = p.category;
        pensWheel.buttons.emplace_back(&b.transform());
    }
    // A white ring marks the chosen pen (or the peeler).
    SceneObject& ring =
        MakeQuad("SelectedPen", &pensWheel.sceneObject(), WheelButtonSize * k * 1.3f, WheelButtonSize * k * 1.3f, 0.09f,
                 MakeMaterial("UI/Default", SolidDisc(Color::White(), 31)), 9);
    root.peelerOnImage = &ring;
    root.pensFoldoutController = &pensWheel;
    // The pens wheel does not start turning under a child who is pouring.
    pensWheel.postponeIdleRotation = [r = Ref<DrawingCanvasRoot>(&root)] { return r && r->IsDrawing(); };

    // The settings wheel: pen sizes (each with its glow), suggestion, save, share.
    DrawingWheel& settingsWheel = Wheel(root, "SettingsWheel", l.settingsHub, SettingsRadius * k, l.SettingsOuter(),
                                        GearTexture(Color(0.55f, 0.4f, 0.75f, 1)), Action::SettingsFoldout);
    const Color ink{0.25f, 0.25f, 0.3f, 1};
    struct Entry {
        const char* name;
        Texture2D* icon;
        Action action;
        float size;
        bool thin;
    };
    const Entry entries[] = {
        {"ThinPen", SolidDisc(ink, 9), Action::ThinPen, ThinPenSize, true},
        {"ThickPen", SolidDisc(ink, 20), Action::ThickPen, NormalPenSize, false},
        {"Suggestion", Icon("ui/buttons/help", blue), Action::Suggestion, 0, false},
        {"Save", Icon("ui/buttons/save", blue), Action::Save, 0, false},
        {"Share", Icon("ui/buttons/share", blue), Action::Share, 0, false},
    };
    for (const Entry& e : entries) {
        SceneObject& b = Button(root, e.name, e.icon, WheelButtonSize * k, {0, 0}, e.action,
                                &settingsWheel.sceneObject(), SandPenController::ColorCategory::None, e.size);
        settingsWheel.buttons.emplace_back(&b.transform());
        if (e.action != Action::ThinPen && e.action != Action::ThickPen) continue;
        SceneObject& glowObject =
            MakeQuad(std::string(e.name) + "Glow", &b, WheelButtonSize * k * 1.3f, WheelButtonSize * k * 1.3f, -0.01f,
                     MakeMaterial("UI/Default", SolidDisc(Color(1, 0.85f, 0.3f, 1), 31)), 9);
        auto& glow = glowObject.AddComponent<PenSizeSelectionGlow>();
        glow.size = e.size;
        glow.thin = e.thin;
        root.penSizeSelectionGlows.emplace_back(&glow);
    }
    root.settingsFoldoutController = &settingsWheel;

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
    root.currentPenComponent = &penComponent;
    out.penComponent = &penComponent;
    out.gauge = &gauge;

    // "Saved": a card with the save picture over the drawing for a moment.
    SceneObject& popup = SceneObject::Create("SavedPopup");
    popup.transform().SetPosition({l.drawingX, 0.2f, l.drawingZ});
    SceneObject& card =
        MakeQuad("Card", &popup, 3.2f, 3.2f, 0.0f, MakeMaterial("UI/Default", SolidDisc(Color(1, 1, 1, 1), 31)), 20);
    root.buttons.push_back({&card.AddComponent<MeshCollider>(), Action::SavedPopup});
    MakeQuad("Picture", &popup, 1.8f, 1.8f, 0.01f, MakeMaterial("UI/Default", Icon("ui/buttons/confirm", blue)), 21);
    popup.SetActive(false);
    root.drawingSavedPopup = &popup;
    out.savedPopup = &popup;

    // The hint's finger and the ring of its taps, over everything.
    SceneObject& hintObject = SceneObject::Create("Hint");
    auto& hint = hintObject.AddComponent<DrawingHintAnimator>();
    SceneObject& finger =
        MakeQuad("HintFinger", nullptr, 0.9f, 1.2f, 0.3f, MakeMaterial("UI/Default", FingerTexture()), 30);
    SceneObject& tapRing =
        MakeQuad("HintTap", nullptr, 1.0f, 1.0f, 0.29f, MakeMaterial("UI/Default", RingTexture()), 29);
    finger.SetActive(false);
    tapRing.SetActive(false);
    hint.hand = &finger;
    hint.tapRing = &tapRing;
    out.hint = &hint;
    return out;
}

}  // namespace Tivolanti::Scenes::DrawingParts
