/*
 * Shows a video clip with timed subtitles and moves on to the next scene when the clip ends,
 * fails, stalls or is skipped. The root turns player callbacks and taps into its own events; the
 * controller answers these and sends each way out through GoOn, where leaving_ lets one accepted
 * scene load through. The description is read before playback starts, so subtitles and a separate
 * sound track are in place when the started callback arrives. Update then polls the playback time
 * to choose the subtitle and watches for a clip that stops playing.
 */
#include "shell/Intro.h"

#include <nlohmann/json.hpp>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/localization/Localization.h"
#include "platform/storage/Resources.h"
#include "promo/PromoController.h"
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
    // The separate sound track starts here and not in LoadDescription, so the sound does not run
    // ahead of a slow-starting picture.
    if (auto* s = soundtrack.Get(); s && s->clip()) s->Play();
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
    LoadDescription(*r);
    // The promotion controller's intro entry names the clip when it has one.
    player->clip = Promo::PromoController::IntroClip(clip);
    player->Play();
    StartRoutine(StartWatch());
}

std::optional<IntroController::Description> IntroController::ParseDescription(std::string_view text,
                                                                              std::string* error) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    // From here on a bad field is dropped silently and the rest is kept, so an empty object gives
    // an empty description and not a failure.
    Description d;
    if (auto it = json.find("soundtrack"); it != json.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        // A file beside the clip: a plain name, nothing that climbs out of the folder.
        if (!name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
            name != "." && name != "..")
            d.soundtrack = name;
    }
    if (auto it = json.find("subtitles"); it != json.end() && it->is_array())
        for (auto& e : *it) {
            if (d.subtitles.size() >= 64) break;
            if (!e.is_object()) continue;
            auto key = e.find("textKey"), at = e.find("timestamp"), length = e.find("duration");
            if (key == e.end() || !key->is_string() || at == e.end() || !at->is_number() || length == e.end() ||
                !length->is_number())
                continue;
            const double t = at->get<double>(), l = length->get<double>();
            // Written as a negated test so that a NaN, which fails these comparisons, is rejected
            // too. A start of 0 is allowed, a duration of 0 is not.
            if (!(t >= 0 && t <= 3600 && l > 0 && l <= 3600)) continue;
            d.subtitles.push_back({key->get<std::string>(), float(t), float(l)});
        }
    return d;
}

void IntroController::LoadDescription(IntroRoot& r) {
    if (description.empty() || !Resources::Exists(description)) return;
    auto text = Resources::LoadText(description, 64 * 1024);
    std::string error;
    auto d = text ? ParseDescription(*text, &error) : std::nullopt;
    if (!d) {
        LogWarning("[Intro] " + description + " cannot be read (" + (text ? error : "unreadable") +
                   "): the built-in subtitles stay");
        return;
    }
    // Done during Start, before Update picks an entry: currentEntry_ points into this vector, and
    // replacing the contents later would leave it dangling.
    if (!d->subtitles.empty()) subtitleEntries = d->subtitles;
    if (auto* source = r.soundtrack.Get(); source && !d->soundtrack.empty()) {
        // For "video/intro.json" the last slash is at 5, so the folder is "video/". Without a
        // slash rfind gives npos, npos + 1 wraps to 0 and the folder is empty.
        const std::string folder = description.substr(0, description.rfind('/') + 1);
        if (auto path = Resources::ResolvePath(folder + d->soundtrack))
            if (AudioClip* clip = AudioClip::Load(*path)) {
                source->SetClip(clip);
                if (auto* player = r.IntroVideoPlayer()) player->audioSource = source;
            }
    }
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

// Calls may overlap, for example a tap during the second after the end; the first load that
// LoadScene accepts wins. If it returns false, leaving_ stays false and a later event can try
// again.
void IntroController::GoOn(float delay) {
    if (leaving_) return;
    leaving_ = LoadScene(nextSceneCategory, delay);
    // Only an immediate exit cuts the clip; with a delay the player is left alone while the
    // picture fades.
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
    // The default controller is not created just to be muted. mutedMusic_ changes only once a
    // source has taken the setting, so while there is none Update tries again on the next frame.
    if (muted == mutedMusic_ || !Audio::MusicController::IsDefaultControllerCreated()) return;
    if (auto* source = Audio::MusicController::DefaultController()->AudioSource()) {
        source->SetMute(muted);
        mutedMusic_ = muted;
    }
}

// Undoes only a mute set here, as mutedMusic_ is false otherwise. The music controller can outlive
// this scene and would stay silent.
void IntroController::OnDestroy() { SetMusicMuted(false); }

const IntroController::SubtitleEntry* IntroController::FindCurrentSubtitle(double t) const {
    // The range is half open: an entry at 2 with duration 3 shows from 2 up to, but not including,
    // 5, so the next may begin at 5. Where entries overlap, the earlier one in the list wins.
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
    // leaving_ keeps the normal end out of this: in the second before the next scene the player
    // may no longer be playing, which is no stall.
    const bool stalled = r->VideoStarted() && !leaving_ && (!player->IsActiveAndEnabled() || !player->IsPlaying());
    // One good frame resets the count, so halts of 0.6 and 0.7 seconds with playback between them
    // do not add up to more than 1.
    stalledSeconds_ = stalled ? stalledSeconds_ + Time::unscaledDeltaTime() : 0;
    if (stalledSeconds_ > 1.0f) {
        Log("[Intro] the clip stopped before its end: going on to the next screen");
        GoOn(0);
    }
    SetCurrentEntry(r->VideoStarted() ? FindCurrentSubtitle(r->PlaybackTime()) : nullptr);
}

void IntroController::SetCurrentEntry(const SubtitleEntry* entry) {
    if (entry == currentEntry_) return;
    // The old entry must still be set here, because the presentation does nothing without one.
    // From no entry to one, only the forward run plays; back to none, only the reverse, with the
    // old text left in place.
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
