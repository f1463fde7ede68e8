#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "promo/PromoController.h"
#include "shell/Popups.h"

namespace Tivolanti::Drawings {

// The pause while a drained pen refills: shows the current promotion (a
// short video, the review request or the notifications question) and
// reports when it is over. Every path ends: no entry, a video that does not
// start, a decode error, a stalled video and a frozen game time all finish
// as after a video, so the opening screen is never left blocked.
//
// Closing is the opener's: `Finished` comes once per Open (after
// VideoFinished or ReviewFinished); OpenFor() is the one-line form that
// also closes the popup one second later.
class PenSandReloadController : public UI::PopupController {
public:
    static constexpr float ReviewSeconds = 15;
    static constexpr float NotificationsPromptSeconds = 14;
    static constexpr float VideoCountdownSeconds = 20;
    static constexpr float VideoGraceSeconds = 5;
    // A video that shows no frame within this much real time is given up.
    static constexpr float VideoStartTimeoutSeconds = 5;
    static constexpr float CloseDelaySeconds = 1;
    static inline const std::string TemplateName = "Promo/PenSandReloadPopup";

    Platform::Event<PenSandReloadController*> VideoFinished, ReviewFinished, ReviewPressed, Finished;

    // Builds the popup from its template under `parent` (once; later calls
    // find it), opens it and calls `whenFinished` when its content is over;
    // the popup closes itself `closeDelay` seconds later (0: at once, before
    // `whenFinished` runs, for a screen that opens its next popup then).
    // None without a template (the builder in src/scenes registers it): then
    // `whenFinished` runs at once so the caller never waits for nothing.
    static PenSandReloadController* OpenFor(Platform::SceneObject& parent, std::function<void()> whenFinished,
                                            float closeDelay = CloseDelaySeconds);

    void Open() override;
    void Close() override;
    void ShowVideoOrReviewRequest();
    bool DidShowReviewRequest(Promo::PromoEntry* entry);
    bool DidShowNotificationsPromptRequest(Promo::PromoEntry* entry);
    void ShowPromoVideo(Promo::PromoEntry* entry);
    void SetupContainers(bool videoContainerActive, bool reviewContainerActive, bool notificationsPromptContainerActive);
    void ReviewTimerDidFinish();
    void NotificationsPromptTimerDidFinish();
    void TimerButtonWasPressed();
    void ReviewButtonWasPressed();
    void ReviewDeniedButtonWasPressed();

    Platform::VideoPlayer* IntroVideoPlayer();
    Mervanta::Utilities::Deprecated::Tweens::UITweener* FadeTweener();
    Platform::SceneObject* IntroVideoPlayerObject() const { return introVideoPlayerObject.Get(); }
    bool IsVideoPlaying() const { return videoStarted_ && !contentFinished_; }
    bool IsContentFinished() const { return contentFinished_; }
    bool IsMusicMutedByPopup() const { return mutedMusic_; }
    // The subtitle on show, empty when none.
    std::string ShownSubtitle() const;
    bool TimerExpired() const;

    // Scene values.
    Platform::Ref<Platform::SceneObject> introVideoPlayerTemplate;
    Platform::Ref<Platform::SceneObject> timerContainer;
    Platform::Ref<Platform::UI::Image> timerFillerImage;
    Platform::Ref<Platform::UI::Text> timerExpiredText;
    Platform::Ref<Platform::SceneObject> reviewContainer;
    Platform::Ref<Platform::SceneObject> notificationsPromptContainer;
    Platform::Ref<Platform::SceneObject> videoParent;
    // The packaged clip's subtitles ("<clip>.json", as the intro's), shown under the picture.
    Platform::Ref<Platform::UI::Text> subtitleText;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void FinishVideo();
    void FinishContent();
    void StopTimers();
    void SetMusicMuted(bool muted);
    void DestroyVideoPlayer(UI::PopupController*);
    void PopupDidClose(UI::PopupController*);
    void PlayerStarted(Platform::VideoPlayer*);
    void PlayerEndReached(Platform::VideoPlayer*);
    void PlayerError(Platform::VideoPlayer*);
    Platform::Routine ExpireTimer(float seconds);
    Platform::Routine StartWatch();
    Platform::Routine ReviewTimer(float seconds);
    Platform::Routine NotificationsPromptTimer(float seconds);
    Platform::Routine CloseAfter(float seconds);

    Platform::Ref<Platform::SceneObject> introVideoPlayerObject;
    Platform::Ref<Platform::VideoPlayer> introVideoPlayer;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> fadeTweener;
    Platform::RoutineHandle timerRoutine, startWatchRoutine, reviewTimerRoutine, notificationsPromptTimerRoutine;
    Platform::RoutineHandle closeRoutine_;
    bool videoStarted_ = false;
    bool videoShown_ = false;
    bool contentFinished_ = true;
    bool mutedMusic_ = false;
    bool musicWasMuted_ = false;
    std::function<void()> whenFinished_;
    struct Subtitle {
        std::string textKey;
        float timestamp = 0, duration = 0;
    };
    std::vector<Subtitle> subtitles_;
    void LoadSubtitles(const std::string& clip);
    void ShowSubtitle();
    bool closeWhenFinished_ = false;
    float closeDelay_ = CloseDelaySeconds;
};

// The popup as the games open it between games: under `container` (none:
// no promotion), closed at once when its content is over, so the game's end
// popup opens on a clear screen.
std::function<void(std::function<void()>)> BetweenGamesOpener(Platform::SceneObject* container);

// Registers the popup's template (video player copy, countdown, review and
// notifications contents). Called by OpenFor; scene builders may call it early.
void RegisterPenSandReloadTemplates();

}  // namespace Tivolanti::Drawings
