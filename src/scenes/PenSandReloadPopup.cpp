// The pen reload popup's template: a card with the video picture and its
// countdown, the review request and the notifications question.
#include "foundation/tweens/TweenAlpha.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/video/VideoPlayer.h"
#include "scenes/PenSandReloadController.h"
#include "scenes/ShellWidgets.h"
#include "shell/ShellText.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Drawings {

namespace {

// The shell's popup look (dimmed screen, white card, fade and pop).
PenSandReloadController& PopupRoot(SceneObject& parent, const std::string& name, Vector2 cardSize,
                                   SceneObject** cardOut) {
    using namespace Scenes::Shell;
    // Builds the frame from back to front: a root over the whole parent, the dimmed layer, then
    // the card that holds the contents.
    SceneObject& root = SceneObject::CreateUI(name, &parent);
    root.rectTransform()->StretchToParent();
    // Starts transparent and deaf to touches, so a new copy neither shows nor blocks the screen
    // beneath before it is opened.
    auto& group = root.AddComponent<Platform::UI::CanvasGroup>();
    group.alpha = 0;
    group.interactable = false;
    group.blocksRaycasts = false;
    auto& fade = root.AddComponent<Tweens::TweenAlpha>();
    fade.from = 0;
    fade.to = 1;
    fade.duration = 0.2f;
    // Disabled so that the fade does not run by itself on creation; the popup gets it through
    // `fadeTweeners` below.
    fade.SetEnabled(false);
    SceneObject& dim = SceneObject::CreateUI("Dim", &root);
    dim.rectTransform()->StretchToParent();
    // On a stretched rectangle the size delta is added to the parent's size: a 1280 x 720 parent
    // gives a layer of 1680 x 1120, so the dimming reaches past the edges.
    dim.rectTransform()->SetSizeDelta({400, 400});
    dim.AddComponent<Platform::UI::Image>().color = Color(0.18f, 0.1f, 0.3f, 0.45f);
    Platform::UI::Image& card = Card(root, "Card", Color::White(), Center, {0, 0}, cardSize, 32);
    auto& popup = root.AddComponent<PenSandReloadController>();
    popup.fadeTweeners = {&fade};
    *cardOut = &card.sceneObject();
    return popup;
}

}  // namespace

// OpenFor calls this on each opening, so a template that is already registered is left as it is.
// The popup root must stay the holder's first child, because that is the child OpenFor copies.
void RegisterPenSandReloadTemplates() {
    using namespace Scenes::Shell;
    using UI::LocalizedOr;
    if (Templates::Exists(PenSandReloadController::TemplateName)) return;
    Templates::Register(PenSandReloadController::TemplateName, [](SceneObject& holder) {
        SceneObject* card = nullptr;
        auto& popup = PopupRoot(holder, "PenSandReloadPopup", {760, 520}, &card);
        // The button callbacks capture this Ref and test it before calling, so a press without a
        // living popup does nothing.
        Ref<PenSandReloadController> ref(&popup);

        // The video picture (16:9) with its own fade; copied under the card when a video plays.
        SceneObject& video = SceneObject::CreateUI("VideoPlayerTemplate", card);
        // Its lower edge lies 92 above the card's (260 + 30 - 198), which leaves the strip for the
        // subtitles and the "go on" line.
        Place(video, Center, {0, 30}, {704, 396});
        auto& picture = video.AddComponent<Platform::UI::RawImage>();
        picture.color = Color(1, 1, 1, 0);
        auto& player = video.AddComponent<VideoPlayer>();
        // Between games the game time may be frozen (the challenge): the promotion plays on.
        player.timeUpdateMode = VideoPlayer::TimeUpdateMode::UnscaledGameTime;
        // Tied to the player so that FinishVideo can reach the sound through it and stop both.
        player.audioSource = &video.AddComponent<AudioSource>();
        auto& fade = video.AddComponent<Tweens::TweenAlpha>();
        fade.from = 0;
        fade.to = 1;
        fade.duration = 0.4f;
        // The fade waits for PlayerStarted, so the picture stays transparent while the clip loads.
        fade.SetEnabled(false);
        // The template itself stays hidden; SetupContainers switches on the copy, which
        // IntroVideoPlayer puts under `videoParent`.
        video.SetActive(false);
        popup.introVideoPlayerTemplate = &video;
        popup.videoParent = card;

        // The countdown while the video loads; once run out, a tap goes on.
        Platform::UI::Image& timer = Card(*card, "Timer", Hex(0xf3eefa), Center, {0, 30}, {180, 180}, 90, false);
        Platform::UI::Image& fill = Card(timer.sceneObject(), "Fill", Turquoise, Center, {0, 0}, {150, 150}, 75, false);
        fill.sprite = CircleSprite();
        fill.type = Platform::UI::Image::Type::Filled;
        fill.fillMethod = Platform::UI::Image::FillMethod::Radial360;
        // Empty at first; ExpireTimer raises it with the time, to one half after 10 of the 20
        // seconds.
        fill.fillAmount = 0;
        popup.timerContainer = &timer.sceneObject();
        popup.timerFillerImage = &fill;
        // The countdown button covers the card; it does something only once
        // "go on" is shown.
        auto& skip = PillButton(*card, "TimerButton", "", Color(1, 1, 1, 0), Center, {0, 0}, {760, 520}, 10, [ref] {
            if (ref) ref->TimerButtonWasPressed();
        });
        (void)skip;
        // A child of the card and not of the timer disc: PlayerStarted hides the disc, and this
        // line must still be able to appear while the clip plays.
        Platform::UI::Text& expired =
            Label(*card, "TimerExpired", LocalizedOr("Promo.Continue", {{"English", "Tap to go on"}, {"Italian", "Tocca per continuare"}}),
                  30, Ink, TextAnchor::MiddleCenter, BottomCenter, {0, 30}, {600, 50}, true);
        // Must start hidden, since TimerExpired reads this active flag: a visible label would let
        // the first tap end the video.
        expired.sceneObject().SetActive(false);
        popup.timerExpiredText = &expired;
        // The clip's subtitles in the strip under the picture.
        Platform::UI::Text& subtitle =
            Label(*card, "Subtitle", "", 26, Purple, TextAnchor::MiddleCenter, BottomCenter, {0, 24}, {700, 52}, true);
        // ShowSubtitle turns it on while a line is due. It shares the strip with the "go on" line,
        // so the two must not show together.
        subtitle.sceneObject().SetActive(false);
        popup.subtitleText = &subtitle;

        // The review request.
        SceneObject& review = SceneObject::CreateUI("Review", card);
        review.rectTransform()->StretchToParent();
        Label(review, "Question",
              LocalizedOr("Promo.ReviewQuestion",
                          {{"English", "Do you like Tivolanti? Ask a grown-up to rate it!"},
                           {"Italian", "Ti piace Tivolanti? Chiedi a un adulto di votarlo!"}}),
              34, Purple, TextAnchor::MiddleCenter, TopCenter, {0, -60}, {680, 180}, true);
        // Centres at -150 and 150 with a width of 260 leave a gap of 40 between the two buttons.
        // This one leaves the request open, while "Not now" ends it.
        PillButton(review, "Rate", LocalizedOr("Promo.ReviewYes", {{"English", "Rate"}, {"Italian", "Vota"}}), Pink,
                   BottomCenter, {-150, 40}, {260, 90}, 32, [ref] {
                       if (ref) ref->ReviewButtonWasPressed();
                   });
        PillButton(review, "NotNow", LocalizedOr("Promo.ReviewNo", {{"English", "Not now"}, {"Italian", "Non ora"}}),
                   Blue, BottomCenter, {150, 40}, {260, 90}, 32, [ref] {
                       if (ref) ref->ReviewDeniedButtonWasPressed();
                   });
        // All contents start hidden; SetupContainers then shows the one that was chosen.
        review.SetActive(false);
        popup.reviewContainer = &review;

        // The notifications question.
        SceneObject& prompt = SceneObject::CreateUI("NotificationsPrompt", card);
        prompt.rectTransform()->StretchToParent();
        // The question has no buttons of its own: after NotificationsPromptSeconds the controller
        // asks for the permission and ends the content.
        Label(prompt, "Question",
              LocalizedOr("Promo.NotificationsQuestion",
                          {{"English", "Shall Tivolanti remind you of new drawings?"},
                           {"Italian", "Vuoi che Tivolanti ti avvisi dei nuovi disegni?"}}),
              34, Purple, TextAnchor::MiddleCenter, Center, {0, 0}, {680, 200}, true);
        prompt.SetActive(false);
        popup.notificationsPromptContainer = &prompt;
    });
}

}  // namespace Tivolanti::Drawings
