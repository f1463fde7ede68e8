/*
 * Checks, preloads and plays promotion videos. CheckValidity decides whether the selected
 * configuration can be shown and, for an address, leaves the path of the fetched file in it; Play
 * hands that path or a packaged clip to the player. Preload fetches a separate sound track, which
 * Play attaches and PlayerStarted starts with the picture speed fitted to it. Both downloads run
 * as routines, so after a wait they check that the entry still exists and that its configuration
 * still names the same address.
 */
#include "promo/PromoEntry.h"

#include <cmath>
#include <functional>

#include "foundation/AppSettings.h"
#include "platform/core/Log.h"
#include "platform/localization/Localization.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/Resources.h"

using namespace Platform;

namespace Tivolanti::Promo {

Routine PromoEntry::CheckValidity() { co_return; }

bool PromoReviewEntry::IsValid() const { return !Application::AppSettings::Current().storeReviewUrl.empty(); }

PromoVideoEntry::PromoVideoEntry(const PromoVideoEntry& other)
    : PromoEntry(other), configs(other.configs), limits(other.limits) {
    // The copy starts unchecked: isValid is false and both indices are -2, since just configs and
    // limits are taken over. With the path cleared, an address plays after the copy's own
    // CheckValidity.
    for (auto& c : configs) c.cachedVideoPath.clear();
}

PromoVideoEntry::VideoConfig* PromoVideoEntry::DefaultConfig() {
    // Fixed once found; an entry without configurations yet looks again later.
    if (defaultIndex_ < 0) {
        defaultIndex_ = -1;
        for (size_t i = 0; i < configs.size(); ++i)
            if (configs[i].language == DefaultLanguage) {
                defaultIndex_ = int(i);
                break;
            }
    }
    return defaultIndex_ >= 0 && defaultIndex_ < int(configs.size()) ? &configs[defaultIndex_] : nullptr;
}

PromoVideoEntry::VideoConfig* PromoVideoEntry::SelectedConfig() {
    if (selectedIndex_ < 0) {
        selectedIndex_ = -1;
        const std::string& language = Localization::CurrentLanguage();
        for (size_t i = 0; i < configs.size(); ++i)
            if (configs[i].language == language) {
                selectedIndex_ = int(i);
                break;
            }
        // DefaultConfig() is called for its side effect too: it sets defaultIndex_. With the
        // language Italian and a single English configuration, selectedIndex_ becomes 0; with
        // neither language present it stays -1 and the next call searches again.
        if (selectedIndex_ < 0 && DefaultConfig()) selectedIndex_ = defaultIndex_;
    }
    // The choice is kept by position: the remote document replaces the
    // configurations in the same order (English, Italian).
    return selectedIndex_ >= 0 && selectedIndex_ < int(configs.size()) ? &configs[selectedIndex_] : nullptr;
}

std::string PromoVideoEntry::VideoClip() {
    auto* c = SelectedConfig();
    return c ? c->videoClip : std::string();
}
std::string PromoVideoEntry::VideoUrl() {
    auto* c = SelectedConfig();
    return c ? c->videoUrl : std::string();
}
std::string PromoVideoEntry::AudioUrl() {
    auto* c = SelectedConfig();
    return c ? c->audioUrl : std::string();
}
Platform::AudioClip* PromoVideoEntry::AudioClip() {
    auto* c = SelectedConfig();
    if (!c) return nullptr;
    // A clip set by SetAudioClip or LoadSound wins over the packaged path. A failed load leaves
    // audioClip empty, so the next call tries again.
    if (!c->audioClip && !c->audioClipPath.empty() && Resources::Exists(c->audioClipPath))
        if (auto path = Resources::ResolvePath(c->audioClipPath)) c->audioClip = Platform::AudioClip::Load(*path);
    return c->audioClip.Get();
}
void PromoVideoEntry::SetAudioClip(Platform::AudioClip* clip) {
    if (auto* c = SelectedConfig()) c->audioClip = clip;
}

namespace {
std::string CacheFileFor(const std::string& url) {
    char name[32];
    // Sixteen hex digits and ".video" make 22 characters, which fit the buffer with the closing
    // zero.
    std::snprintf(name, sizeof name, "%016zx.video", std::hash<std::string>{}(url));
    return Paths::CachePath() + "/promo/" + name;
}
}  // namespace

Routine PromoVideoEntry::CheckValidity() {
    // The entry can be destroyed during a wait; self then turns empty and the routine must end
    // without touching members.
    Ref<PromoVideoEntry> self(this);
    // IsValid() answers false from here until the check has succeeded, also when an earlier check
    // had passed.
    isValid = false;
    VideoConfig* config = SelectedConfig();
    if (!config) co_return;
    if (!config->videoClip.empty()) {
        isValid = true;
        co_return;
    }
    // Copied because config points into configs, which may be replaced during a wait; config is
    // not used after the first co_await.
    const std::string url = config->videoUrl;
    if (url.empty()) co_return;
    auto head = HttpClient::Shared().Head(url, limits);
    co_await head;
    if (!self) co_return;
    if (head->Status() != 200 || !head->Succeeded()) {
        Log("[Promo] " + sceneObject().Name() + ": the video at " + url + " is not available (" +
            (head->Error().empty() ? "HTTP " + std::to_string(head->Status()) : head->Error()) + ")");
        co_return;
    }
    // The player reads files: fetch the clip once into the cache. Whether it
    // is a video at all shows when it plays (the player reports an error).
    const std::string path = CacheFileFor(url);
    // A file already in the cache spares the download, but the HEAD request above has still been
    // made.
    if (!File::Exists(path)) {
        HttpLimits videoLimits = limits;
        // The lower limit wins: an entry limit of 10 MiB stays 10 MiB, one of 100 MiB becomes 64
        // MiB.
        videoLimits.maxBytes = std::min<uint64_t>(videoLimits.maxBytes, MaxVideoBytes);
        auto get = HttpClient::Shared().Get(url, videoLimits);
        co_await get;
        if (!self) co_return;
        // An empty body counts as a failure; stored, it would pass the File::Exists test of the
        // next check.
        if (!get->Succeeded() || get->Bytes().empty()) {
            Log("[Promo] " + sceneObject().Name() + ": the video at " + url + " cannot be fetched (" + get->Error() +
                ")");
            co_return;
        }
        File::CreateDirectory(Paths::CachePath() + "/promo");
        if (!File::WriteAllBytes(path, get->Bytes())) {
            Log("[Promo] the video at " + url + " cannot be stored in the cache");
            co_return;
        }
    }
    // The configurations may have been replaced meanwhile.
    if (VideoConfig* now = SelectedConfig(); now && now->videoUrl == url) {
        // If the address has changed, isValid stays false and the new address needs its own check.
        now->cachedVideoPath = path;
        isValid = true;
    }
}

void PromoVideoEntry::Preload() {
    const std::string url = AudioUrl();
    // AudioClip() also loads a packaged track, so the download starts when neither a set clip nor
    // a packaged one is there. Without an address the packaged track waits until Play asks for it.
    if (url.empty() || AudioClip()) return;
    StartRoutine(LoadSound(url));
}

// The address is taken by value because the routine outlives the local string in Preload.
Routine PromoVideoEntry::LoadSound(std::string url) {
    Ref<PromoVideoEntry> self(this);
    HttpLimits soundLimits = limits;
    soundLimits.maxBytes = std::min<uint64_t>(soundLimits.maxBytes, MaxSoundBytes);
    soundRequest_ = HttpClient::Shared().Get(url, soundLimits);
    // The member is reset below, before the result is read, and also by OnDestroy; this local copy
    // keeps the request alive.
    auto request = soundRequest_;
    co_await request;
    if (!self) co_return;
    soundRequest_.reset();
    if (!request->Succeeded() || request->Bytes().empty()) {
        Log("[Promo] the sound track at " + url + " cannot be fetched: the video keeps its own sound");
        co_return;
    }
    auto* clip = Platform::AudioClip::LoadFromMemory(request->Bytes(), sceneObject().Name() + "-sound");
    if (!clip) {
        Log("[Promo] the sound track at " + url + " is not a sound: the video keeps its own sound");
        co_return;
    }
    if (auto* c = SelectedConfig(); c && c->audioUrl == url) c->audioClip = clip;
}

float PromoVideoEntry::MatchingPlaybackSpeed(double videoSeconds, double soundSeconds) {
    if (!std::isfinite(videoSeconds) || !std::isfinite(soundSeconds) || videoSeconds <= 0 || soundSeconds <= 0)
        return 1.0f;
    // A 10 s video with an 8 s sound gives 1.25, so both end after 8 s. A 30 s video with a 5 s
    // sound gives 6, clamped to 4.
    const double speed = videoSeconds / soundSeconds;
    // Two finite lengths can still overflow when divided; that gives normal speed, not the upper
    // limit.
    if (!std::isfinite(speed)) return 1.0f;
    return float(std::clamp(speed, double(MinPlaybackSpeed), double(MaxPlaybackSpeed)));
}

void PromoVideoEntry::Play(VideoPlayer* player) {
    if (!player) return;
    player->clip.clear();
    player->url.clear();
    // An earlier Play whose player has not started yet still has its listener; it goes first, so
    // the entry listens to one player at most.
    if (listenedPlayer_) listenedPlayer_->started.Remove(this, &PromoVideoEntry::PlayerStarted);
    listenedPlayer_ = {};
    // The player may still have the fitted speed of an earlier video.
    player->playbackSpeed = 1;
    const std::string clip = VideoClip();
    if (!clip.empty()) {
        player->clip = clip;
    } else {
        const std::string url = VideoUrl();
        VideoConfig* config = SelectedConfig();
        // An address that has not been fetched yet leaves the player without
        // a source: it reports an error and the caller goes on.
        player->url = config ? config->cachedVideoPath : std::string();
        // The preference gets the address, not the cache path, even when that path is still empty.
        PlayerPrefs::SetString("LastVideoUrl", url);
    }
    // Must come before Play(), so that the listener is in place when the player reports its start.
    PrepareSoundTrack(*player);
    player->Play();
}

void PromoVideoEntry::PrepareSoundTrack(VideoPlayer& player) {
    auto* source = player.GetComponent<AudioSource>();
    Platform::AudioClip* clip = AudioClip();
    // Without an audio source beside the player, or without a clip, no listener is added and the
    // speed stays 1.
    if (!source || !clip) return;
    player.audioSource = source;
    source->SetClip(clip);
    player.started.Add(this, &PromoVideoEntry::PlayerStarted);
    listenedPlayer_ = &player;
}

void PromoVideoEntry::PlayerStarted(VideoPlayer* player) {
    if (!player) return;
    // The listener serves one start; otherwise a later start of the same player would start this
    // sound again.
    player->started.Remove(this, &PromoVideoEntry::PlayerStarted);
    listenedPlayer_ = {};
    player->playbackSpeed = 1;
    auto* source = player->audioSource.Get();
    if (!source || !source->clip()) return;
    player->playbackSpeed = MatchingPlaybackSpeed(player->Length(), source->clip()->length());
    source->Play();
}

void PromoVideoEntry::OnDestroy() {
    // The player can outlive the entry, and its event must not call a destroyed one.
    if (listenedPlayer_) listenedPlayer_->started.Remove(this, &PromoVideoEntry::PlayerStarted);
    listenedPlayer_ = {};
    soundRequest_.reset();
}

}  // namespace Tivolanti::Promo
