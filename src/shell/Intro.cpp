#include "shell/Intro.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/localization/Localization.h"
#include "shell/MusicController.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::UI {

// ---- root -------------------------------------------------------------------

void IntroRoot::Awake() {
    if (auto* player = introVideoPlayer.Get()) {
        player->started.Add(this, &IntroRoot::IntroVideoPlayerStarted);
        player->loopPointReached.Add(this, &IntroRoot::IntroVideoPlayerLoopPointReached);
        player->errorReceived.Add(this, &IntroRoot::IntroVideoPlayerErrorReceived);
    }
}

void IntroRoot::OnDestroy() {
    if (auto* player = introVideoPlayer.Get()) {
        player->started.Remove(this, &IntroRoot::IntroVideoPlayerStarted);
        player->loopPointReached.Remove(this, &IntroRoot::IntroVideoPlayerLoopPointReached);
        player->errorReceived.Remove(this, &IntroRoot::IntroVideoPlayerErrorReceived);
    }
}

double IntroRoot::PlaybackTime() const {
    auto* player = introVideoPlayer.Get();
    return player ? player->Time() : 0.0;
}

void IntroRoot::LateUpdate() {
    auto* player = introVideoPlayer.Get();
    auto* image = videoImage.Get();
    if (player && image && player->Texture()) image->texture = player->Texture();
}

void IntroRoot::IntroVideoPlayerStarted(VideoPlayer*) {
    videoStarted_ = true;
    if (auto* fade = fadeTweener.Get()) fade->PlayForward();
}

void IntroRoot::IntroVideoPlayerLoopPointReached(VideoPlayer*) {
    if (auto* fade = fadeTweener.Get()) fade->PlayReverse();
    Events::Notify(VideoFinished, this);
}

void IntroRoot::IntroVideoPlayerErrorReceived(VideoPlayer*) { Events::Notify(VideoFailed, this); }

void IntroRoot::OnPointerClick(Platform::UI::PointerEventData&) { Events::Notify(SkipRequested, this); }

// ---- controller ---------------------------------------------------------------

void IntroController::BeginListeningToUIEvents() {
    if (auto* r = Root()) {
        r->VideoFinished.Add(this, &IntroController::RootVideoFinished);
        r->VideoFailed.Add(this, &IntroController::RootVideoFailed);
        r->SkipRequested.Add(this, &IntroController::RootSkipRequested);
    }
}

void IntroController::EndListeningToUIEvents() {
    if (auto* r = Root()) {
        r->VideoFinished.Remove(this, &IntroController::RootVideoFinished);
        r->VideoFailed.Remove(this, &IntroController::RootVideoFailed);
        r->SkipRequested.Remove(this, &IntroController::RootSkipRequested);
    }
}

void IntroController::Start() { SetupVideoPlayer(); }

void IntroController::SetupVideoPlayer() {
    auto* r = Root();
    if (!r) return;
    VideoPlayer* player = r->IntroVideoPlayer();
    if (!player) {
        Log("[Intro] no video player: going on to the next screen");
        StartRoutine(GoOnAfter(1.0f));
        return;
    }
    player->clip = clip;
    player->Play();
    StartRoutine(StartWatch());
}

Routine IntroController::StartWatch() {
    // Unscaled: a frozen game must not hold the intro.
    co_await RealSeconds{startTimeout};
    auto* r = Root();
    if (r && !r->VideoStarted() && !leaving_) {
        Log("[Intro] the clip has not started: going on to the next screen");
        GoOn(0);
    }
}

Routine IntroController::GoOnAfter(float seconds) {
    co_await RealSeconds{seconds};
    GoOn(0);
}

void IntroController::GoOn(float delay) {
    if (leaving_) return;
    leaving_ = LoadScene(nextSceneCategory, delay);
    if (leaving_)
        if (auto* r = Root())
            if (auto* player = r->IntroVideoPlayer(); player && delay <= 0) player->Stop();
}

void IntroController::RootVideoFinished(IntroRoot*) { GoOn(1.0f); }

void IntroController::RootVideoFailed(IntroRoot*) {
    Log("[Intro] the clip cannot be played: going on to the next screen");
    GoOn(0);
}

void IntroController::RootSkipRequested(IntroRoot*) { GoOn(0); }

void IntroController::SetMusicMuted(bool muted) {
    if (muted == mutedMusic_ || !Audio::MusicController::IsDefaultControllerCreated()) return;
    if (auto* source = Audio::MusicController::DefaultController()->AudioSource()) {
        source->SetMute(muted);
        mutedMusic_ = muted;
    }
}

void IntroController::OnDestroy() { SetMusicMuted(false); }

const IntroController::SubtitleEntry* IntroController::FindCurrentSubtitle(double t) const {
    for (auto& e : subtitleEntries)
        if (e.timestamp <= t && t < double(e.timestamp) + double(e.duration)) return &e;
    return nullptr;
}

void IntroController::Update() {
    auto* r = Root();
    if (!r || !r->IntroVideoPlayer() || !r->subtitleText) return;
    SetMusicMuted(r->VideoStarted() && !leaving_);
    // A clip that stops playing before its end (switched off, stalled) must not hold the screen.
    VideoPlayer* player = r->IntroVideoPlayer();
    const bool stalled = r->VideoStarted() && !leaving_ && (!player->IsActiveAndEnabled() || !player->IsPlaying());
    stalledSeconds_ = stalled ? stalledSeconds_ + Time::unscaledDeltaTime() : 0;
    if (stalledSeconds_ > 1.0f) {
        Log("[Intro] the clip stopped before its end: going on to the next screen");
        GoOn(0);
    }
    SetCurrentEntry(r->VideoStarted() ? FindCurrentSubtitle(r->PlaybackTime()) : nullptr);
}

void IntroController::SetCurrentEntry(const SubtitleEntry* entry) {
    if (entry == currentEntry_) return;
    PlaySubtitlePresentation(false);
    currentEntry_ = entry;
    SetupSubtitleUI();
    PlaySubtitlePresentation(true);
}

void IntroController::SetupSubtitleUI() {
    auto* r = Root();
    if (!currentEntry_ || !r || !r->subtitleText) return;
    r->subtitleText->text = Localization::Get(currentEntry_->textKey);
}

void IntroController::PlaySubtitlePresentation(bool forward) {
    auto* r = Root();
    if (!currentEntry_ || !r) return;
    Tweens::UITweener::Play(r->subtitlePresentationTweeners, forward, false);
}

}  // namespace Tivolanti::UI
