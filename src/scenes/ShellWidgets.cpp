/*
 * Builds the shell's interface in code from small helpers that create a UI object, set it up and
 * hand it back. Cards, labels and buttons are put together into popups, and those into the
 * navigation bar and the consent popup. ScreenCanvas gives a canvas its scaler and a ShellLayout,
 * which reruns the registered arrangements when the screen size changes. Callbacks built here hold
 * a Ref to their controller and test it first, so a press after it is gone does nothing. Apart
 * from the breathing one, tweens start disabled and are handed to the controller that owns them.
 */
#include "scenes/ShellWidgets.h"

#include <algorithm>
#include <cmath>

#include "foundation/AppSettings.h"
#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenAnchoredPosition.h"
#include "foundation/tweens/TweenRotation.h"
#include "foundation/tweens/TweenScale.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Text.h"
#include "scenes/ProceduralArt.h"
#include "shell/Consent.h"
#include "shell/LinkMinigameController.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Platform::UI;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes::Shell {
using Tivolanti::UI::LocalizedOr;
namespace {

// The slice border of the rounded sprite, in texture pixels. The shape starts 1 pixel inside the
// texture and its radius is 46 - 2 = 44, so the curve ends at pixel 45 and lies wholly inside the
// border. The 128 - 2 * 46 = 36 pixels between the borders are straight edge and can stretch
// without bending a corner.
constexpr float CornerPixels = 46;

// Shapes are made once per run and kept: every screen uses them.
Ref<Sprite>& RoundedSlot() {
    static Ref<Sprite> s;
    return s;
}
Ref<Sprite>& CircleSlot() {
    static Ref<Sprite> s;
    return s;
}

}  // namespace

Sprite* RoundedSprite() {
    auto& slot = RoundedSlot();
    if (!slot) {
        constexpr int S = 128;
        constexpr float R = CornerPixels - 2;
        const Vector2 c{S / 2.0f, S / 2.0f};
        // The signed distance to a rounded box: negative inside, zero on the edge, positive
        // outside. The box reaches 63 pixels from the centre, and q measures from its inner 19
        // pixel core. At the centre q is (-19, -19), giving 0 - 19 - 44 = -63. At 63 pixels to the
        // right q is (44, -19), giving 44 + 0 - 44 = 0, the edge. At (63, 63) it gives about 62.2
        // - 44 = 18.2, so the corner is cut off.
        auto* t = ShapeTexture("ShellRounded", S, [&](Vector2 p) {
            const Vector2 q = glm::abs(p - c) - Vector2(S / 2.0f - 1 - R);
            return glm::length(glm::max(q, Vector2(0))) + std::min(std::max(q.x, q.y), 0.0f) - R;
        });
        // The static slot goes on handing out this sprite after the screen that first asked for it
        // has gone, so its texture has to stay loaded too.
        AssetRegistry::SetPinned(t, true);
        slot = Sprite::Create(t, Rect(0, 0, S, S), Center);
    }
    return slot.Get();
}

Sprite* CircleSprite() {
    auto& slot = CircleSlot();
    if (!slot) {
        constexpr int S = 128;
        const Vector2 c{S / 2.0f, S / 2.0f};
        // The distance to a circle of radius 63, which leaves a margin of 1 pixel in the 128 pixel
        // texture.
        auto* t = ShapeTexture("ShellCircle", S, [&](Vector2 p) { return glm::length(p - c) - (S / 2.0f - 1); });
        AssetRegistry::SetPinned(t, true);
        slot = Sprite::Create(t, Rect(0, 0, S, S), Center);
    }
    return slot.Get();
}

// Gives null when the texture can't be loaded, and callers here then draw a shape or a plain
// colour instead, so a screen still works without its art. The sprite covers the whole texture.
// Nothing is cached at this level: a second call with the same path creates a second sprite.
Sprite* UiSprite(const std::string& path) {
    auto* texture = Resources::Load<Texture2D>(path);
    return texture ? Sprite::Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())), Center)
                   : nullptr;
}

// Returns the object it was given, so that creating and placing can be one expression around
// CreateUI.
SceneObject& Place(SceneObject& o, Vector2 anchor, Vector2 position, Vector2 size) {
    o.rectTransform()->Place(anchor, position, size);
    return o;
}

Platform::UI::Image& Card(SceneObject& parent, const std::string& name, Color color, Vector2 anchor, Vector2 position,
                          Vector2 size, float corner, bool shadow) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), anchor, position, size);
    auto& image = o.AddComponent<Platform::UI::Image>();
    image.sprite = RoundedSprite();
    image.type = Platform::UI::Image::Type::Sliced;
    image.border = Vector4(CornerPixels);
    // Scales the 46 pixel border so that the corner comes out `corner` units wide. For a corner of
    // 32 the multiplier is 46 / 32 = 1.4375, and 46 / 1.4375 is 32 again. The corner is a divisor
    // here, so it must be greater than zero.
    image.pixelsPerUnitMultiplier = CornerPixels / corner;
    image.color = color;
    if (shadow) {
        auto& s = o.AddComponent<Shadow>();
        s.effectColor = Color(0.16f, 0.12f, 0.3f, 0.16f);
        s.effectDistance = {0, -6};
    }
    return image;
}

Platform::UI::Text& Label(SceneObject& parent, const std::string& name, const std::string& text, int size, Color color,
                          TextAnchor alignment, Vector2 anchor, Vector2 position, Vector2 box, bool bold) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), anchor, position, box);
    auto& t = o.AddComponent<Platform::UI::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.alignment = alignment;
    t.fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    // Labels lie on top of buttons and must not catch the touch meant for the face below.
    t.raycastTarget = false;
    t.resizeTextForBestFit = true;
    // Best fit may shrink a text that is too long for its box, for instance in a longer language,
    // but not enlarge it past the size asked for. The floor is half that size and at least 10:
    // size 38 may go down to 19, size 16 only to 10 and not to 8.
    t.resizeTextMinSize = std::max(10, size / 2);
    t.resizeTextMaxSize = size;
    return t;
}

// A square button that shows the icon or, when the icon can't be loaded, a coloured circle with a
// letter. With an icon present, `fallback` and `fallbackLetter` are not used and no letter object
// is created. The letter's size follows the button: 96 * 0.45 gives a font size of 43.
Button& IconButton(SceneObject& parent, const std::string& name, const std::string& icon, Color fallback,
                   const std::string& fallbackLetter, Vector2 anchor, Vector2 position, float size,
                   std::function<void()> onClick) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), anchor, position, {size, size});
    auto& image = o.AddComponent<Platform::UI::Image>();
    if (Sprite* s = UiSprite(icon)) {
        image.sprite = s;
        image.preserveAspect = true;
    } else {
        image.sprite = CircleSprite();
        image.color = fallback;
        Label(o, "Letter", fallbackLetter, int(size * 0.45f), Color::White(), TextAnchor::MiddleCenter, Center, {0, 0},
              {size, size}, true);
    }
    auto& button = o.AddComponent<Button>();
    button.targetGraphic = &image;
    button.onClick.push_back(std::move(onClick));
    return button;
}

Button& PillButton(SceneObject& parent, const std::string& name, const std::string& label, Color color, Vector2 anchor,
                   Vector2 position, Vector2 size, int fontSize, std::function<void()> onClick,
                   Platform::UI::Text** labelOut) {
    // The corner is half the height, which gives true round ends, but stops at 30. A 56 unit high
    // button gets 28, one of 84 gets 30 instead of 42 and so keeps a short straight side.
    Platform::UI::Image& face = Card(parent, name, color, anchor, position, size, std::min(size.y / 2, 30.0f));
    auto& button = face.sceneObject().AddComponent<Button>();
    button.targetGraphic = &face;
    button.onClick.push_back(std::move(onClick));
    Platform::UI::Text& t = Label(face.sceneObject(), "Label", label, fontSize, Color::White(),
                                  TextAnchor::MiddleCenter, Center, {0, 0}, {size.x - 20, size.y - 8}, true);
    auto& s = t.sceneObject().AddComponent<Shadow>();
    s.effectColor = Color(0, 0, 0, 0.2f);
    s.effectDistance = {0, -2};
    // The button is what the function returns, so callers that need to change the label later
    // receive it through this pointer. Those with a fixed label may pass null.
    if (labelOut) *labelOut = &t;
    return button;
}

namespace {

// Lets a breathing tween finish its breath and rest while nobody plays, and
// wakes it with the next input.
class BreatheUntilIdle : public Component {
public:
    Ref<Tweens::UITweener> tween;

protected:
    void Update() override {
        // The tween is looked up again on each frame, because it can be destroyed before this
        // component is.
        Tweens::UITweener* t = tween.Get();
        if (!t) return;
        const bool idle = InputSystem::LeftAlone();
        // Only the style is changed, not the position, so the scale doesn't jump when play stops
        // in the middle of a breath. The style also serves as the memory of the state: PingPong
        // means breathing, PingPongOnce means coming to rest or at rest. A tween in another style
        // is left alone.
        if (idle && t->style == Tweens::UITweener::Style::PingPong) {
            t->style = Tweens::UITweener::Style::PingPongOnce;  // ends back at its start, then disables itself
        } else if (!idle && t->style == Tweens::UITweener::Style::PingPongOnce) {
            t->style = Tweens::UITweener::Style::PingPong;
            // When input comes before the last breath has ended, the tween is still running and
            // changing its style back is enough. It needs a new start only after it has come to
            // rest and disabled itself.
            if (!t->Enabled()) t->PlayForward();
        }
    }
};

}  // namespace

// Grows the object from its normal size by `amount` and back: 0.05 means a scale between 1 and
// 1.05. The tween owns the object's scale from then on, so another scale tween on the same object
// would work against it. Put the breathing on a child or a parent in that case.
void Breathe(SceneObject& o, float amount, float seconds) {
    auto& t = o.AddComponent<Tweens::TweenScale>();
    t.from = {1, 1, 1};
    t.to = {1 + amount, 1 + amount, 1};
    t.method = Tweens::UITweener::Method::EaseInOut;
    t.style = Tweens::UITweener::Style::PingPong;
    t.duration = seconds;
    o.AddComponent<BreatheUntilIdle>().tween = &t;
}

void ShellLayout::Add(Arrangement arrangement) {
    arrangements_.push_back(std::move(arrangement));
    // A width of zero or more means Apply has already run, so an arrangement that comes later is
    // brought up to date at once and not at the next size change. This runs the earlier
    // arrangements again as well. An arrangement must therefore set absolute values and not add to
    // what it finds.
    if (laidOut_.x >= 0) Apply();
}

// Chooses the reference for the orientation, then works out how many canvas units the screen holds
// and passes both to the arrangements in the order they were added. The reference has to be set
// before ScaleFor, as the scale is derived from it. At a scale of 2, a screen of 2048 x 1536
// pixels becomes 1024 x 768 units. A square screen counts as landscape. Without a scaler no
// arrangement runs.
void ShellLayout::Apply() {
    const Vector2Int screen = Renderer::ScreenSize();
    laidOut_ = screen;
    portrait_ = screen.y > screen.x;
    CanvasScaler* s = scaler.Get();
    if (!s) return;
    s->referenceResolution = portrait_ ? PortraitReference : LandscapeReference;
    // A screen side can be zero, and at least one pixel keeps the scale and the unit size from
    // being worked out from nothing. laidOut_ keeps the size as reported, because Update compares
    // it with the next reported size.
    const Vector2 pixels{float(std::max(screen.x, 1)), float(std::max(screen.y, 1))};
    const float scale = s->ScaleFor(pixels);
    const Vector2 units = scale > 0 ? pixels / scale : s->referenceResolution;
    for (auto& arrange : arrangements_) arrange(portrait_, units);
}

void ShellLayout::Update() {
    if (Renderer::ScreenSize() != laidOut_) Apply();
}

// A canvas from ScreenCanvas already carries its layout, and using that one keeps the arrangements
// in one list with one order. A layout added here has no scaler yet, and its arrangements wait
// until it is given one.
ShellLayout& LayoutOf(SceneObject& canvas) {
    if (auto* layout = canvas.GetComponent<ShellLayout>()) return *layout;
    return canvas.AddComponent<ShellLayout>();
}

void Replace(SceneObject& o, Vector2 anchor, Vector2 position, Vector2 size) {
    o.rectTransform()->Place(anchor, position, size);
}

SceneObject& ScreenCanvas(const std::string& name, int sortingOrder) {
    SceneObject& canvasObject = SceneObject::CreateUI(name);
    auto& canvas = canvasObject.AddComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    auto& scaler = canvasObject.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = LandscapeReference;
    // Expand: the whole design shows on any shape, never cut in one direction.
    scaler.screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    // First on the canvas, so the frame that sees a new size sees it laid out.
    auto& layout = canvasObject.AddComponent<ShellLayout>();
    // The scaler must be known before Apply, which does nothing more than note the size and
    // orientation without it. Applying now also means that arrangements added while the screen is
    // being built run as soon as they are added, so the first frame is already laid out.
    layout.scaler = &scaler;
    layout.Apply();
    // One event system serves all canvases. The first canvas creates it and later ones find it,
    // since two of them would both handle the same input.
    if (!SceneObject::FindObjectOfType<EventSystem>()) SceneObject::Create("EventSystem").AddComponent<EventSystem>();
    return canvasObject;
}

void Background(SceneObject& canvas, const std::string& texture) {
    SceneObject& o = Place(SceneObject::CreateUI("Background", &canvas), Center, {0, 0}, {1480, 1040});
    auto& image = o.AddComponent<Platform::UI::Image>();
    image.raycastTarget = false;
    if (Sprite* s = UiSprite(texture))
        image.sprite = s;
    else
        image.color = Hex(0xfbd3e0);
    // Covers the canvas whatever its shape, keeping the picture's proportions.
    Ref<SceneObject> ref(&o);
    // The layout can outlive the background, so the arrangement checks its Ref before it touches
    // the object.
    LayoutOf(canvas).Add([ref](bool, Vector2 units) {
        if (!ref) return;
        // The added 40 units let the picture reach 20 units past each edge. At 1600 x 768 units
        // the factors are 1640 / 1480 = 1.11 and 808 / 1040 = 0.78. The larger one wins and the
        // picture grows to 1640 x 1152. At 1024 x 768 both are below 1, and it keeps its 1480 x
        // 1040, which already covers the canvas.
        const float cover = std::max((units.x + 40) / 1480.0f, (units.y + 40) / 1040.0f);
        ref->rectTransform()->SetSizeDelta(Vector2{1480, 1040} * std::max(cover, 1.0f));
    });
}

SceneObject& AnimatedContent(SceneObject& canvas, UI::CanvasRoot& root) {
    SceneObject& content = SceneObject::CreateUI("Content", &canvas);
    content.rectTransform()->StretchToParent();
    auto& group = content.AddComponent<CanvasGroup>();
    // The content starts invisible and both tweens start disabled, so nothing shows until the
    // tweens in the root's presentationTweeners are played. Whatever should appear together with
    // the screen belongs under this object; what must stay out of the fade and the growth belongs
    // directly on the canvas.
    group.alpha = 0;
    auto& fade = content.AddComponent<Tweens::TweenAlpha>();
    fade.from = 0;
    fade.to = 1;
    fade.duration = 0.35f;
    fade.SetEnabled(false);
    auto& grow = content.AddComponent<Tweens::TweenScale>();
    grow.from = {0.94f, 0.94f, 1};
    grow.to = {1, 1, 1};
    grow.duration = 0.35f;
    grow.method = Tweens::UITweener::Method::EaseOut;
    grow.SetEnabled(false);
    root.presentationTweeners.push_back(&fade);
    root.presentationTweeners.push_back(&grow);
    return content;
}

// ---- popups -------------------------------------------------------------------

template <class PopupType>
PopupType& Popup(SceneObject& parent, const std::string& name, Vector2 cardSize, SceneObject** cardOut) {
    // The shared frame of a popup: a root over the whole parent, a dimmed backdrop, a card, and
    // the controller of the wanted type on the root. PopupType needs a `fadeTweeners` member that
    // takes these two tweens. The caller fills the card, which it gets through `cardOut`.
    SceneObject& root = SceneObject::CreateUI(name, &parent);
    root.rectTransform()->StretchToParent();
    auto& group = root.AddComponent<CanvasGroup>();
    group.alpha = 0;
    // A closed popup still covers its whole parent. Being transparent is not enough: it must also
    // let touches through, or the screen below couldn't be used.
    group.interactable = false;
    group.blocksRaycasts = false;
    auto& fade = root.AddComponent<Tweens::TweenAlpha>();
    fade.from = 0;
    fade.to = 1;
    fade.duration = 0.2f;
    fade.SetEnabled(false);
    // Created before the card, so it is drawn behind it. It stays a touch target, which keeps taps
    // beside the card from reaching the screen below while the popup is open.
    SceneObject& dim = SceneObject::CreateUI("Dim", &root);
    dim.rectTransform()->StretchToParent();
    dim.rectTransform()->SetSizeDelta({400, 400});  // past the edges at any aspect
    dim.AddComponent<Platform::UI::Image>().color = Color(0.18f, 0.1f, 0.3f, 0.45f);
    Platform::UI::Image& card = Card(root, "Card", Color::White(), Center, {0, 0}, cardSize, 32);
    auto& pop = card.sceneObject().AddComponent<Tweens::TweenScale>();
    pop.from = {0.85f, 0.85f, 1};
    pop.to = {1, 1, 1};
    pop.duration = 0.2f;
    pop.method = Tweens::UITweener::Method::EaseOut;
    pop.SetEnabled(false);
    auto& popup = root.AddComponent<PopupType>();
    popup.fadeTweeners = {&fade, &pop};
    if (cardOut) *cardOut = &card.sceneObject();
    return popup;
}

// The template's body is in this source file, so other source files can link only to the types
// instantiated here. A new popup type used from elsewhere needs its own line, or the program won't
// link.
template UI::InfoPopupController& Popup<UI::InfoPopupController>(SceneObject&, const std::string&, Vector2,
                                                                 SceneObject**);
template UI::AlertPopupController& Popup<UI::AlertPopupController>(SceneObject&, const std::string&, Vector2,
                                                                   SceneObject**);
template UI::AudioPopupController& Popup<UI::AudioPopupController>(SceneObject&, const std::string&, Vector2,
                                                                   SceneObject**);
template UI::LinkMinigameController& Popup<UI::LinkMinigameController>(SceneObject&, const std::string&, Vector2,
                                                                       SceneObject**);
template Mervanta::Utilities::Privacy::AnalyticsConsentPopupController&
Popup<Mervanta::Utilities::Privacy::AnalyticsConsentPopupController>(SceneObject&, const std::string&, Vector2,
                                                                     SceneObject**);

void RegisterShellTemplates() {
    // Checking first makes the function harmless to call again, which happens with each navigation
    // bar that is built. The builder puts the popup into the holder as its first child, and
    // NavigationBar relies on that when it reads Child(0).
    if (!Templates::Exists(AlertPopupTemplate))
        Templates::Register(AlertPopupTemplate, [](SceneObject& holder) {
            SceneObject* card = nullptr;
            auto& alert = Popup<UI::AlertPopupController>(holder, "AlertPopup", {620, 360}, &card);
            Ref<UI::AlertPopupController> ref(&alert);
            alert.titleText =
                &Label(*card, "Title", "", 38, Purple, TextAnchor::MiddleCenter, TopCenter, {0, -26}, {560, 56}, true);
            alert.descriptionText =
                &Label(*card, "Description", "", 28, Ink, TextAnchor::MiddleCenter, TopCenter, {0, -96}, {540, 130});
            Platform::UI::Text* confirm = nullptr;
            Platform::UI::Text* deny = nullptr;
            PillButton(
                *card, "Confirm", LocalizedOr("Alert.Yes", "Yes"), Pink, BottomCenter, {-140, 34}, {240, 84}, 32,
                [ref] {
                    if (ref) ref->ConfirmButtonWasPressed();
                },
                &confirm);
            PillButton(
                *card, "Deny", LocalizedOr("Alert.No", "No"), Green, BottomCenter, {140, 34}, {240, 84}, 32,
                [ref] {
                    if (ref) ref->DenyButtonWasPressed();
                },
                &deny);
            // The two label pointers were filled in by PillButton above. With them the controller
            // can put other words on the buttons than the yes and no they start with.
            alert.confirmButtonText = confirm;
            alert.denyButtonText = deny;
        });
    if (!Templates::Exists(InfoPopupTemplate))
        Templates::Register(InfoPopupTemplate, [](SceneObject& holder) {
            SceneObject* card = nullptr;
            auto& info = Popup<UI::InfoPopupController>(holder, "InfoPopup", {600, 300}, &card);
            Ref<UI::InfoPopupController> ref(&info);
            info.descriptionText =
                &Label(*card, "Description", "", 30, Ink, TextAnchor::MiddleCenter, TopCenter, {0, -36}, {540, 140});
            // A single button is enough, as this popup only informs. Closing it reports no answer.
            PillButton(*card, "Ok", LocalizedOr("Alert.Ok", "OK"), Green, BottomCenter, {0, 34}, {220, 80}, 32, [ref] {
                if (ref) ref->Close();
            });
        });
}

// ---- the gate ----------------------------------------------------------------------

namespace {

UI::LinkMinigameController& Gate(SceneObject& parent) {
    SceneObject* card = nullptr;
    auto& gate = Popup<UI::LinkMinigameController>(parent, "LinkMinigame", {700, 500}, &card);
    Ref<UI::LinkMinigameController> ref(&gate);
    Label(*card, "Title", LocalizedOr("Gate.Title", "For grown-ups"), 38, Purple, TextAnchor::MiddleCenter, TopCenter,
          {0, -24}, {560, 52}, true);
    Label(*card, "Intro", LocalizedOr("Gate.Intro", "Please ask a grown-up to answer."), 24, SoftInk,
          TextAnchor::MiddleCenter, TopCenter, {0, -76}, {600, 36});
    gate.questionText =
        &Label(*card, "Question", "", 34, Ink, TextAnchor::MiddleCenter, TopCenter, {0, -122}, {620, 84}, true);
    // Lies in exactly the same box as the question, so the two are alternatives and would overlap
    // if both were shown. It starts inactive, with the question as the normal body.
    Platform::UI::Text& warning = Label(*card, "CameraWarning", LocalizedOr("Gate.CameraWarning", ""), 22, Ink,
                                        TextAnchor::MiddleCenter, TopCenter, {0, -122}, {620, 84});
    warning.sceneObject().SetActive(false);
    gate.cameraWarningAlternativeBody = &warning.sceneObject();
    SceneObject& answers = Place(SceneObject::CreateUI("Answers", card), TopCenter, {0, -220}, {620, 200});
    auto& grid = answers.AddComponent<GridLayoutGroup>();
    // Two columns take 2 * 290 + 24 = 604 of the 620 units, two rows take 2 * 84 + 22 = 190 of the
    // 200. The grid sets the place of the buttons, which is why they are created at {0, 0} below.
    grid.cellSize = {290, 84};
    grid.spacing = {24, 22};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 2;
    grid.childAlignment = TextAnchor::UpperCenter;
    const Color colours[] = {Blue, Orange, Turquoise, Purple};
    for (int i = 0; i < 4; ++i) {
        Platform::UI::Text* label = nullptr;
        // The first button is wired to the right answer and the other three to a wrong one. The
        // wiring stays with the button, so the text at index 0 of answerTexts has to be the right
        // answer. To change the order on screen, move the buttons and not their texts.
        std::function<void()> press = i == 0 ? std::function<void()>([ref] {
            if (ref) ref->CorrectAnswerButtonWasPressed();
        })
                                             : std::function<void()>([ref] {
                                                   if (ref) ref->WrongAnswerButtonWasPressed();
                                               });
        PillButton(answers, "Answer" + std::to_string(i + 1), "", colours[i], TopLeft, {0, 0}, {290, 84}, 34, press,
                   &label);
        gate.answerTexts.push_back(label);
    }
    IconButton(*card, "Close", "ui/buttons/close", Pink, "x", TopRight, {14, 14}, 72, [ref] {
        if (ref) ref->Close();
    });
    gate.questions = UI::LinkMinigameController::QuestionsFromTable();
    return gate;
}

UI::AudioPopupController& AudioPopup(SceneObject& parent) {
    SceneObject* card = nullptr;
    auto& popup = Popup<UI::AudioPopupController>(parent, "AudioPopup", {760, 330}, &card);
    Ref<UI::AudioPopupController> ref(&popup);
    Label(*card, "Title", LocalizedOr("Audio.Title", "Music"), 38, Purple, TextAnchor::MiddleCenter, TopCenter,
          {0, -24}, {560, 52}, true);
    using Mode = Audio::MusicController::PlayMode;
    // One row for each button: its picture, its text key with a fallback, and what it selects. The
    // track counts only for Explicit; the Random and None handlers don't use it.
    struct Choice {
        const char* icon;
        const char* key;
        const char* fallback;
        Mode mode;
        int track;
    } choices[] = {
        {"ui/buttons/music_track1", "Audio.Track1", "Track 1", Mode::Explicit, 0},
        {"ui/buttons/music_track2", "Audio.Track2", "Track 2", Mode::Explicit, 1},
        {"ui/buttons/music_track3", "Audio.Track3", "Track 3", Mode::Explicit, 2},
        {"ui/buttons/music_random", "Audio.Random", "Mix", Mode::Random, 0},
        {"ui/buttons/music_off", "Audio.Off", "Silence", Mode::None, 0},
    };
    for (int i = 0; i < 5; ++i) {
        const Choice& c = choices[i];
        // Five columns, 140 units apart and centred on the card: -280, -140, 0, 140 and 280. The
        // outer buttons end at 280 + 55 = 335, inside the card's half width of 380, and the 136
        // unit wide labels just fit the step. A sixth choice would need a new step and start.
        const float x = -280.0f + 140.0f * float(i);
        std::function<void()> press;
        // The track number is copied into the callback. `choices` is a local array and is gone by
        // the time the button is pressed, so a reference to the row must not be captured.
        if (c.mode == Mode::Explicit)
            press = [ref, t = c.track] {
                if (ref) ref->MusicButtonWasPressed(t);
            };
        else if (c.mode == Mode::Random)
            press = [ref] {
                if (ref) ref->MusicRandomButtonWasPressed();
            };
        else
            press = [ref] {
                if (ref) ref->MusicOffButtonWasPressed();
            };
        Button& b = IconButton(*card, c.key, c.icon, Blue, std::to_string(i + 1), Center, {x, 10}, 110, press);
        Label(*card, std::string(c.key) + " Label", LocalizedOr(c.key, c.fallback), 20, Ink, TextAnchor::MiddleCenter,
              Center, {x, -72}, {136, 40}, true);
        SceneObject& mark = Place(SceneObject::CreateUI("Chosen", &b.sceneObject()), TopRight, {10, 10}, {44, 44});
        auto& markImage = mark.AddComponent<Platform::UI::Image>();
        if (Sprite* s = UiSprite("ui/buttons/confirm"))
            markImage.sprite = s;
        else
            markImage.sprite = CircleSprite(), markImage.color = Green;
        // The mark covers a corner of its button and must not take the touches there.
        markImage.raycastTarget = false;
        mark.SetActive(false);
        // Gets the same mode and track as the press handler above. The two have to agree, or the
        // mark would appear on a different button from the one that was pressed.
        auto& audioButton = b.sceneObject().AddComponent<Audio::AudioButton>();
        audioButton.targetPlayMode = c.mode;
        audioButton.targetTrackIndex = c.track;
        audioButton.enabledSceneObject = &mark;
        popup.buttons.push_back(&audioButton);
    }
    IconButton(*card, "Close", "ui/buttons/close", Pink, "x", TopRight, {14, 14}, 72, [ref] {
        if (ref) ref->Close();
    });
    return popup;
}

}  // namespace

namespace {

// While albums load: a veil over the update button that shrinks as they
// arrive (1 - progress) and a dot circling it.
void UpdateProgressMarks(Button& button, UI::NavigationBarRoot& root) {
    // The veil has the same 84 units as the update button it covers, so both sizes have to change
    // together. It takes no touches, and it stays inactive until an update is under way.
    SceneObject& veil = Place(SceneObject::CreateUI("Progress", &button.sceneObject()), Center, {0, 0}, {84, 84});
    auto& veilImage = veil.AddComponent<Platform::UI::Image>();
    veilImage.sprite = CircleSprite();
    veilImage.color = Hex(0xffffff, 0.65f);
    veilImage.type = Platform::UI::Image::Type::Filled;
    veilImage.fillMethod = Platform::UI::Image::FillMethod::Radial360;
    veilImage.fillOrigin = int(Platform::UI::Image::Origin360::Top);
    veilImage.raycastTarget = false;
    veil.SetActive(false);
    root.updateProgressImage = &veilImage;
    // The spinner itself draws nothing. The dot sits at the top edge of its box, so turning the
    // spinner about its centre carries the dot round the rim of the button.
    SceneObject& spinner = Place(SceneObject::CreateUI("Spinner", &button.sceneObject()), Center, {0, 0}, {84, 84});
    SceneObject& dot = Place(SceneObject::CreateUI("Dot", &spinner), TopCenter, {0, 2}, {18, 18});
    auto& dotImage = dot.AddComponent<Platform::UI::Image>();
    dotImage.sprite = CircleSprite();
    dotImage.color = Purple;
    dotImage.raycastTarget = false;
    spinner.SetActive(false);
    root.updateInProgressAnimation = &spinner.transform();
}

}  // namespace

UI::NavigationBarController& NavigationBar(const NavigationBarOptions& options) {
    // Has to come first, because the alert and info templates are looked up further down.
    RegisterShellTemplates();
    SceneObject& canvas = ScreenCanvas("NavigationBar", 10);
    auto& root = canvas.AddComponent<UI::NavigationBarRoot>();
    auto& bar = canvas.AddComponent<UI::NavigationBarController>();
    bar.root = &root;
    bar.homeButtonShown = options.homeButton;
    bar.backButtonScene = options.backScene;
    bar.titleKey = options.titleKey;
    bar.titleBackgroundColor = options.titleColor;
    bar.helpChapter = options.helpChapter;
    bar.SandboxCode = Application::AppSettings::Current().sandboxCode;
    // The template is the holder; the popup is its first child. Without a template or a child the
    // pointer is null.
    if (SceneObject* t = Templates::Find(AlertPopupTemplate))
        bar.alertPanelTemplate = t->Child(0) ? t->Child(0)->GetComponent<UI::AlertPopupController>() : nullptr;
    if (SceneObject* t = Templates::Find(InfoPopupTemplate))
        bar.infoPanelTemplate = t->Child(0) ? t->Child(0)->GetComponent<UI::InfoPopupController>() : nullptr;
    Ref<UI::NavigationBarRoot> r(&root);

    SceneObject& strip = AnimatedContent(canvas, root);

    // Left: the logo, or back (and home).
    Platform::UI::Image& logo = Card(strip, "Logo", Hex(0xffffff, 0.92f), TopLeft, {20, -18}, {230, 76}, 38);
    Label(logo.sceneObject(), "Text", "Tivolanti", 40, Purple, TextAnchor::MiddleCenter, Center, {0, 2}, {210, 64},
          true);
    root.logoContainer = &logo.sceneObject();
    // This container and BackAndHome start at the same corner, and the logo lies there as well.
    // They are alternatives: shown together, their buttons would lie on top of each other.
    SceneObject& backOnly = Place(SceneObject::CreateUI("Back", &strip), TopLeft, {16, -12}, {100, 100});
    IconButton(backOnly, "BackButton", "ui/buttons/back", Blue, "<", Center, {0, 0}, 96, [r] {
        if (r) r->BackButtonWasPressed();
    });
    root.backButtonContainer = &backOnly;
    SceneObject& backHome = Place(SceneObject::CreateUI("BackAndHome", &strip), TopLeft, {16, -12}, {210, 100});
    IconButton(backHome, "BackButton", "ui/buttons/back", Blue, "<", TopLeft, {0, 0}, 96, [r] {
        if (r) r->BackButtonWasPressed();
    });
    IconButton(backHome, "HomeButton", "ui/buttons/home", Orange, "H", TopLeft, {108, 0}, 96, [r] {
        if (r) r->HomeButtonWasPressed();
    });
    root.backAndHomeButtonContainer = &backHome;

    // Middle: the title plate.
    Platform::UI::Image& plate = Card(strip, "Title", options.titleColor, TopCenter, {0, -18}, {520, 76}, 38);
    root.titleContainer = &plate.sceneObject();
    root.titleBackground = &plate;
    root.titleText =
        &Label(plate.sceneObject(), "Text", "", 40, Purple, TextAnchor::MiddleCenter, Center, {0, 2}, {490, 64}, true);
    // Upright there is no room between the corners: the plate goes under them.
    Ref<SceneObject> plateRef(&plate.sceneObject());
    // The corner buttons reach 12 + 100 = 112 units down. In portrait the plate starts at 124 and
    // so clears them by 12; in landscape it sits between them at 18.
    LayoutOf(canvas).Add([plateRef](bool portrait, Vector2) {
        if (plateRef) Replace(*plateRef, TopCenter, portrait ? Vector2{0, -124} : Vector2{0, -18}, {520, 76});
    });

    // Right: the menu and its foldout.
    SceneObject& menu = Place(SceneObject::CreateUI("Menu", &strip), TopRight, {-16, -12}, {100, 100});
    // Spreads the buttons over a quarter turn, starting at 180 degrees and 118 units from the menu
    // button. With buttons 84 units wide, more items on the same arc would soon touch and need a
    // greater length.
    auto& foldout = menu.AddComponent<UI::FoldoutController>();
    foldout.startAngle = 180;
    foldout.angle = 90;
    foldout.unfoldedLength = 118;
    struct Item {
        const char* name;
        const char* icon;
        const char* letter;
        Color colour;
        std::function<void()> press;
    };
    std::vector<Item> items = {
        {"Music", "ui/buttons/music", "♪", Pink,
         [r] {
             if (r) r->AudioButtonWasPressed();
         }},
        {"Help", "ui/buttons/help", "?", Blue,
         [r] {
             if (r) r->InfoButtonWasPressed();
         }},
    };
    // Without a content address there is nothing to update: no button for it.
    if (!Application::AppSettings::Current().contentUrl.empty() ||
        !Application::AppSettings::Current().contentSandboxUrl.empty())
        items.push_back({"Update", "ui/buttons/update", "+", Green, [r] {
                             if (r) r->UpdateButtonWasPressed();
                         }});
    // Relies on Help being the second entry. Update is added behind it, so the index is right with
    // or without that button, but an entry put in before Help would be removed in its place.
    if (Application::AppSettings::Current().helpUrl.empty()) items.erase(items.begin() + 1);
    for (auto& item : items) {
        Button& b = IconButton(menu, item.name, item.icon, item.colour, item.letter, Center, {0, 0}, 84, item.press);
        b.sceneObject().rectTransform()->SetPivot(Center);
        auto& slide = b.sceneObject().AddComponent<Tweens::TweenAnchoredPosition>();
        slide.from = {0, 0};
        slide.duration = 0.25f;
        slide.method = Tweens::UITweener::Method::EaseOut;
        slide.SetEnabled(false);
        auto& show = b.sceneObject().AddComponent<Tweens::TweenScale>();
        show.from = {0, 0, 1};
        show.to = {1, 1, 1};
        show.duration = 0.25f;
        show.SetEnabled(false);
        // The disabled tween doesn't apply its start value, so the folded scale is set by hand.
        // Otherwise the buttons would be visible at full size before the menu is first opened.
        b.sceneObject().transform().SetLocalScale({0, 0, 1});
        foldout.controlledTweeners.push_back(&slide);
        foldout.otherTweeners.push_back(&show);
        root.deactivableButtons.push_back(&b);
        // Here the names are more than labels: renaming Help or Update in the list above would
        // leave the root without that button. When the entry was left out, the root's pointer
        // simply isn't set.
        if (std::string(item.name) == "Help") root.helpButton = &b.sceneObject();
        if (std::string(item.name) == "Update") {
            root.updateButton = &b;
            UpdateProgressMarks(b, root);
        }
    }
    // Created after the items, so it is drawn over them while they are folded together at the same
    // centre.
    Button& menuButton = IconButton(menu, "MenuButton", "ui/buttons/menu", Purple, "≡", Center, {0, 0}, 96, [r] {
        if (r) r->MenuButtonWasPressed();
    });
    root.menuFoldout = &foldout;
    root.deactivableButtons.push_back(&menuButton);

    // The sandbox marks and the hidden code field.
    SceneObject& icon = Place(SceneObject::CreateUI("Sandbox", &strip), TopRight, {-124, -22}, {40, 40});
    auto& iconImage = icon.AddComponent<Platform::UI::Image>();
    iconImage.sprite = CircleSprite();
    iconImage.color = Orange;
    iconImage.raycastTarget = false;
    icon.SetActive(false);
    root.sandboxIconImage = &iconImage;
    Platform::UI::Text& info =
        Label(strip, "SandboxInfo", "", 16, Ink, TextAnchor::UpperRight, TopRight, {-20, -118}, {420, 44});
    info.sceneObject().SetActive(false);
    root.sandboxLanguageText = &info;
    // The card is both the look of the field and its touch area. It starts inactive and so takes
    // no touches in the corner until it is shown.
    Platform::UI::Image& fieldFace = Card(strip, "SandboxCode", Color::White(), TopRight, {-130, -118}, {240, 56}, 20);
    auto& field = fieldFace.sceneObject().AddComponent<InputField>();
    field.targetGraphic = &fieldFace;
    field.characterLimit = 7;
    field.textComponent =
        &Label(fieldFace.sceneObject(), "Text", "", 28, Ink, TextAnchor::MiddleCenter, Center, {0, 0}, {220, 48});
    field.onEndEdit.push_back([r](const std::string&) {
        if (r) r->SandboxCodeWasEdited();
    });
    fieldFace.sceneObject().SetActive(false);
    root.sandboxCodeInputField = &field;
    // Upright, under the stacked title plate.
    Ref<SceneObject> infoRef(&info.sceneObject()), fieldRef(&fieldFace.sceneObject());
    LayoutOf(canvas).Add([infoRef, fieldRef](bool portrait, Vector2) {
        // In portrait the title plate ends at 124 + 76 = 200, so -212 leaves 12 units below it. In
        // landscape only the corner buttons have to be cleared, which end at 112. The horizontal
        // places don't change.
        const float y = portrait ? -212 : -118;
        if (infoRef) infoRef->rectTransform()->SetAnchoredPosition({-20, y});
        if (fieldRef) fieldRef->rectTransform()->SetAnchoredPosition({-130, y});
    });

    // Popups above everything of the bar.
    SceneObject& popups = SceneObject::CreateUI("Popups", &canvas);
    popups.rectTransform()->StretchToParent();
    root.popupContainerTransform = &popups;
    root.audioPopupController = &AudioPopup(popups);
    root.linkMinigameController = &Gate(popups);
    return bar;
}

// ---- consent ------------------------------------------------------------------------

void ConsentPopup(SceneObject& parent, UI::NavigationBarController* bar) {
    using namespace Mervanta::Utilities::Privacy;
    SceneObject* card = nullptr;
    auto& popup = Popup<AnalyticsConsentPopupController>(parent, "ConsentPopup", {760, 470}, &card);
    popup.sceneObject().SetAsFirstSibling();  // the gate and alerts open above it
    // Two controllers share the work. The one on the card takes the button presses; its
    // consentUpdated callbacks pass the answer to the listener on the popup's root, which knows
    // the popup. The callback must be added before a button can be pressed, or the answer would
    // not reach the listener.
    auto& panel = card->AddComponent<ConsentCanvasController>();
    panel.navigationBar = bar;
    panel.panel = nullptr;
    auto& listener = popup.sceneObject().AddComponent<AnalyticsConsentController>();
    listener.popup = &popup;
    Ref<AnalyticsConsentController> l(&listener);
    panel.consentUpdated.push_back([l](bool consent) {
        if (l) l->PrivacyConsentUpdated(consent);
    });
    Ref<ConsentCanvasController> p(&panel);
    Label(*card, "Title", LocalizedOr("Consent.Title", "Your privacy"), 40, Purple, TextAnchor::MiddleCenter, TopCenter,
          {0, -26}, {640, 56}, true);
    Label(*card, "Text", LocalizedOr("Consent.Text", ""), 26, Ink, TextAnchor::MiddleCenter, TopCenter, {0, -92},
          {680, 190});
    // The two buttons are 270 wide with their centres 300 apart, which leaves 30 units between
    // them. They sit 90 units up to make room for the policy link, which ends at 22 + 44 = 66.
    PillButton(*card, "Accept", LocalizedOr("Consent.Accept", "I agree"), Green, BottomCenter, {-150, 90}, {270, 84},
               30, [p] {
                   if (p) p->AcceptButtonWasPressed();
               });
    PillButton(*card, "Decline", LocalizedOr("Consent.Decline", "No, thanks"), SoftInk, BottomCenter, {150, 90},
               {270, 84}, 30, [p] {
                   if (p) p->DoNotAcceptButtonWasPressed();
               });
    // Without an address there is nothing to open, so the link isn't created at all.
    if (!Application::AppSettings::Current().privacyPolicyUrl.empty()) {
        SceneObject& link = Place(SceneObject::CreateUI("Policy", card), BottomCenter, {0, 22}, {420, 44});
        auto& hit = link.AddComponent<Platform::UI::Image>();
        // Invisible but needed: the label takes no touches, so this clear image is the area that
        // can be pressed.
        hit.color = Color::Clear();
        auto& b = link.AddComponent<Button>();
        b.targetGraphic = &hit;
        b.onClick.push_back([p] {
            if (p) p->ViewPrivacyPolicy();
        });
        Label(link, "Text", LocalizedOr("Consent.Policy", "Read the privacy policy"), 22, Blue,
              TextAnchor::MiddleCenter, Center, {0, 0}, {420, 44}, true);
    }
}

}  // namespace Tivolanti::Scenes::Shell
