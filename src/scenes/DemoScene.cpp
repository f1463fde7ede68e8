/*
 * Builds a demo screen in code: a 3D world with a swaying card and falling sand, and a canvas of
 * cards and buttons over it. BuildDemoScene creates the objects and gives the DemoController
 * references to the ones it changes; button handlers hold a Ref to that controller and call its
 * methods. Picking a drawing sets the card's texture, refits the card and reveals the paint
 * button, which stores the choice and loads the painting scene. DemoLayout switches between
 * landscape and portrait whenever the screen size changes. Shapes, thumbnails and a fallback sound
 * are computed at run time by the helpers at the top.
 */
#include "scenes/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/tweens/TweenAnchoredPosition.h"
#include "foundation/tweens/TweenRotation.h"
#include "foundation/tweens/TweenScale.h"
#include "platform/Engine.h"
#include "platform/audio/AudioSettings.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Input.h"
#include "platform/localization/Localization.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PhysicsRaycaster.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Text.h"
#include "scenes/ProceduralArt.h"
#include "platform/ui/Toggle.h"
#include "scenes/PaintDemoScene.h"

namespace Tivolanti::Scenes {

using namespace Platform;
using namespace Platform::UI;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace {

// Unpacks 0xRRGGBB into channels from 0 to 1. Hex(0x42a5f5) gives 66, 165 and 245 over 255, about
// 0.26, 0.65 and 0.96.
constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
    return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, alpha};
}

// A soft, bright palette: white cards on the desert sky, candy-coloured controls.
constexpr Color Ink = Hex(0x4a3a6a);
constexpr Color SoftInk = Hex(0x7b6d96);
constexpr Color CardWhite = Hex(0xffffff, 0.94f);
constexpr Color Sky = Hex(0x9ed8fb);
constexpr Color Pink = Hex(0xf06292);
constexpr Color Blue = Hex(0x42a5f5);
constexpr Color Orange = Hex(0xffa12b);
constexpr Color Green = Hex(0x5cc15f);
constexpr Color Yellow = Hex(0xffd54f);
constexpr Color Turquoise = Hex(0x26c6da);
constexpr Color Purple = Hex(0xab6fd6);

// Anchors are fractions of the parent with y pointing up, so y = 1 is the top edge and offsets
// down from it are negative.
constexpr Vector2 TopLeft{0, 1};
constexpr Vector2 TopCenter{0.5f, 1};
constexpr Vector2 TopRight{1, 1};
constexpr Vector2 Center{0.5f, 0.5f};
constexpr Vector2 Left{0, 0.5f};

// ---- procedural art ---------------------------------------------------------

struct Art {
    Ref<Sprite> rounded;  // a rounded square for sliced cards and buttons
    Ref<Sprite> circle;
    Ref<Sprite> ring;
};

// The card's drawing area, long side and short side, turned to each drawing;
// the paper shows a margin around it.
constexpr float CardLong = 3.7f;
constexpr float CardShort = 2.6f;
// In world units and added on every side, so the paper is 0.4 wider and 0.4 higher than the
// drawing.
constexpr float CardMargin = 0.2f;

// Corner of the rounded square, in its pixels: the border of sliced images.
constexpr float CornerPixels = 46;

// Each shape is a function giving the signed distance in pixels from its outline, negative inside
// and positive outside.
Art MakeArt() {
    constexpr int S = 128;
    // 44 pixels. With the 1-pixel gap at the texture's edge the arc ends at 45, inside the
    // 46-pixel slice border, so stretching a sliced image never bends a corner.
    constexpr float R = CornerPixels - 2;
    const Vector2 c{S / 2.0f, S / 2.0f};
    Art art;
    auto* rounded = ShapeTexture("Rounded", S, [&](Vector2 p) {
        // Measures from an inner box with a half side of 64 - 1 - 44 = 19. At p = (127, 64) q is
        // (44, -19), so the distance is 44 + 0 - 44 = 0, exactly on the right edge. The min and
        // max term only counts inside the box, where it keeps the result negative.
        const Vector2 q = glm::abs(p - c) - Vector2(S / 2.0f - 1 - R);
        return glm::length(glm::max(q, Vector2(0))) + std::min(std::max(q.x, q.y), 0.0f) - R;
    });
    art.rounded = Sprite::Create(rounded, Rect(0, 0, S, S), Center);
    auto* circle = ShapeTexture("Circle", S, [&](Vector2 p) { return glm::length(p - c) - (S / 2.0f - 1); });
    art.circle = Sprite::Create(circle, Rect(0, 0, S, S), Center);
    // A band around radius 52 with a half width of 11, so it covers radii 41 to 63 and ends at the
    // same outer edge as the circle.
    auto* ring =
        ShapeTexture("Ring", S, [&](Vector2 p) { return std::fabs(glm::length(p - c) - (S / 2.0f - 12)) - 11; });
    art.ring = Sprite::Create(ring, Rect(0, 0, S, S), Center);
    return art;
}

// Area-averaged reduction, so line art stays smooth in small thumbnails.
Texture2D* Thumbnail(const Platform::Image& image, int maxSide, const std::string& name) {
    // Capped at 1, so small pictures are never enlarged. A 1024 by 768 image with a limit of 128
    // gets 0.125 and becomes 128 by 96.
    const float scale = std::min(1.0f, float(maxSide) / float(std::max(image.width, image.height)));
    // At least one pixel, since a very long, thin picture could otherwise round to zero on its
    // short side.
    const int w = std::max(1, int(std::lround(image.width * scale)));
    const int h = std::max(1, int(std::lround(image.height * scale)));
    auto* t = AssetRegistry::Create<Texture2D>(w, h, name);
    auto out = t->Pixels();
    for (int y = 0; y < h; ++y) {
        // Source rows covered by output row y. Going from 768 to 96 rows, y = 1 covers rows 8 to
        // 15. The max keeps at least one row in every block, and the columns below work the same
        // way.
        const int y0 = y * image.height / h, y1 = std::max(y0 + 1, (y + 1) * image.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * image.width / w, x1 = std::max(x0 + 1, (x + 1) * image.width / w);
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const Color32 p = image.pixels[size_t(sy) * image.width + sx];
                    const float pa = p.a / 255.0f;
                    // Colours are weighted by their alpha, so the hidden colour of transparent
                    // pixels does not bleed into the edges of the line art.
                    r += p.r * pa, g += p.g * pa, b += p.b * pa, a += pa;
                }
            // Colour is divided by the sum of alphas, but alpha by the number of pixels. One
            // opaque red pixel among three clear ones gives full red, 255, with an alpha of 64. A
            // block with no alpha at all skips the division and stays clear.
            const float n = float((y1 - y0) * (x1 - x0));
            const auto q = [](float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
            // Textures keep the bottom row first, images the top row.
            out[size_t(h - 1 - y) * w + x] = a > 0 ? Color32(q(r / a), q(g / a), q(b / a), q(a / n * 255)) : Color32();
        }
    }
    t->wrapMode = TextureWrapMode::Clamp;
    t->Apply();
    return t;
}

// Passes a null texture on as a null sprite, so a missing picture file leaves an image without a
// sprite instead of failing here.
Sprite* WholeSprite(Texture2D* texture) {
    return texture ? Sprite::Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())), Center)
                   : nullptr;
}

// ---- widgets ----------------------------------------------------------------

SceneObject& Place(SceneObject& o, Vector2 anchor, Vector2 position, Vector2 size) {
    o.rectTransform()->Place(anchor, position, size);
    return o;
}

UI::Image& Card(SceneObject& parent, const std::string& name, const Art& art, Color color, Vector2 anchor,
                Vector2 position, Vector2 size, float corner = 22, bool shadow = true) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), anchor, position, size);
    auto& image = o.AddComponent<UI::Image>();
    image.sprite = art.rounded;
    image.type = UI::Image::Type::Sliced;
    image.border = Vector4(CornerPixels);
    // Scales the 46-pixel border of the shared texture to the wanted corner radius in canvas
    // units: 46 / 22 is about 2.09 for the default. One texture can therefore serve cards, pills
    // and buttons.
    image.pixelsPerUnitMultiplier = CornerPixels / corner;
    image.color = color;
    if (shadow) {
        auto& s = o.AddComponent<Shadow>();
        s.effectColor = Color(0.16f, 0.12f, 0.3f, 0.14f);
        s.effectDistance = {0, -5};
    }
    return image;
}

Text& Label(SceneObject& parent, const std::string& name, const std::string& text, int size, Color color,
            TextAnchor alignment, Vector2 anchor, Vector2 position, Vector2 box, bool bold = false) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), anchor, position, box);
    auto& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.alignment = alignment;
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    // Labels let taps through to the card or button they lie on.
    t.raycastTarget = false;
    t.resizeTextForBestFit = true;
    // Text may shrink to half its size to fit the box, but not below 10: size 46 goes down to 23,
    // while size 18 stops at 10 instead of 9.
    t.resizeTextMinSize = std::max(10, size / 2);
    t.resizeTextMaxSize = size;
    return t;
}

// Stretches the label over its parent, which replaces the anchor and box it was created with.
Text& Fill(Text& t) {
    t.rectTransform()->StretchToParent();
    return t;
}

Sprite* UiSprite(const std::string& path) { return WholeSprite(Resources::Load<Texture2D>(path)); }

Button& ColourButton(SceneObject& parent, const std::string& name, const std::string& label, Color color,
                     const Art& art, Sprite* icon, Vector2 position, Vector2 size, Vector2 anchor = TopLeft,
                     int fontSize = 26) {
    // The card is both the look of the button and its target graphic, so the whole rounded face is
    // the area to press.
    UI::Image& face = Card(parent, name, art, color, anchor, position, size, 24);
    auto& button = face.sceneObject().AddComponent<Button>();
    button.targetGraphic = &face;
    float textLeft = 16;
    if (icon) {
        SceneObject& i =
            Place(SceneObject::CreateUI("Icon", &face.sceneObject()), Left, {10, 0}, {size.y - 16, size.y - 16});
        auto& img = i.AddComponent<UI::Image>();
        img.sprite = icon;
        img.preserveAspect = true;
        img.raycastTarget = false;
        // The text starts after the icon. At a size of 360 by 74 the icon spans 10 to 68, the text
        // starts at 74 and is 360 - 74 - 12 = 274 wide. Without an icon it starts at 16.
        textLeft = size.y;
    }
    Text& t = Label(face.sceneObject(), "Label", label, fontSize, Color::White(), TextAnchor::MiddleCenter, Left,
                    {textLeft, 0}, {size.x - textLeft - 12, size.y - 8}, true);
    auto& s = t.sceneObject().AddComponent<Shadow>();
    s.effectColor = Color(0, 0, 0, 0.18f);
    s.effectDistance = {0, -2};
    return button;
}

// ---- content ----------------------------------------------------------------

// The drawing's localised name (its nameKey, "DrawingName.<prefix>"), else one
// made from the prefix: "animals_owl" -> "Owl"; "breakfast_eggcup" -> "Eggcup".
std::string DisplayName(const std::string& prefix) {
    const std::string key = "DrawingName." + prefix;
    if (Localization::HasKey(key)) {
        // A key that exists with an empty text falls through to the name made from the prefix.
        std::string name = Localization::Get(key);
        if (!name.empty()) return name;
    }
    // Without an underscore, find returns npos and npos + 1 wraps to 0, so the whole prefix is
    // kept.
    std::string name = prefix.substr(prefix.find('_') + 1);
    // The cast is needed because toupper is undefined for negative char values, which bytes
    // outside ASCII can be.
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Texture-name prefixes of the built-in drawings, a few of each album in turn.
std::vector<std::string> DrawingPrefixes(size_t count) {
    // Being an ordered map, it visits the albums alphabetically in every round below.
    std::map<std::string, std::vector<std::string>> byAlbum;
    for (const std::string& file : File::List(Paths::ContentPath() + "/Textures/Drawings", "*_hd.png")) {
        std::string base = file.substr(file.rfind('/') + 1);
        // Cuts the suffix the pattern has matched: "animals_owl_hd.png" becomes "animals_owl",
        // which is filed under album "animals".
        base.resize(base.size() - std::string("_hd.png").size());
        byAlbum[base.substr(0, base.find('_'))].push_back(base);
    }
    std::vector<std::string> out;
    // Each round takes the next name of every album. With albums a of three and b of one, the
    // result is a1, b1, a2, a3.
    for (size_t round = 0; out.size() < count; ++round) {
        bool any = false;
        for (auto& [album, names] : byAlbum)
            if (round < names.size() && out.size() < count) out.push_back(names[round]), any = true;
        // Ends the loop when a whole round added nothing. Without it, fewer drawings than count
        // would keep it running forever.
        if (!any) break;
    }
    return out;
}

std::string TitleIn(const std::string& language) {
    // The current language is global state. It is remembered here and put back as soon as the
    // title is read, so the rest of the interface keeps its language. If the key is missing or the
    // switch fails, the title stays empty.
    const std::string current = Localization::CurrentLanguage();
    std::string title;
    if (Localization::HasKey("MainMenu.Title") && Localization::SetCurrentLanguage(language)) {
        title = Localization::Get("MainMenu.Title");
        Localization::SetCurrentLanguage(current);
    }
    return title;
}

// The first sound of content/audio/sfx, else one made in code.
AudioClip* DemoSound() {
    // Tries ogg, then wav, then flac, and only the first file listed for each. A file that fails
    // to load moves on to the next pattern, and in the end to the generated clip.
    for (const char* pattern : {"*.ogg", "*.wav", "*.flac"}) {
        auto files = File::List(Paths::ContentPath() + "/audio/sfx", pattern);
        if (!files.empty()) {
            const std::string& f = files.front();
            if (auto* clip = Resources::Load<AudioClip>("audio/sfx/" + f.substr(f.rfind('/') + 1))) return clip;
        }
    }
    return MakeBloopClip();
}

ParticleSystem& SandEmitter(const std::string& name, Color color, Vector3 position, Vector3 euler) {
    SceneObject& o = SceneObject::Create(name);
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalEulerAngles(euler);
    auto& p = o.AddComponent<ParticleSystem>();
    p.main.startColor = color;
    // Grains already in the air stay in world space and do not follow the emitter.
    p.main.simulationSpace = ParticleSystemSimulationSpace::World;
    // A material of its own for every emitter, named after it.
    auto* m = AssetRegistry::Create<Material>(Shader::Find("Particles/Unlit"), name);
    p.material = m;
    return p;
}

// A tap on the card's paper.
class CardTapTarget : public Component, public IPointerClickHandler {
public:
    // Filled in late, because the card is built before the controller exists. Taps are ignored
    // while it is empty.
    Ref<DemoController> controller;
    void OnPointerClick(PointerEventData&) override {
        if (controller) controller->CardWasTapped();
    }
};

// The interface is designed for 1280 x 800; a portrait screen gets the two
// columns of cards side by side under the title and the card of the world
// under them, so the cards can be larger than the landscape design allows.
constexpr Vector2 LandscapeReference{1280, 800};
// Narrower and taller than the landscape design, so in portrait the same cards take up more of the
// width.
constexpr Vector2 PortraitReference{880, 1320};
// The Controls card starts at 464 and is 312 high, the Drawings card starts at 112 and is 664
// high; both end at 776. Moving either means changing this value.
constexpr float ColumnsBottom = 776;  // canvas units from the top: the lowest card's bottom
// The paint button starts 96 above the bottom and is 84 high.
constexpr float PaintTop = 180;       // canvas units from the bottom: the paint button's top
constexpr float CameraFieldOfView = 50;
constexpr Vector3 LandscapeCamera{0, 0, -10};
// Has to equal the card's height in the world, which BuildDemoScene sets, or the portrait camera
// will aim beside it.
constexpr float CardCentreY = 0.35f;
// 3.7 + 0.4 = 4.1, the long side of the paper. Fitting this length makes room for upright and wide
// drawings alike.
constexpr float CardMaxSide = CardLong + 2 * CardMargin;

// Lays the screen out again when its size changes: the landscape or the
// portrait arrangement (the scaler's reference), the camera (in portrait, so
// the card of the world shows in the space under the columns) and the mascot
// above the card.
class DemoLayout : public Component {
public:
    // These references are filled in while the scene is built, and Apply copes with any that are
    // still empty.
    Ref<Camera> camera;
    Ref<CanvasScaler> scaler;
    Ref<RectTransform> mascot;
    Ref<Tweens::TweenAnchoredPosition> drop;

    // Picks the arrangement for the current screen. A square screen counts as landscape. The
    // portrait camera needs both the scaler and the camera; if one is missing, the landscape
    // placement is used.
    void Apply() {
        const Vector2Int screen = Renderer::ScreenSize();
        // Remembered before the work is done, so Update does not repeat the layout in the next
        // frame.
        laidOut_ = screen;
        const bool portrait = screen.y > screen.x;
        CanvasScaler* s = scaler.Get();
        // Must come before ScaleFor is called below, because the canvas height in units follows
        // from this reference.
        if (s) s->referenceResolution = portrait ? PortraitReference : LandscapeReference;
        Camera* cam = camera.Get();
        if (!portrait || !s || !cam) {
            if (cam) cam->transform().SetLocalPosition(LandscapeCamera);
            PlaceMascot(TopCenter, {0, 80}, {0, -104});
            return;
        }
        // The free band in fractions of the screen height, bottom and top.
        const Vector2 size{float(screen.x), float(screen.y)};
        const float unitsHigh = size.y / s->ScaleFor(size);
        // On a 1080 by 1920 screen the scale is 1080 / 880, about 1.23, so the canvas is about
        // 1564 units high and the band runs from 0.115 to 0.443. The extra 96 units leave room for
        // the 84-unit mascot, which stands 4 units above the band.
        const float bottom = PaintTop / unitsHigh, top = (unitsHigh - ColumnsBottom - 96) / unitsHigh;
        // At distance d the camera sees 2 * d * tanHalf world units in height. The distance makes
        // the card fill 90 percent of the band, and the floor of 0.1 keeps it finite and positive
        // when the band is thin or negative. In the example it is about 14.9.
        const float tanHalf = std::tan(CameraFieldOfView * 0.5f * Mathf::Deg2Rad);
        // Far enough back that the card fills most of the band, and raised so it sits in it.
        const float distance = CardMaxSide / (0.9f * std::max(top - bottom, 0.1f) * 2 * tanHalf);
        const float centre = (bottom + top) / 2;
        // Raising the camera moves the card down on the screen. With the band's centre at 0.279
        // the camera goes up by (0.5 - 0.279) * 13.9, about 3.1 units, from the card's own height.
        cam->transform().SetLocalPosition({0, CardCentreY + (0.5f - centre) * 2 * distance * tanHalf, -distance});
        PlaceMascot({0.5f, 0}, {0, top * unitsHigh + 180}, {0, top * unitsHigh + 4});
    }

protected:
    void Update() override {
        // Compares the size in every frame, but lays out again only after it has changed.
        if (Renderer::ScreenSize() != laidOut_) Apply();
    }

private:
    // Sets the resting position now and also gives the drop tween its new end points, so a later
    // bounce ends where this layout wants the mascot.
    void PlaceMascot(Vector2 anchor, Vector2 from, Vector2 to) {
        if (RectTransform* m = mascot.Get()) {
            m->SetAnchors(anchor, anchor);
            m->SetPivot(anchor);
            m->SetAnchoredPosition(to);
        }
        if (auto* d = drop.Get()) {
            d->from = from;
            d->to = to;
        }
    }
    Vector2Int laidOut_{0, 0};
};

MeshRenderer& Quad(SceneObject& o, float w, float h, Material* material) {
    o.AddComponent<MeshFilter>().mesh = Mesh::Quad(w, h);
    auto& r = o.AddComponent<MeshRenderer>();
    // The material is shared, not copied, so when the controller changes the card material's
    // texture the quad shows it.
    r.SetSharedMaterial(material);
    return r;
}

}  // namespace

// ---- the controller -------------------------------------------------------------

void DemoController::PlaySoundButtonWasPressed() {
    if (auto* source = audioSource.Get(); source && sound) source->PlayOneShot(sound.Get(), 0.8f);
    // Counted before the message is chosen, so the first press reads 1 and gets the special text.
    // Presses count even when there is no source or clip to play.
    ++soundsPlayed_;
    SetStatus(soundsPlayed_ == 1 ? "Bloop! You played a sound."
                                 : "Bloop! " + std::to_string(soundsPlayed_) + " sounds so far.");
}

void DemoController::BounceButtonWasPressed() {
    // The tween is the mascot's drop from the start of the scene, played again.
    if (auto* t = bounce.Get()) t->PlayForward(true);
    SetStatus("Boing!");
}

void DemoController::SandButtonWasPressed() {
    // Forty grains from each of the three emitters. Their own emission is switched off, so sand
    // comes from them only through this call.
    for (auto& b : bursts)
        if (auto* p = b.Get()) p->Emit(40);
    SetStatus("Whoosh! A handful of sand.");
}

void DemoController::SandRainToggleChanged(bool on) {
    for (auto& r : sandRain)
        if (auto* p = r.Get()) {
            if (on)
                p->Play();
            else
                p->Stop();
        }
    SetStatus(on ? "The sand rain is on." : "The sand rain stops.");
}

// Also called by BuildDemoScene to restore an earlier choice.
void DemoController::DrawingEntryWasPressed(const std::string& prefix) {
    auto* texture = Resources::Load<Texture2D>("Textures/Drawings/" + prefix + "_bol");
    // If the texture is missing, the card, the picked name and the status line all stay as they
    // were.
    if (!texture) return;
    if (auto* m = cardMaterial.Get()) m->SetMainTexture(texture);
    FitCard(*texture);
    // From here on a tap on the card opens painting, and the paint button on the next line becomes
    // visible.
    picked_ = prefix;
    if (auto* b = paintButton.Get()) b->sceneObject().SetActive(true);
    SetStatus("Here is the " + DisplayName(prefix) + "!");
}

void DemoController::PaintButtonWasPressed() {
    // Loading is asynchronous, so this scene goes on taking taps for a while. The leaving_ flag
    // keeps a second tap from starting another load.
    if (picked_.empty() || leaving_) return;
    leaving_ = true;
    // Stored before the load begins. BuildDemoScene reads the same choice to put the drawing back
    // on the card.
    ChoosePaintDemoDrawing(picked_);
    SceneManager::LoadSceneAsync(PaintDemoSceneName);
    SetStatus("Let's colour the " + DisplayName(picked_) + "!");
}

void DemoController::CardWasTapped() {
    if (picked_.empty())
        SetStatus("Pick a drawing first!");
    else
        PaintButtonWasPressed();
}

// Fits the drawing into the long and short sides turned to its own shape; square pictures count as
// upright.
void DemoController::FitCard(const Texture2D& texture) {
    const bool portrait = texture.height() >= texture.width();
    const Vector2 box = portrait ? Vector2(CardShort, CardLong) : Vector2(CardLong, CardShort);
    // The smaller ratio keeps the whole picture inside the box and its proportions intact. At 1024
    // by 768 the height decides, 2.6 / 768, and the drawing becomes about 3.47 by 2.6 world units.
    const float scale = std::min(box.x / float(texture.width()), box.y / float(texture.height()));
    const Vector2 size{scale * float(texture.width()), scale * float(texture.height())};
    // The quads were made portrait-sized; scaling keeps their colliders and renderers as they are.
    if (auto* d = cardDrawing.Get()) d->SetLocalScale({size.x / CardShort, size.y / CardLong, 1});
    // The margin is added in world units before dividing by the paper's original size, so the
    // border stays 0.2 wide for every shape. In the example the scale is about 3.87 / 3.0 = 1.29
    // by 3.0 / 4.1 = 0.73.
    if (auto* p = cardPaper.Get())
        p->SetLocalScale({(size.x + 2 * CardMargin) / (CardShort + 2 * CardMargin),
                          (size.y + 2 * CardMargin) / (CardLong + 2 * CardMargin), 1});
}

void DemoController::SetStatus(const std::string& text) {
    if (auto* t = status.Get()) t->text = text;
    // Update works out the fade from this moment, so every new text starts out transparent.
    statusShownAt_ = Time::unscaledTime();
}

void DemoController::Update() {
    // The ring fills from 0 to 1 over timerSeconds and then starts again. The period must not be
    // zero, since it is the divisor.
    if (auto* t = timer.Get()) t->fillAmount = float(std::fmod(Time::time(), double(timerSeconds)) / timerSeconds);
    // New status lines fade in.
    if (auto* t = status.Get()) t->color.a = Mathf::Clamp01(float(Time::unscaledTime() - statusShownAt_) / 0.35f);
    if (Input::GetKeyDown(KeyCode::Escape))
        if (Engine* e = Engine::Current()) e->RequestQuit();
}

AudioClip* MakeBloopClip() {
    constexpr int Rate = 48000;
    constexpr float Seconds = 0.32f;
    const int n = int(Rate * Seconds);
    AudioClip* clip = AudioClip::Create("bloop", n, 1, Rate);
    std::vector<float> samples(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / Rate;
        // Position in the clip from 0 to 1. The square root below makes the pitch climb fastest at
        // the start: 440 Hz at 0, 700 Hz a quarter of the way in, 960 Hz at the end.
        const float u = t / Seconds;
        // A rising glide with a soft attack and a quick fade: friendly, never shrill.
        const float freq = 440.0f + 520.0f * std::sqrt(u);
        // The phase is summed sample by sample, because the frequency keeps changing; computing it
        // from t and the current frequency alone would give the wrong pitch.
        phase += 2.0 * Mathf::PI * freq / Rate;
        // Rises over 12 milliseconds, then decays. The factor 1 - u brings the level down to zero
        // at the end, so the clip does not stop with a click.
        const float envelope = std::min(1.0f, t / 0.012f) * std::exp(-5.5f * u) * (1.0f - u);
        // The two sines together cannot exceed 1.25, and 1.25 * 0.55 is below 0.7, so the samples
        // never clip.
        samples[size_t(i)] = 0.55f * envelope * float(std::sin(phase) + 0.25 * std::sin(2 * phase));
    }
    clip->SetData(samples, 0);
    return clip;
}

// ---- the scene --------------------------------------------------------------

void BuildDemoScene(Scene&) {
    const Art art = MakeArt();

    // The world: sky, desert, a drawing on a swaying card and falling sand.
    SceneObject& cameraObject = SceneObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetLocalPosition(LandscapeCamera);
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.fieldOfView = CameraFieldOfView;
    auto& layout = cameraObject.AddComponent<DemoLayout>();  // first, so the frame sees it placed
    layout.camera = &camera;
    camera.backgroundColor = Sky;
    cameraObject.AddComponent<PhysicsRaycaster>();  // taps on the card

    // Without the picture there is no backdrop and the camera's sky colour shows instead.
    if (auto* landscape = Resources::Load<Texture2D>("ui/backgrounds/landscape")) {
        SceneObject& back = SceneObject::Create("Desert");
        back.transform().SetLocalPosition({0, 0, 20});
        auto* m = AssetRegistry::Create<Material>(Shader::Find("Unlit/Texture"), "Desert");
        m->SetMainTexture(landscape);
        // The height follows the picture's proportions: a 1920 by 1080 image becomes 48 by 27
        // units.
        Quad(back, 48, 48.0f * landscape->height() / landscape->width(), m);
    }

    SceneObject& card = SceneObject::Create("Card");
    card.transform().SetLocalPosition({0, 0.35f, 0});
    auto& sway = card.AddComponent<Tweens::TweenRotation>();
    // Turns 28 degrees to either side of facing the camera, so the drawing never shows its back.
    sway.from = {0, -28, 0};
    sway.to = {0, 28, 0};
    sway.method = Tweens::UITweener::Method::EaseInOut;
    sway.style = Tweens::UITweener::Style::PingPong;
    sway.duration = 3.2f;
    SceneObject& paper = SceneObject::Create("Paper", &card);
    // The camera looks from negative z, so this puts the paper just behind the drawing. In the
    // same plane the two would flicker through each other.
    paper.transform().SetLocalPosition({0, 0, 0.02f});
    auto* paperMaterial = AssetRegistry::Create<Material>(Shader::Find("Unlit/Color"), "Paper");
    paperMaterial->SetColor(Yellow);
    Quad(paper, CardShort + 2 * CardMargin, CardLong + 2 * CardMargin, paperMaterial);
    // The collider belongs to the paper, which is larger than the drawing, so taps on the margin
    // count too. The raycaster on the camera needs it to find the card.
    paper.AddComponent<MeshCollider>();
    auto& cardTap = paper.AddComponent<CardTapTarget>();
    SceneObject& drawing = SceneObject::Create("Drawing", &card);
    auto* cardMaterial = AssetRegistry::Create<Material>(Shader::Find("Unlit/Texture"), "Drawing");
    // The owl is only decoration until a choice is made: the controller's picked name stays empty,
    // so tapping it asks for a drawing first.
    if (auto* owl = Resources::Load<Texture2D>("Textures/Drawings/animals_owl_bol")) cardMaterial->SetMainTexture(owl);
    Quad(drawing, CardShort, CardLong, cardMaterial);

    std::vector<Ref<ParticleSystem>> rain, bursts;
    const Color sandColours[] = {Yellow, Pink, Turquoise};
    for (int i = 0; i < 3; ++i) {
        // Rain starts above the card and points down, at x = -1.6, 0 and 1.6. The bursts below
        // share one point under the card and point up.
        auto& p = SandEmitter("Sand Rain " + std::to_string(i + 1), sandColours[i], {-1.6f + 1.6f * i, 5.2f, -0.5f},
                              {90, 0, 0});
        p.main.startSpeed = 1.2f;
        p.main.gravityModifier = 0.12f;
        p.main.startLifetime = 4.5f;
        p.main.startSize = 0.16f;
        p.emission.rateOverTime = 9;
        p.shape.angle = 12;
        p.shape.radius = 0.9f;
        // A fixed seed that differs between emitters, so the three streams do not fall in the same
        // pattern.
        p.randomSeed = 7u + uint32_t(i);
        rain.push_back(&p);
        auto& b = SandEmitter("Sand Burst " + std::to_string(i + 1), sandColours[i], {0, -2.1f, -0.6f}, {-90, 0, 0});
        b.main.loop = false;
        b.main.playOnAwake = false;
        b.main.startSpeed = 5.5f;
        b.main.gravityModifier = 0.9f;
        b.main.startLifetime = 1.6f;
        b.main.startSize = 0.2f;
        // Together with playOnAwake off, this keeps the bursts silent until the sand button asks
        // for grains.
        b.emission.enabled = false;
        b.shape.angle = 35;
        b.shape.radius = 0.6f;
        b.randomSeed = 21u + uint32_t(i);
        bursts.push_back(&b);
    }

    // The interface, laid out for 1280 x 800 and scaled to the window: as
    // large as fits whole (Expand), so on any shape of screen the cards keep
    // to their corners and edges and none of them leaves it.
    SceneObject& canvasObject = SceneObject::CreateUI("Canvas");
    canvasObject.AddComponent<Canvas>();
    auto& scaler = canvasObject.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = LandscapeReference;
    scaler.screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    layout.scaler = &scaler;
    SceneObject::Create("EventSystem").AddComponent<EventSystem>();

    SceneObject& controllerObject = SceneObject::Create("Demo");
    auto& controller = controllerObject.AddComponent<DemoController>();
    auto& audio = controllerObject.AddComponent<AudioSource>();
    audio.SetPlayOnAwake(false);
    controller.audioSource = &audio;
    controller.sound = DemoSound();
    controller.sandRain = rain;
    controller.bursts = bursts;
    controller.cardMaterial = cardMaterial;
    controller.cardDrawing = &drawing.transform();
    controller.cardPaper = &paper.transform();
    // Captured by the button handlers below, which test it before calling, so a click after the
    // controller is gone is harmless.
    Ref<DemoController> ctl(&controller);
    cardTap.controller = ctl;

    // Title.
    UI::Image& titleCard = Card(canvasObject, "Title", art, CardWhite, TopCenter, {0, -18}, {460, 74}, 37);
    Label(titleCard.sceneObject(), "Text", "Tivolanti", 46, Purple, TextAnchor::MiddleCenter, Center, {0, 2}, {420, 64},
          true);

    // Hello in six languages.
    UI::Image& hello = Card(canvasObject, "Languages", art, CardWhite, TopLeft, {24, -112}, {404, 336});
    Label(hello.sceneObject(), "Header", "Hello, friends!", 30, Ink, TextAnchor::MiddleLeft, TopLeft, {24, -12},
          {360, 44}, true);
    // One row for each language. The loop below counts to 6, so a new entry needs that number
    // changed and room on the card.
    const struct {
        const char* language;
        const char* code;
        const char* greeting;
        Color colour;
    } languages[] = {
        {"English", "EN", "Hello!", Blue},     {"Italian", "IT", "Ciao!", Green},  {"Romanian", "RO", "Bună!", Yellow},
        {"French", "FR", "Bonjour !", Purple}, {"German", "DE", "Hallo!", Orange}, {"Spanish", "ES", "¡Hola!", Pink},
    };
    for (int i = 0; i < 6; ++i) {
        const auto& l = languages[i];
        // Rows are 44 apart. The sixth starts at -284 and ends at -318, still within the card's
        // height of 336.
        const float y = -64.0f - 44.0f * i;
        UI::Image& pill = Card(hello.sceneObject(), l.code, art, l.colour, TopLeft, {24, y}, {56, 34}, 17, false);
        Fill(Label(pill.sceneObject(), "Code", l.code, 18, Color::White(), TextAnchor::MiddleCenter, Center, {0, 0},
                   {56, 34}, true));
        // The game's own title in that language. When it is empty, only the greeting is shown.
        const std::string title = TitleIn(l.language);
        Label(hello.sceneObject(), std::string(l.language),
              std::string(l.greeting) + (title.empty() ? "" : "  " + title), 24, Ink, TextAnchor::MiddleLeft, TopLeft,
              {94, y + 2}, {290, 38});
    }

    // Things to press.
    UI::Image& play = Card(canvasObject, "Controls", art, CardWhite, TopLeft, {24, -464}, {404, 312});
    Label(play.sceneObject(), "Header", "Try me!", 30, Ink, TextAnchor::MiddleLeft, TopLeft, {24, -12}, {360, 44},
          true);
    Button& sound = ColourButton(play.sceneObject(), "Play Sound", "Play a sound", Pink, art,
                                 UiSprite("ui/buttons/music"), {22, -64}, {360, 74});
    sound.onClick.push_back([ctl] {
        if (ctl) ctl->PlaySoundButtonWasPressed();
    });
    // Breathes around its middle.
    sound.sceneObject().rectTransform()->SetPivot(Center);
    sound.sceneObject().rectTransform()->SetAnchoredPosition({22 + 180, -64 - 37});
    auto& breathe = sound.sceneObject().AddComponent<Tweens::TweenScale>();
    breathe.from = {1, 1, 1};
    breathe.to = {1.04f, 1.04f, 1};
    breathe.method = Tweens::UITweener::Method::EaseInOut;
    breathe.style = Tweens::UITweener::Style::PingPong;
    breathe.duration = 0.9f;
    Button& bounceButton =
        ColourButton(play.sceneObject(), "Bounce", "Bounce", Blue, art, nullptr, {22, -150}, {172, 64});
    bounceButton.onClick.push_back([ctl] {
        if (ctl) ctl->BounceButtonWasPressed();
    });
    Button& sandButton =
        ColourButton(play.sceneObject(), "Sand", "Sand!", Orange, art, nullptr, {210, -150}, {172, 64});
    sandButton.onClick.push_back([ctl] {
        if (ctl) ctl->SandButtonWasPressed();
    });

    UI::Image& toggleFace =
        Card(play.sceneObject(), "Sand Rain", art, Hex(0xeef7ea), TopLeft, {22, -230}, {236, 60}, 30, false);
    auto& toggle = toggleFace.sceneObject().AddComponent<Toggle>();
    toggle.targetGraphic = &toggleFace;
    SceneObject& box = Place(SceneObject::CreateUI("Box", &toggleFace.sceneObject()), Left, {10, 0}, {44, 44});
    auto& boxImage = box.AddComponent<UI::Image>();
    boxImage.sprite = art.circle;
    boxImage.color = Hex(0xffffff);
    // Box and tick let taps through to the rounded face, which is the toggle's target graphic.
    boxImage.raycastTarget = false;
    SceneObject& check = Place(SceneObject::CreateUI("Check", &box), Center, {0, 0}, {44, 44});
    auto& checkImage = check.AddComponent<UI::Image>();
    checkImage.sprite = UiSprite("ui/buttons/confirm");
    checkImage.raycastTarget = false;
    toggle.graphic = &checkImage;
    // Set before the listener is added, so the starting state does not replace the first status
    // text.
    toggle.isOn = true;
    Label(toggleFace.sceneObject(), "Label", "Sand rain", 24, Ink, TextAnchor::MiddleLeft, Left, {66, 0}, {160, 44},
          true);
    toggle.onValueChanged.push_back([ctl](bool on) {
        if (ctl) ctl->SandRainToggleChanged(on);
    });

    SceneObject& timerObject =
        Place(SceneObject::CreateUI("Sand Timer", &play.sceneObject()), TopLeft, {300, -222}, {76, 76});
    auto& timerBack = timerObject.AddComponent<UI::Image>();
    timerBack.sprite = art.ring;
    timerBack.color = Hex(0xffe7c2);
    timerBack.raycastTarget = false;
    // The orange ring lies over a pale one of the same shape. DemoController::Update changes its
    // fillAmount, which uncovers it clockwise or counterclockwise from the top.
    SceneObject& fillObject = SceneObject::CreateUI("Fill", &timerObject);
    fillObject.rectTransform()->StretchToParent();
    auto& fill = fillObject.AddComponent<UI::Image>();
    fill.sprite = art.ring;
    fill.color = Orange;
    fill.type = UI::Image::Type::Filled;
    fill.fillMethod = UI::Image::FillMethod::Radial360;
    fill.fillOrigin = int(UI::Image::Origin360::Top);
    fill.fillAmount = 0;
    fill.raycastTarget = false;
    controller.timer = &fill;

    // Drawings to choose, in a scroll view.
    UI::Image& shelf = Card(canvasObject, "Drawings", art, CardWhite, TopRight, {-24, -112}, {404, 664});
    Label(shelf.sceneObject(), "Header", "Pick a drawing", 30, Ink, TextAnchor::MiddleLeft, TopLeft, {24, -12},
          {360, 44}, true);
    SceneObject& viewport =
        Place(SceneObject::CreateUI("Viewport", &shelf.sceneObject()), TopLeft, {12, -62}, {380, 590});
    viewport.AddComponent<RectMask2D>();
    auto& viewportHit = viewport.AddComponent<UI::Image>();  // catches drags between the entries
    // Invisible, but still a raycast target, which is all that drag handling needs.
    viewportHit.color = Color::Clear();
    SceneObject& content = SceneObject::CreateUI("Content", &viewport);
    const auto prefixes = DrawingPrefixes(18);
    constexpr int Columns = 3;
    // Three cells of 112, two gaps of 10 and 12 of padding on each side make 380, exactly the
    // viewport's width.
    const Vector2 cell{112, 142};
    const float spacing = 10, padding = 12;
    // Division rounded up, so a partly filled last row still counts: 16 drawings need 6 rows, and
    // none need 0.
    const int rows = int((prefixes.size() + Columns - 1) / Columns);
    auto* contentRect = content.rectTransform();
    contentRect->SetAnchors({0, 1}, {1, 1});
    contentRect->SetPivot({0.5f, 1});
    contentRect->SetAnchoredPosition({0, 0});
    // Width 0 means as wide as the viewport, because the anchors stretch. For 18 drawings the
    // height is 24 + 6 * 142 + 5 * 10 = 926, so the 590-unit viewport scrolls. The max avoids a
    // negative gap when there are no rows.
    contentRect->SetSizeDelta({0, padding * 2 + rows * cell.y + std::max(0, rows - 1) * spacing});
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.cellSize = cell;
    grid.spacing = {spacing, spacing};
    grid.padding.left = grid.padding.right = grid.padding.top = grid.padding.bottom = int(padding);
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = Columns;
    grid.childAlignment = TextAnchor::UpperCenter;
    auto& scroll = viewport.AddComponent<ScrollRect>();
    scroll.content = contentRect;
    scroll.viewport = viewport.rectTransform();
    scroll.horizontal = false;
    scroll.movementType = ScrollRect::MovementType::Elastic;

    const Color entryColours[] = {Hex(0xfff3c4), Hex(0xffe0ec), Hex(0xd9f4fb),
                                  Hex(0xe6f6dc), Hex(0xefe3fb), Hex(0xffe6cc)};
    for (size_t i = 0; i < prefixes.size(); ++i) {
        const std::string& prefix = prefixes[i];
        // Position and size are only placeholders, as the grid arranges its children.
        UI::Image& entry = Card(content, prefix, art, entryColours[i % 6], TopLeft, {0, 0}, cell, 18, false);
        auto& button = entry.sceneObject().AddComponent<Button>();
        button.targetGraphic = &entry;
        // The prefix is captured by value, because the list it comes from ends with this function
        // while the button lives on.
        button.onClick.push_back([ctl, prefix] {
            if (ctl) ctl->DrawingEntryWasPressed(prefix);
        });
        UI::Image& paper =
            Card(entry.sceneObject(), "Paper", art, Color::White(), TopCenter, {0, -8}, {96, 104}, 14, false);
        paper.raycastTarget = false;
        SceneObject& picture = Place(SceneObject::CreateUI("Picture", &paper.sceneObject()), Center, {0, 0}, {84, 96});
        auto& pictureImage = picture.AddComponent<UI::Image>();
        pictureImage.preserveAspect = true;
        pictureImage.raycastTarget = false;
        std::string error;
        auto bytes = File::ReadAllBytes(Paths::ContentPath() + "/Textures/Drawings/" + prefix + "_bol.png", File::MaxPictureBytes);
        // If the file cannot be read or decoded within the size limits, the entry keeps its name
        // and still works, just without a picture.
        if (auto image = bytes ? DecodeImage(*bytes, &error, MaxContentPicturePixels) : std::nullopt)
            pictureImage.sprite = WholeSprite(Thumbnail(*image, 128, prefix));
        Label(entry.sceneObject(), "Name", DisplayName(prefix), 19, Ink, TextAnchor::MiddleCenter, TopCenter, {0, -112},
              {104, 26}, true);
    }

    // A hopping pencil above the card, and the line that says what happened.
    SceneObject& mascot = Place(SceneObject::CreateUI("Mascot", &canvasObject), TopCenter, {0, -104}, {84, 84});
    mascot.SetAsFirstSibling();  // drops from behind the title
    auto& mascotImage = mascot.AddComponent<UI::Image>();
    mascotImage.sprite = UiSprite("ui/pens/Yellow");
    mascotImage.preserveAspect = true;
    mascotImage.raycastTarget = false;
    auto& drop = mascot.AddComponent<Tweens::TweenAnchoredPosition>();
    // These end points fit landscape. The layout gets the same tween below and overwrites them for
    // the current screen.
    drop.from = {0, 80};
    drop.to = {0, -104};
    drop.method = Tweens::UITweener::Method::BounceIn;  // bounces as it lands
    drop.duration = 1.1f;
    controller.bounce = &drop;
    layout.mascot = mascot.rectTransform();
    layout.drop = &drop;

    UI::Image& statusCard = Card(canvasObject, "Status", art, CardWhite, {0.5f, 0}, {0, 20}, {392, 58}, 29);
    Text& status = Fill(Label(statusCard.sceneObject(), "Text", "Tap a drawing to put it on the card", 22, SoftInk,
                              TextAnchor::MiddleCenter, Center, {0, 0}, {372, 50}, true));
    // After stretching, the size delta is relative to the card, so this leaves 10 units free at
    // each side and 4 above and below.
    status.rectTransform()->SetSizeDelta({-20, -8});
    controller.status = &status;

    // The way into painting, big and breathing, under the card once a drawing is picked.
    const std::string paintLabel =
        Localization::HasKey("Drawing.Title") ? Localization::Get("Drawing.Title") : "Paint it!";
    Button& paint = ColourButton(canvasObject, "Paint", paintLabel, Green, art, UiSprite("ui/pens/Red"), {0, 96},
                                 {340, 84}, {0.5f, 0}, 30);
    // The same move as for the sound button: with the pivot in the middle, half the height of 84
    // is added to keep the button in place while it pulses.
    paint.sceneObject().rectTransform()->SetPivot(Center);
    paint.sceneObject().rectTransform()->SetAnchoredPosition({0, 96 + 42});
    auto& pulse = paint.sceneObject().AddComponent<Tweens::TweenScale>();
    pulse.from = {1, 1, 1};
    pulse.to = {1.06f, 1.06f, 1};
    pulse.method = Tweens::UITweener::Method::EaseInOut;
    pulse.style = Tweens::UITweener::Style::PingPong;
    pulse.duration = 0.8f;
    paint.onClick.push_back([ctl] {
        if (ctl) ctl->PaintButtonWasPressed();
    });
    // Hidden until DrawingEntryWasPressed shows it. The controller needs the reference on the next
    // line before an earlier choice is restored below.
    paint.sceneObject().SetActive(false);
    controller.paintButton = &paint;

    // Runs once the camera, scaler, mascot and drop tween are all set, so the first frame already
    // has the right arrangement.
    layout.Apply();
    // Back from painting: the same drawing is on the card again.
    if (!ChosenPaintDemoDrawing().empty()) controller.DrawingEntryWasPressed(ChosenPaintDemoDrawing());
}

// Has to run before the scene is loaded by its name.
void RegisterDemoScene() { SceneManager::RegisterScene(DemoSceneName, BuildDemoScene); }

}  // namespace Tivolanti::Scenes
