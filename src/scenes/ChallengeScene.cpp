/*
 * Builds the two-player match screen in code and registers it under ChallengeSceneName.
 * BuildChallengeScene makes the canvas, its controller and a stage, then one inactive grain
 * template, and calls BuildSide once for each player with mirrored coordinates. BuildSide creates
 * the colour pages, goal, rail, pen, field and end message of a side and stores pointers to them
 * in its player and pen components. What is added to the stage after the sides (time bar,
 * countdown, start button, backdrop) goes to the controller. Sibling order decides what lies on
 * top, so the order of creation and the SetAsFirstSibling and SetAsLastSibling calls matter.
 */
#include <algorithm>

#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenAnchoredPosition.h"
#include "foundation/tweens/TweenScale.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "play/Challenge.h"
#include "scenes/PenSandReloadController.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {
namespace {

constexpr Vector2 StageSize{1280, 800};
// Shared by the rail, the goal line and its collider, and by the grain's maxY, so changing it
// keeps the four in step.
constexpr float RailHeight = 520;
constexpr float SwatchSize = 78;
// Three swatches at a pitch of 96, which makes 288. Swatch steps its rows by the same 96, so both
// numbers have to change together.
constexpr float PageHeight = 3 * 96;

const Color PageOne[] = {Hex(0xe53935), Hex(0xfdd835), Hex(0x1e88e5)};
const Color PageTwo[] = {Hex(0x43a047), Hex(0xfb8c00), Hex(0x8e24aa)};

// Builds one round colour button in row index of a page. The pitch of 96 puts index 2 at -10 - 192
// = -202. The clickable shell, the glow, the coloured disc and the two tweens are all handed to
// the ChallengeColor component, which is what the player receives on a click.
UI::ChallengeColor& Swatch(SceneObject& page, int index, Color colour, Ref<UI::ChallengePlayer> player) {
    SceneObject& o = Place(SceneObject::CreateUI("Colour" + std::to_string(index + 1), &page), TopCenter,
                           {0, -10.0f - 96.0f * float(index)}, {SwatchSize, SwatchSize});
    auto& c = o.AddComponent<UI::ChallengeColor>();
    auto& shell = o.AddComponent<Platform::UI::Image>();
    shell.sprite = CircleSprite();
    shell.color = Color::White();
    // The glow is 96 units wide against the shell's 78, so a ring of 9 units shows around the
    // button once its alpha rises.
    SceneObject& blinkObject =
        Place(SceneObject::CreateUI("Blink", &o), Center, {0, 0}, {SwatchSize + 18, SwatchSize + 18});
    auto& blinkImage = blinkObject.AddComponent<Platform::UI::Image>();
    blinkImage.sprite = CircleSprite();
    // Starts fully transparent, matching the tween's from value, so no glow shows before the tween
    // is run.
    blinkImage.color = Hex(0xff7043, 0);
    blinkImage.raycastTarget = false;
    blinkObject.SetAsFirstSibling();
    auto& blink = blinkObject.AddComponent<Tweens::TweenAlpha>();
    blink.from = 0;
    blink.to = 0.9f;
    blink.duration = 0.35f;
    blink.style = Tweens::UITweener::Style::PingPong;
    // Left disabled, as is the scale tween below: a new swatch neither blinks nor pulses until one
    // of them is switched on.
    blink.SetEnabled(false);
    SceneObject& swatchObject =
        Place(SceneObject::CreateUI("Swatch", &o), Center, {0, 0}, {SwatchSize - 14, SwatchSize - 14});
    auto& swatch = swatchObject.AddComponent<Platform::UI::Image>();
    swatch.sprite = CircleSprite();
    swatch.color = colour;
    // The disc covers most of the shell. Letting pointer hits pass through it leaves the shell,
    // the button's target graphic, to receive them.
    swatch.raycastTarget = false;
    // Sits on the button's root object, so shell, glow and disc grow together to 1.15.
    auto& pulse = o.AddComponent<Tweens::TweenScale>();
    pulse.from = {1, 1, 1};
    pulse.to = {1.15f, 1.15f, 1};
    pulse.duration = 0.35f;
    pulse.style = Tweens::UITweener::Style::PingPong;
    pulse.SetEnabled(false);
    c.color = &swatch;
    c.shell = &shell;
    c.blinkSprite = &blinkImage;
    c.tweenScale = &pulse;
    c.blink = &blink;
    auto& button = o.AddComponent<Platform::UI::Button>();
    button.targetGraphic = &shell;
    // The click handler holds Ref handles and tests both before use, so a click after either
    // object is gone does nothing.
    Ref<UI::ChallengeColor> self(&c);
    button.onClick.push_back([player, self] {
        if (player && self) player->PenColorWasSelected(self.Get());
    });
    return c;
}

struct Side {
    UI::ChallengePlayer* player;
    SceneObject* goal;
};

// One side: the colour pages at the edge, the rail with the pen, the goal behind the pen.
Side BuildSide(SceneObject& content, SceneObject& arena, bool left, SceneObject& grainTemplate) {
    // Offsets multiplied by sign point inward from this side's own edge: the goal at 150 and the
    // rail at 210 mirror each other. Offsets from the centre use -sign instead, so the left
    // player's field lands at -180 and the right player's at +180.
    const float sign = left ? 1.0f : -1.0f;
    const Vector2 edge = left ? Vector2{0, 0.5f} : Vector2{1, 0.5f};
    SceneObject& sideObject = SceneObject::CreateUI(left ? "PlayerOne" : "PlayerTwo", &content);
    sideObject.rectTransform()->StretchToParent();
    auto& player = sideObject.AddComponent<UI::ChallengePlayer>();
    Ref<UI::ChallengePlayer> p(&player);
    auto& audio = sideObject.AddComponent<AudioSource>();
    player.audioSource = &audio;
    player.sandFlowClip = Resources::Load<AudioClip>("audio/sfx/sand_loop.wav");
    player.sandPenSelectionClip = Resources::Load<AudioClip>("audio/sfx/pen_pick.wav");
    player.needReverseFieldFilling = !left;

    // Colour pages: a window on two stacked pages that slides down to the second.
    Platform::UI::Image& tray =
        Card(sideObject, "Colours", CardWhite, edge, {sign * 16, 0}, {104, PageHeight + 20}, 40);
    // With the pivot on the outer edge, the 16-unit offset is the gap between stage edge and tray.
    // A centred pivot would make the 104-unit tray span -36 to 68, partly off the stage.
    tray.sceneObject().rectTransform()->SetPivot(left ? Vector2{0, 0.5f} : Vector2{1, 0.5f});
    // Clips the pages to the tray. The second page begins 288 units down a tray that is 308 high,
    // so it would otherwise hang below the card.
    tray.sceneObject().AddComponent<Platform::UI::RectMask2D>();
    SceneObject& pages =
        Place(SceneObject::CreateUI("Pages", &tray.sceneObject()), TopCenter, {0, 0}, {104, 2 * PageHeight});
    SceneObject& first = Place(SceneObject::CreateUI("First", &pages), TopCenter, {0, 0}, {104, PageHeight});
    SceneObject& second =
        Place(SceneObject::CreateUI("Second", &pages), TopCenter, {0, -PageHeight}, {104, PageHeight});
    // Pushed in row order, so position i in the page's list is the swatch in row i.
    for (int i = 0; i < 3; ++i) player.colorsFirstPage.push_back(&Swatch(first, i, PageOne[i], p));
    for (int i = 0; i < 3; ++i) player.colorsSecondPage.push_back(&Swatch(second, i, PageTwo[i], p));
    auto& slide = pages.AddComponent<Tweens::TweenAnchoredPosition>();
    // Raising the pages by 288 cancels the second page's offset of -288 and brings it to the top
    // of the tray, while the first page leaves through the upper edge.
    slide.from = {0, 0};
    slide.to = {0, PageHeight};
    slide.duration = 0.4f;
    slide.ignoreTimeScale = false;
    slide.method = Tweens::UITweener::Method::EaseInOut;
    slide.SetEnabled(false);
    player.colorsTweenPosition = &slide;

    // The goal line behind the pen: the opponent's grains score here.
    SceneObject& goal = Place(SceneObject::CreateUI("Goal", &arena), edge, {sign * 150, 0}, {10, RailHeight});
    // Centres the 10-unit line on the offset of 150 on both sides. A pivot on the edge would shift
    // the two goals in opposite directions.
    goal.rectTransform()->SetPivot({0.5f, 0.5f});
    auto& goalImage = goal.AddComponent<Platform::UI::Image>();
    goalImage.color = Hex(0xc99a5b, 0.7f);
    goalImage.raycastTarget = false;
    goal.SetTag("Goal");
    // The same size as the visible line, so what counts as the goal is what the players see.
    goal.AddComponent<BoxCollider2D>().size = {10, RailHeight};

    // The rail and the pen on it.
    SceneObject& railObject = Place(SceneObject::CreateUI("Rail", &arena), edge, {sign * 210, 0}, {56, RailHeight});
    auto& railImage = railObject.AddComponent<Platform::UI::Image>();
    railImage.sprite = RoundedSprite();
    railImage.type = Platform::UI::Image::Type::Sliced;
    railImage.border = Vector4(24);
    railImage.color = Hex(0xffffff, 0.55f);
    auto& slider = railObject.AddComponent<Platform::UI::Slider>();
    slider.direction = Platform::UI::Slider::Direction::BottomToTop;
    slider.transition = Platform::UI::Selectable::Transition::None;
    SceneObject& handleArea = SceneObject::CreateUI("HandleArea", &railObject);
    handleArea.rectTransform()->StretchToParent();
    // Once the area is stretched, its size delta is relative to the rail: 520 - 60 = 460 units of
    // travel, ending 30 units short of each end. It has to come after StretchToParent to take
    // effect.
    handleArea.rectTransform()->SetSizeDelta({0, -60});
    SceneObject& handle = Place(SceneObject::CreateUI("Handle", &handleArea), Center, {0, 0}, {10, 10});
    slider.handleRect = handle.rectTransform();
    // Starts the handle halfway up without running any value listeners while the side is still
    // being built.
    slider.SetValueWithoutNotify(0.5f);

    // The pen is a child of the arena, not of the slider's handle. It gets the slider through
    // customSlider further down, so its position here is only a starting value.
    SceneObject& penObject = Place(SceneObject::CreateUI("Pen", &arena), Center, {0, 0}, {150, 64});
    auto& pen = penObject.AddComponent<UI::ChallengePen>();
    auto& body = penObject.AddComponent<Platform::UI::Image>();
    body.sprite = RoundedSprite();
    body.type = Platform::UI::Image::Type::Sliced;
    body.border = Vector4(28);
    body.color = Hex(0xfff3e0);
    SceneObject& band = Place(SceneObject::CreateUI("Colour", &penObject), Center, {-sign * 14, 0}, {90, 34});
    auto& bandImage = band.AddComponent<Platform::UI::Image>();
    bandImage.sprite = RoundedSprite();
    bandImage.type = Platform::UI::Image::Type::Sliced;
    bandImage.border = Vector4(16);
    // Transparent white, so the band on the pen does not show until something gives it a colour.
    bandImage.color = Color(1, 1, 1, 0);
    bandImage.raycastTarget = false;
    // Faces the opponent. The pen reaches 75 units from its middle and the nozzle spans 69 to 95,
    // so its tip sticks out beyond the body. The cap, created after it, covers 50 to 90.
    SceneObject& nozzle = Place(SceneObject::CreateUI("Sand", &penObject), Center, {sign * 82, 0}, {26, 26});
    auto& nozzleImage = nozzle.AddComponent<Platform::UI::Image>();
    nozzleImage.sprite = CircleSprite();
    nozzleImage.raycastTarget = false;
    SceneObject& capObject = Place(SceneObject::CreateUI("Cap", &penObject), Center, {sign * 70, 0}, {40, 56});
    auto& capImage = capObject.AddComponent<Platform::UI::Image>();
    capImage.sprite = RoundedSprite();
    capImage.type = Platform::UI::Image::Type::Sliced;
    capImage.border = Vector4(18);
    capImage.color = Hex(0x6d4c41);
    capImage.raycastTarget = false;
    auto& capMove = capObject.AddComponent<Tweens::TweenAnchoredPosition>();
    // The tween starts exactly where the cap was placed, so it does not jump. The cap lifts 44
    // units while the fade beside it takes it down to a quarter of its opacity in the same 0.2
    // seconds.
    capMove.from = {sign * 70, 0};
    capMove.to = {sign * 70, 44};
    capMove.duration = 0.2f;
    capMove.SetEnabled(false);
    auto& capFade = capObject.AddComponent<Tweens::TweenAlpha>();
    capFade.from = 1;
    capFade.to = 0.25f;
    capFade.duration = 0.2f;
    capFade.SetEnabled(false);
    pen.color = &bandImage;
    pen.cap = &capImage;
    pen.sand = &nozzle;
    pen.capPositionAnimation = &capMove;
    pen.capAlphaAnimation = &capFade;
    pen.customSlider = &slider;
    // Both pens point to the same template component. That is why the flight direction is set on
    // the pen and not on the grain.
    pen.projectile = grainTemplate.GetComponent<UI::ChallengeProjectile>();
    pen.projectileDirection =
        left ? UI::ChallengeProjectile::Direction::Right : UI::ChallengeProjectile::Direction::Left;
    // One container for each side, known to the pen and the player alike. It is stretched over the
    // arena, so its children use the same units as the goals and rails.
    SceneObject& grains = SceneObject::CreateUI("Grains", &arena);
    grains.rectTransform()->StretchToParent();
    pen.projectilesContainer = &grains;
    player.projectilesContainer = &grains;
    player.shootingPen = &pen;

    // This side's field, where the opponent's sand piles up.
    Platform::UI::Image& frame = Card(sideObject, "Field", CardWhite, Center, {-sign * 180, 10}, {316, 316}, 20);
    frame.raycastTarget = false;
    // Moves the field below the colour tray among this side's children, although it was created
    // later.
    frame.sceneObject().SetAsFirstSibling();
    // A plane of 300 in a frame of 316 leaves a white border of 8 units all round.
    SceneObject& plane = Place(SceneObject::CreateUI("Plane", &frame.sceneObject()), Center, {0, 0}, {300, 300});
    auto& planeImage = plane.AddComponent<Platform::UI::RawImage>();
    planeImage.raycastTarget = false;
    player.fieldPlane = &planeImage;

    // The end message over this side.
    SceneObject& message = Place(SceneObject::CreateUI("EndMessage", &content), Center, {-sign * 320, 250}, {520, 100});
    auto& messageText =
        Label(message, "Text", "", 56, Color::White(), TextAnchor::MiddleCenter, Center, {0, 0}, {520, 100}, true);
    // Invisible until the fade runs. The message hangs on the stage and not on the side, so that
    // BuildChallengeScene can lift it above the backdrop.
    messageText.color = Color(1, 1, 1, 0);
    auto& messageFade = messageText.sceneObject().AddComponent<Tweens::TweenAlpha>();
    messageFade.from = 0;
    messageFade.to = 1;
    messageFade.duration = 0.4f;
    messageFade.SetEnabled(false);
    player.endGameMessageLabel = &messageText;
    player.endGameMessageTweeners.push_back(&messageFade);
    return {&player, &goal};
}

// The grain template has to exist before BuildSide reads its projectile component, and the
// backdrop has to be in place before the end messages are moved above it. The navigation bar comes
// before the popups, because its root supplies their container.
void BuildChallengeScene(Scene&) {
    SceneObject& canvas = ScreenCanvas(ChallengeSceneName);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    auto& controller = canvas.AddComponent<UI::ChallengeCanvasController>();
    controller.root = &root;
    // The match is laid out on a wide stage. An upright screen shows the whole
    // stage shrunk to its width rather than squeezing the two sides together
    // (the grains and their goals work in the stage's own units, at any scale).
    SceneObject& content = SceneObject::CreateUI("Stage", &AnimatedContent(canvas, root));
    content.rectTransform()->StretchToParent();
    // The layout callback outlives this function, so it holds a Ref and returns early once the
    // stage is gone.
    Ref<SceneObject> stageRef(&content);
    LayoutOf(canvas).Add([stageRef](bool portrait, Vector2 units) {
        if (!stageRef) return;
        if (portrait) {
            // For example, 800 by 1280 units give min(0.625, 1.6) = 0.625, so the stage covers 800
            // by 500 in the middle of the screen.
            const float scale = std::min(units.x / StageSize.x, units.y / StageSize.y);
            stageRef->rectTransform()->Place(Center, {0, 0}, StageSize);
            stageRef->transform().SetLocalScale({scale, scale, 1});
        } else {
            // Undoes both the fixed size and the shrinking when the screen is turned back to
            // landscape.
            stageRef->rectTransform()->StretchToParent();
            stageRef->transform().SetLocalScale({1, 1, 1});
        }
    });

    // The grain: a trigger square that flies across.
    SceneObject& holder = SceneObject::CreateUI("Templates", &canvas);
    // Under an inactive parent the template itself is neither drawn nor takes part in the match.
    holder.SetActive(false);
    SceneObject& grain = Place(SceneObject::CreateUI("Grain", &holder), Center, {0, 0}, {14, 14});
    grain.SetTag("Projectile");
    auto& grainImage = grain.AddComponent<Platform::UI::Image>();
    grainImage.sprite = CircleSprite();
    grainImage.raycastTarget = false;
    auto& projectile = grain.AddComponent<UI::ChallengeProjectile>();
    projectile.speed = 620;
    // 260 units, half the height of the rail and the goals, which are centred vertically in the
    // arena.
    projectile.maxY = RailHeight / 2;
    auto& trigger = grain.AddComponent<BoxCollider2D>();
    trigger.size = {14, 14};
    trigger.isTrigger = true;

    // Shared by both sides, so pens, grains and goals live in one coordinate space and a grain can
    // cross from one half to the other.
    SceneObject& arena = SceneObject::CreateUI("Arena", &content);
    arena.rectTransform()->StretchToParent();
    Side one = BuildSide(content, arena, true, grain);
    Side two = BuildSide(content, arena, false, grain);
    // Lifts pens and grains above the field cards and colour trays. The time bar, countdown, start
    // button and backdrop are created later and so end up above the arena.
    arena.SetAsLastSibling();
    controller.playerOne = one.player;
    controller.playerTwo = two.player;

    // Remaining time along the top, the countdown and the start button in the middle.
    Platform::UI::Image& bar =
        Card(content, "MatchTime", Hex(0xffffff, 0.6f), TopCenter, {0, -30}, {420, 26}, 13, false);
    SceneObject& fill = SceneObject::CreateUI("Fill", &bar.sceneObject());
    fill.rectTransform()->StretchToParent();
    auto& fillImage = fill.AddComponent<Platform::UI::Image>();
    fillImage.type = Platform::UI::Image::Type::Filled;
    fillImage.fillMethod = Platform::UI::Image::FillMethod::Horizontal;
    fillImage.color = Orange;
    fillImage.raycastTarget = false;
    controller.matchTimeSprite = &fillImage;

    SceneObject& countdown = Place(SceneObject::CreateUI("Countdown", &content), Center, {0, 10}, {160, 160});
    auto& countdownImage = countdown.AddComponent<Platform::UI::Image>();
    countdownImage.sprite = CircleSprite();
    countdownImage.color = Yellow;
    countdownImage.raycastTarget = false;
    // Scaled to nothing until the grow tween runs, whose from value is the same.
    countdown.transform().SetLocalScale({0, 0, 1});
    auto& grow = countdown.AddComponent<Tweens::TweenScale>();
    grow.from = {0, 0, 1};
    grow.to = {1, 1, 1};
    grow.duration = 0.3f;
    grow.method = Tweens::UITweener::Method::EaseOut;
    grow.SetEnabled(false);
    auto& spin = countdown.AddComponent<Tweens::TweenAlpha>();
    spin.from = 0;
    spin.to = 1;
    spin.duration = 0.3f;
    spin.SetEnabled(false);
    controller.timerSprite = &countdownImage;
    controller.timerAnimations = {&grow, &spin};

    Ref<UI::ChallengeCanvasController> ctl(&controller);
    Platform::UI::Button& start = PillButton(content, "Start", UI::LocalizedOr("Challenge.Start", "Start"), Green,
                                             Center, {0, -230}, {380, 90}, 36, [] {});
    // The start button leaves once pressed.
    auto& hide = start.sceneObject().AddComponent<Tweens::TweenScale>();
    hide.from = {1, 1, 1};
    hide.to = {0, 0, 1};
    hide.duration = 0.2f;
    hide.SetEnabled(false);
    Ref<Tweens::TweenScale> h(&hide);
    // Assigning a new list replaces the empty handler passed to PillButton instead of adding to
    // it. The match is started first, then the button shrinks away.
    start.onClick = {[ctl, h] {
        if (ctl) ctl->MatchStartButtonWasPressed();
        if (h) Tweens::UITweener::Play(h.Get(), true, false);
    }};
    controller.matchStartButton = &start;

    SceneObject& backdrop = SceneObject::CreateUI("EndBackdrop", &content);
    backdrop.rectTransform()->StretchToParent();
    // In an upright 800 by 1280 layout the 1280 by 800 stage has a scale of 0.625, so the backdrop
    // measures 5280 by 4800 stage units, or 3300 by 3000 on the canvas.
    backdrop.rectTransform()->SetSizeDelta({4000, 4000});  // beyond a shrunk stage, over the whole screen
    auto& backdropImage = backdrop.AddComponent<Platform::UI::Image>();
    backdropImage.color = Color(0.18f, 0.1f, 0.3f, 0);
    // The backdrop takes no taps, whether faded in or not, so it does not block the buttons
    // beneath it.
    backdropImage.raycastTarget = false;
    auto& backdropFade = backdrop.AddComponent<Tweens::TweenAlpha>();
    backdropFade.from = 0;
    backdropFade.to = 0.45f;
    backdropFade.duration = 0.4f;
    backdropFade.SetEnabled(false);
    controller.endMessageBackgroundTween = &backdropFade;
    // The end messages above the backdrop.
    for (const char* n : {"EndMessage"})
        while (SceneObject* m = content.FindChild(n)) {
            // The renaming ends the loop. Both sides use the same name, and FindChild would return
            // the first message again and again if it kept that name.
            m->SetName("EndMessageShown");
            m->SetAsLastSibling();
        }

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = "Challenge.Title";
    options.helpChapter = "challenge";
    auto& navigation = NavigationBar(options);
    controller.navigationBarController = &navigation;
    // The rematch popup is a copy of the template's first child. If the template, that child or
    // the bar's popup container is missing, no copy is made and playRematchAlert is left as it
    // was.
    if (SceneObject* t = Templates::Find(AlertPopupTemplate))
        if (SceneObject* original = t->Child(0))
            if (auto* barRoot = navigation.Root(); barRoot && barRoot->popupContainerTransform) {
                SceneObject& copy = Instantiate(*original, barRoot->popupContainerTransform.Get());
                copy.SetName("RematchPopup");
                copy.SetActive(true);
                controller.playRematchAlert = copy.GetComponent<UI::AlertPopupController>();
            }
    if (auto* barRoot = navigation.Root())
        controller.promoPopupController = Drawings::BetweenGamesOpener(barRoot->popupContainerTransform.Get());
}

}  // namespace

// Has to run before anything loads the scene by this name.
void RegisterChallengeScene() { SceneManager::RegisterScene(ChallengeSceneName, BuildChallengeScene); }

}  // namespace Tivolanti::Scenes
