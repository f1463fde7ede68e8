/*
 * Runs one pause of the popup: it picks a content by the current promotion entry, lets it play or
 * wait, and reports its end. OpenFor stores the caller's callback and close rule, then Open resets
 * the state and ShowVideoOrReviewRequest starts a video, a review request or a notifications
 * question. Routines end the content if nothing else does. The ends meet in FinishContent, the
 * video's by way of FinishVideo, and `contentFinished_` is the latch that makes late events and
 * second calls do nothing. The video player is a copy of a template, made when first needed and
 * destroyed when the popup closes.
 */
#include "scenes/PenSandReloadController.h"

#include <algorithm>

#include "analytics/AnalyticsController.h"
#include "device/NotificationsController.h"
#include "foundation/AppSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Resources.h"
#include "shell/AppController.h"
#include "shell/Intro.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;
using Tivolanti::Promo::PromoController;
using Tivolanti::Promo::PromoEntry;

namespace Tivolanti::Drawings {

// Reuses a popup sitting directly under `parent`; one deeper in the tree has another parent and is
// passed over. Otherwise it copies the first child of the template's holder, which is the root the
// registered builder makes.
PenSandReloadController* PenSandReloadController::OpenFor(SceneObject& parent, std::function<void()> whenFinished,
                                                          float closeDelay) {
    RegisterPenSandReloadTemplates();
    PenSandReloadController* popup = nullptr;
    for (auto* found : parent.GetComponentsInChildren<PenSandReloadController>(true))
        if (found->sceneObject().Parent() == &parent) popup = found;
    if (!popup) {
        SceneObject* holder = Templates::Find(TemplateName);
        SceneObject* original = holder ? holder->Child(0) : nullptr;
        if (original) {
            SceneObject& copy = Instantiate(*original, &parent);
            copy.SetName(original->Name());
            popup = copy.GetComponent<PenSandReloadController>();
        }
    }
    if (!popup) {
        Log("[Promo] there is no pen reload popup: going on at once");
        if (whenFinished) whenFinished();
        return nullptr;
    }
    // Callback and close rule must be set before Open: with no entry the content is over inside
    // that call, and FinishContent would find nothing to run or close.
    popup->whenFinished_ = std::move(whenFinished);
    popup->closeWhenFinished_ = true;
    popup->closeDelay_ = closeDelay;
    popup->sceneObject().SetActive(true);
    popup->Open();
    return popup;
}

// The opener keeps a Ref because the container may be gone when a game ends; `whenOver` then runs
// straight away. A null container gives an empty function, which the caller has to test before
// calling.
std::function<void(std::function<void()>)> BetweenGamesOpener(SceneObject* container) {
    if (!container) return {};
    Ref<SceneObject> parent(container);
    return [parent](std::function<void()> whenOver) {
        if (!parent) {
            if (whenOver) whenOver();
            return;
        }
        PenSandReloadController::OpenFor(*parent, std::move(whenOver), 0);
    };
}

void PenSandReloadController::Awake() {
    PopupController::Awake();
    DidClose.Add(this, &PenSandReloadController::PopupDidClose);
}

// The popup may be destroyed while a video plays, so the music gets its earlier mute state back
// and the player's handlers are removed here too.
void PenSandReloadController::OnDestroy() {
    DidClose.Remove(this, &PenSandReloadController::PopupDidClose);
    SetMusicMuted(false);
    DestroyVideoPlayer(nullptr);
}

// Makes the player on first use. The handlers added here are the ones DestroyVideoPlayer removes,
// so the two lists must stay in step.
VideoPlayer* PenSandReloadController::IntroVideoPlayer() {
    if (!introVideoPlayer && introVideoPlayerTemplate) {
        SceneObject* parent = videoParent ? videoParent.Get() : &sceneObject();
        SceneObject& copy = Instantiate(*introVideoPlayerTemplate, parent);
        copy.SetName("VideoPlayer");
        introVideoPlayerObject = &copy;
        introVideoPlayer = copy.GetComponent<VideoPlayer>();
        fadeTweener = copy.GetComponent<Tweens::UITweener>();
        if (auto* player = introVideoPlayer.Get()) {
            player->started.Add(this, &PenSandReloadController::PlayerStarted);
            player->loopPointReached.Add(this, &PenSandReloadController::PlayerEndReached);
            player->errorReceived.Add(this, &PenSandReloadController::PlayerError);
        }
    }
    return introVideoPlayer.Get();
}

Tweens::UITweener* PenSandReloadController::FadeTweener() {
    // Called for its side effect: `fadeTweener` is filled when the player copy is made.
    IntroVideoPlayer();
    return fadeTweener.Get();
}

void PenSandReloadController::Open() {
    // Opened again while the last opening waits to close: that close is void.
    if (closeRoutine_) StopRoutine(closeRoutine_);
    closeRoutine_ = {};
    PopupController::Open();
    // Timers and flags are reset before the content is chosen, since it may finish at once. With
    // `contentFinished_` still true from the last opening, FinishVideo would return early and the
    // opener would never hear back.
    StopTimers();
    contentFinished_ = false;
    videoStarted_ = false;
    videoShown_ = false;
    ShowVideoOrReviewRequest();
}

void PenSandReloadController::Close() {
    // Closed before the content was over: nothing may keep playing, and the
    // opener still hears that it is over, so it never stays blocked.
    if (!contentFinished_) {
        // Cleared first so that FinishContent does not call Close from within Close. FinishVideo
        // serves all three contents here, so a review closed early also raises VideoFinished.
        closeWhenFinished_ = false;
        FinishVideo();
    }
    SetMusicMuted(false);
    PopupController::Close();
}

// Shows one content: review first, then the notifications question, and anything else as a video.
// The list moves on after the entry was used, so the next opening gets the next one.
void PenSandReloadController::ShowVideoOrReviewRequest() {
    PromoController* promo = PromoController::SharedController();
    PromoEntry* entry = promo ? promo->CurrentEntry() : nullptr;
    if (!DidShowReviewRequest(entry) && !DidShowNotificationsPromptRequest(entry)) ShowPromoVideo(entry);
    if (promo) promo->MoveToNextEntry();
}

bool PenSandReloadController::DidShowReviewRequest(PromoEntry* entry) {
    if (!entry || !entry->IsReview()) return false;
    SetupContainers(false, true, false);
    reviewTimerRoutine = StartRoutine(ReviewTimer(ReviewSeconds));
    return true;
}

bool PenSandReloadController::DidShowNotificationsPromptRequest(PromoEntry* entry) {
    if (!entry || !entry->IsNotificationsPrompt()) return false;
    SetupContainers(false, false, true);
    notificationsPromptTimerRoutine = StartRoutine(NotificationsPromptTimer(NotificationsPromptSeconds));
    return true;
}

// Starts the clip with two limits: StartWatch gives up after 5 seconds without a start, and
// ExpireTimer ends the content after 20 + 5 seconds. The second keeps running once the picture
// shows, so a longer clip is cut at about 25 seconds.
void PenSandReloadController::ShowPromoVideo(PromoEntry* entry) {
    if (!entry) {
        // Nothing to show: over at once, as after a video.
        SetupContainers(false, false, false);
        FinishVideo();
        return;
    }
    // The copy must exist before SetupContainers, which activates it; its template is inactive.
    VideoPlayer* player = IntroVideoPlayer();
    SetupContainers(true, false, false);
    if (!player) {
        Log("[Promo] the pen reload popup has no video player: going on");
        FinishVideo();
        return;
    }
    videoShown_ = true;
    if (auto* image = player->GetComponent<Platform::UI::RawImage>()) image->color = Color(1, 1, 1, 0);
    if (auto* fade = fadeTweener.Get()) {
        fade->ResetToBeginning();
        fade->Sample(0, false);
    }
    // Both routines start before Play, so if the player reports an error during that call,
    // FinishVideo already has their handles to stop.
    timerRoutine = StartRoutine(ExpireTimer(VideoCountdownSeconds));
    startWatchRoutine = StartRoutine(StartWatch());
    // An entry of another type yields an empty clip name, which just clears the old subtitles.
    auto* video = dynamic_cast<Promo::PromoVideoEntry*>(entry);
    LoadSubtitles(video ? video->VideoClip() : std::string());
    entry->Play(player);
}

void PenSandReloadController::LoadSubtitles(const std::string& clip) {
    // With the list empty, ShowSubtitle blanks and hides the label, so no line of an earlier clip
    // stays when this one has none.
    subtitles_.clear();
    ShowSubtitle();
    // Only a packaged clip has a description beside it; an address has none.
    const std::string description = clip + ".json";
    if (clip.empty() || !Resources::Exists(description)) return;
    auto text = Resources::LoadText(description, 64 * 1024);
    std::string error;
    auto d = text ? UI::IntroController::ParseDescription(*text, &error) : std::nullopt;
    if (!d) {
        LogWarning("[Promo] " + description + " cannot be read (" + (text ? error : "unreadable") +
                   "): the clip plays without subtitles");
        return;
    }
    for (const auto& e : d->subtitles) subtitles_.push_back({e.textKey, e.timestamp, e.duration});
}

void PenSandReloadController::ShowSubtitle() {
    auto* label = subtitleText.Get();
    if (!label) return;
    const auto* player = introVideoPlayer.Get();
    const Subtitle* current = nullptr;
    // Not over the countdown's "go on" line, and only while the picture is on show.
    if (player && videoStarted_ && !contentFinished_ && !TimerExpired()) {
        // A subtitle covers its start but not its end: timestamp 2 and duration 3 show it for 2 <=
        // t < 5. The loop does not stop at a match, so where two overlap the later one in the list
        // wins.
        const double t = player->Time();
        for (const Subtitle& e : subtitles_)
            if (e.timestamp <= t && t < double(e.timestamp) + double(e.duration)) current = &e;
    }
    const std::string shown = current ? Localization::Get(current->textKey) : std::string();
    if (label->text != shown) label->text = shown;
    label->sceneObject().SetActive(current != nullptr);
}

// Looks at the whole hierarchy, so a label inside a hidden parent counts as not shown.
std::string PenSandReloadController::ShownSubtitle() const {
    auto* label = subtitleText.Get();
    return label && label->sceneObject().ActiveInHierarchy() ? label->text : std::string();
}

void PenSandReloadController::SetupContainers(bool video, bool review, bool prompt) {
    if (auto* o = introVideoPlayerObject.Get()) o->SetActive(video);
    if (auto* o = timerContainer.Get()) o->SetActive(video);
    if (auto* o = reviewContainer.Get()) o->SetActive(review);
    if (auto* o = notificationsPromptContainer.Get()) o->SetActive(prompt);
}

// The texture is handed over every frame, since the player may have none until frames arrive.
// ShowSubtitle comes before the early return so that the label is hidden even without a player.
void PenSandReloadController::LateUpdate() {
    ShowSubtitle();
    auto* player = introVideoPlayer.Get();
    if (!player || !player->Texture()) return;
    if (auto* image = player->GetComponent<Platform::UI::RawImage>()) image->texture = player->Texture();
}

// The music is muted only now, so it plays on while the clip loads. The countdown disc goes, but
// its routine runs on.
void PenSandReloadController::PlayerStarted(VideoPlayer*) {
    if (contentFinished_) return;
    videoStarted_ = true;
    if (auto* fade = fadeTweener.Get()) fade->PlayForward();
    if (auto* o = timerContainer.Get()) o->SetActive(false);
    SetMusicMuted(true);
}

// Reaching the loop point ends the content, so the clip plays once.
void PenSandReloadController::PlayerEndReached(VideoPlayer*) { FinishVideo(); }

void PenSandReloadController::PlayerError(VideoPlayer* player) {
    if (contentFinished_) return;
    Log("[Promo] the promotional video cannot be played (" + (player ? player->LastError() : std::string()) +
        "): going on");
    FinishVideo();
}

// The "go on" label's own active flag is the state: hiding or showing that label also locks or
// unlocks TimerButtonWasPressed.
bool PenSandReloadController::TimerExpired() const {
    auto* text = timerExpiredText.Get();
    return text && text->sceneObject().ActiveSelf();
}

Routine PenSandReloadController::ExpireTimer(float seconds) {
    if (auto* text = timerExpiredText.Get()) text->sceneObject().SetActive(false);
    float elapsed = 0;
    // Real time throughout: a game time scale of 0 must not hold the popup.
    while (elapsed < seconds) {
        co_await NextFrame{};
        elapsed += Time::unscaledDeltaTime();
        // 5 of 20 seconds fill a quarter (0.25); the clamp catches the last frame, which may
        // overshoot.
        if (auto* filler = timerFillerImage.Get()) filler->fillAmount = std::clamp(elapsed / seconds, 0.0f, 1.0f);
    }
    if (auto* text = timerExpiredText.Get()) text->sceneObject().SetActive(true);
    co_await RealSeconds{VideoGraceSeconds};
    // The handle is emptied first; otherwise StopTimers, called by FinishVideo, would stop the
    // routine that is running this very line. The other timers do the same.
    timerRoutine = {};
    FinishVideo();
}

Routine PenSandReloadController::StartWatch() {
    co_await RealSeconds{VideoStartTimeoutSeconds};
    startWatchRoutine = {};
    if (!videoStarted_ && !contentFinished_) {
        Log("[Promo] the promotional video has not started: going on");
        FinishVideo();
    }
}

void PenSandReloadController::TimerButtonWasPressed() {
    if (!TimerExpired()) return;
    FinishVideo();
}

// The common end of a video: played through, failed, timed out, skipped or closed early. Sound and
// timers are stopped before the listeners run.
void PenSandReloadController::FinishVideo() {
    if (contentFinished_) return;
    StopTimers();
    // Fades out only a picture that was faded in; one that never started is still transparent.
    if (videoStarted_)
        if (auto* fade = fadeTweener.Get()) fade->PlayReverse();
    if (auto* player = introVideoPlayer.Get()) {
        player->Stop();
        if (auto* source = player->audioSource.Get()) source->Stop();
    }
    SetMusicMuted(false);
    Events::Notify(VideoFinished, this);
    FinishContent();
}

void PenSandReloadController::FinishContent() {
    // Set before Close is called below, which would otherwise take the content as unfinished and
    // run FinishVideo again.
    contentFinished_ = true;
    Events::Notify(Finished, this);
    // Taken out of the member before the call, so it runs once and may itself call OpenFor, which
    // stores a new one. With delay 0 the popup closes first; with 1 the callback runs now and the
    // popup closes a second later.
    auto callback = std::exchange(whenFinished_, nullptr);
    if (closeWhenFinished_) {
        closeWhenFinished_ = false;
        if (closeDelay_ > 0)
            closeRoutine_ = StartRoutine(CloseAfter(closeDelay_));
        else if (IsOpen())
            Close();
    }
    if (callback) callback();
}

Routine PenSandReloadController::CloseAfter(float seconds) {
    co_await RealSeconds{seconds};
    closeRoutine_ = {};
    if (IsOpen()) Close();
}

// The delayed close is not among these; Open stops that one itself.
void PenSandReloadController::StopTimers() {
    for (RoutineHandle* h : {&timerRoutine, &startWatchRoutine, &reviewTimerRoutine, &notificationsPromptTimerRoutine}) {
        if (*h) StopRoutine(*h);
        *h = {};
    }
}

Routine PenSandReloadController::ReviewTimer(float seconds) {
    co_await RealSeconds{seconds};
    reviewTimerRoutine = {};
    ReviewTimerDidFinish();
}

Routine PenSandReloadController::NotificationsPromptTimer(float seconds) {
    co_await RealSeconds{seconds};
    notificationsPromptTimerRoutine = {};
    NotificationsPromptTimerDidFinish();
}

// Reached from the timer and from "Not now". The timer has already emptied its handle, so only the
// button finds a routine to stop.
void PenSandReloadController::ReviewTimerDidFinish() {
    if (contentFinished_) return;
    if (reviewTimerRoutine) StopRoutine(reviewTimerRoutine);
    reviewTimerRoutine = {};
    Events::Notify(ReviewFinished, this);
    FinishContent();
}

// The system's permission prompt comes after the question has stood for its full time; closing the
// popup earlier stops the timer, and nothing is asked.
void PenSandReloadController::NotificationsPromptTimerDidFinish() {
    if (contentFinished_) return;
    Notifications::NotificationsController::SharedController();
    if (auto* n = Notifications::NotificationsController::SharedController()) n->PromptForPermissions();
    Events::Notify(VideoFinished, this);
    FinishContent();
}

// Does not end the content: the review timer keeps running behind the gate. The gate's callback
// captures the address by value and not the popup, which may be closed by the time it is answered.
void PenSandReloadController::ReviewButtonWasPressed() {
    if (contentFinished_) return;
    Events::Notify(ReviewPressed, this);
    const std::string url = Application::AppController::IsSharedControllerCreated()
                                ? Application::AppController::SharedController()->GooglePlayStoreReviewUrl()
                                : Application::AppSettings::Current().storeReviewUrl;
    auto* bar = SceneObject::FindObjectOfType<UI::NavigationBarController>();
    if (url.empty() || !bar) {
        Log("[Promo] no review page or no parental gate on this screen: the review page stays closed");
        return;
    }
    // The store is an outside page: only behind the gate, and the review
    // counts as given only once the page was really opened.
    bar->OpenLinkMinigame([url](bool ok) {
        if (!ok || !DesktopToolkit::Opener().Open(url)) return;
        if (auto* promo = PromoController::SharedController()) promo->SetIsReviewGiven(true);
        Analytics::AnalyticsController::SharedController()->SendReviewGivenEvent();
    });
}

// Stores the refusal's date, which a request that merely times out does not, then ends the same
// way.
void PenSandReloadController::ReviewDeniedButtonWasPressed() {
    if (contentFinished_) return;
    if (auto* promo = PromoController::SharedController()) promo->SetReviewDeniedDate(Clock::Now());
    ReviewTimerDidFinish();
}

// Remembers the earlier mute state and puts that back: music that was already muted stays muted
// afterwards. The first test ignores repeated calls, because a second mute would save the popup's
// own mute as the earlier state.
void PenSandReloadController::SetMusicMuted(bool muted) {
    if (muted == mutedMusic_ || !Audio::MusicController::IsDefaultControllerCreated()) return;
    auto* source = Audio::MusicController::DefaultController()->AudioSource();
    if (!source) return;
    if (muted) {
        musicWasMuted_ = source->mute();
        source->SetMute(true);
    } else {
        source->SetMute(musicWasMuted_);
    }
    mutedMusic_ = muted;
}

void PenSandReloadController::PopupDidClose(UI::PopupController*) { DestroyVideoPlayer(nullptr); }

// Handlers come off before the object is destroyed, so no player event reaches the popup
// afterwards. Emptying the Refs lets the next opening make a fresh copy.
void PenSandReloadController::DestroyVideoPlayer(UI::PopupController*) {
    if (auto* player = introVideoPlayer.Get()) {
        player->started.Remove(this, &PenSandReloadController::PlayerStarted);
        player->loopPointReached.Remove(this, &PenSandReloadController::PlayerEndReached);
        player->errorReceived.Remove(this, &PenSandReloadController::PlayerError);
    }
    if (auto* o = introVideoPlayerObject.Get()) Object::Destroy(o);
    introVideoPlayerObject = {};
    introVideoPlayer = {};
    fadeTweener = {};
}

}  // namespace Tivolanti::Drawings
