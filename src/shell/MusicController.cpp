/*
 * Plays background music from one audio source, either a chosen track in a loop or random tracks
 * one after another, and silences it on request. Play, PlayRandom and Mute set the mode and the
 * track index; a fade routine reads both and changes the clip, while a second routine waits until
 * the next random track is due. As there is a single source, tracks do not overlap: the old one
 * fades out before the new one fades in.
 */
#include "shell/MusicController.h"

#include <algorithm>

#include "foundation/SingletonUtility.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "shell/ShellRandom.h"

using namespace Platform;

namespace Tivolanti::Audio {
namespace {

// A stored integer; a key of another type is reported once and reads as the default.
int32_t StoredInt(const std::string& key, int32_t fallback) {
    if (!PlayerPrefs::HasKey(key)) return fallback;
    if (auto v = PreferenceStore::Current().GetInt(key)) return *v;
    LogWarning("[Music] preference '" + key + "' is not a whole number; using " + std::to_string(fallback));
    return fallback;
}

}  // namespace

// Copies the settings only. Mode, track index, routines and the cached audio source belong to one
// instance, and a copy must find its own source.
MusicController::MusicController(const MusicController& other)
    : Component(other), tracks(other.tracks), trackFiles(other.trackFiles), fadeDuration(other.fadeDuration) {}

std::vector<std::string> MusicController::ContentTrackFiles() {
    std::vector<std::string> files;
    for (const char* pattern : {"*.ogg", "*.wav", "*.flac"})
        for (auto& f : File::List(Paths::ContentPath() + "/audio/music", pattern)) files.push_back(f);
    // The stored track choice is an index into this list, so the order must not depend on the
    // patterns or the file listing.
    std::sort(files.begin(), files.end());
    return files;
}

MusicController* MusicController::DefaultController() {
    if (!IsDefaultControllerCreated()) {
        const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(DefaultTemplateName);
        // A template registered earlier under this path is used as it is; the lambda builds a
        // plain one only when none exists.
        if (!Templates::Exists(path))
            Templates::Register(path, [](SceneObject& root) {
                auto& source = root.AddComponent<Platform::AudioSource>();
                source.SetPlayOnAwake(false);
                source.SetVolume(0.6f);
                auto& music = root.AddComponent<MusicController>();
                music.trackFiles = ContentTrackFiles();
            });
        defaultController = Mervanta::Utilities::SingletonUtility::LoadSingleton<MusicController>(DefaultTemplateName);
    }
    return defaultController.Get();
}

bool MusicController::IsDefaultControllerCreated() { return static_cast<bool>(defaultController); }

Platform::AudioSource* MusicController::AudioSource() {
    if (!audioSource_) audioSource_ = GetComponent<Platform::AudioSource>();
    return audioSource_.Get();
}

void MusicController::Awake() {
    if (!sceneObject().Parent()) DontDestroyOnLoad(sceneObject());
    // Must be read before a fade changes the volume, since FadeRoutine treats this value as full
    // volume.
    if (auto* s = AudioSource()) audioSourceDefaultVolume_ = s->volume();
}

void MusicController::Start() { ApplyStoredChoice(); }

void MusicController::ApplyStoredChoice() {
    // Off outranks random, and random outranks a fixed track. With nothing stored the defaults 0
    // and 1 lead to PlayRandom.
    if (StoredInt(MusicOffKey, 0) != 0)
        Mute();
    else if (StoredInt(MusicRandomKey, 1) != 0)
        PlayRandom();
    else
        Play(StoredInt(MusicTrackKey, 0));
}

AudioClip* MusicController::TrackToPlay() const {
    if (trackToPlayIndex_ < 0 || size_t(trackToPlayIndex_) >= tracks.size()) return nullptr;
    return tracks[size_t(trackToPlayIndex_)].Get();
}

AudioClip* MusicController::GetTrack(int trackIndex) {
    if (trackIndex < 0 || trackIndex >= TrackCount()) return nullptr;
    const size_t i = size_t(trackIndex);
    if (i >= tracks.size()) tracks.resize(i + 1);
    if (!tracks[i] && i < trackFiles.size())
        if (AudioClip* clip = AudioClip::LoadStreamed(trackFiles[i])) tracks[i] = clip;
    return tracks[i].Get();
}

void MusicController::ChooseRandomPlayableTrack() {
    // A file that cannot be decoded is passed over (its load logged once).
    for (int tries = 0; tries < std::max(1, TrackCount()); ++tries) {
        trackToPlayIndex_ = GetRandomTrack();
        if (trackToPlayIndex_ < 0 || GetTrack(trackToPlayIndex_)) return;
    }
    trackToPlayIndex_ = -1;
}

int MusicController::GetRandomTrack() const {
    std::vector<int> others;
    // With three tracks and 1 current, the draw is between 0 and 2. A single track that is already
    // current is returned again.
    for (int i = 0; i < TrackCount(); ++i)
        if (i != trackToPlayIndex_) others.push_back(i);
    if (others.empty()) return trackToPlayIndex_;
    return others[UI::RandomIndex(others.size())];
}

void MusicController::Play(int trackIndex) {
    AudioClip* track = GetTrack(trackIndex);
    // Choosing the track that random mode is playing still goes through, because it must now loop.
    // A track that cannot be loaded leaves the music as it is.
    if (!track || (trackIndex == trackToPlayIndex_ && mode_ == PlayMode::Explicit)) return;
    mode_ = PlayMode::Explicit;
    trackToPlayIndex_ = trackIndex;
    StartCrossFading();
    Events::Notify(TrackChanged, this);
}

void MusicController::PlayRandom() {
    if (mode_ == PlayMode::Random) return;
    mode_ = PlayMode::Random;
    ChooseRandomPlayableTrack();
    StartCrossFading();
    // Has to follow StartCrossFading, which also stops the waiting routine; the other way round
    // the wait for the next track would be cancelled at once.
    WaitForCurrentAudioToFinish();
    Events::Notify(TrackChanged, this);
}

void MusicController::Mute() {
    StopCrossFading();
    mode_ = PlayMode::None;
    trackToPlayIndex_ = -1;
    if (auto* s = AudioSource()) s->Stop();
    Events::Notify(TrackChanged, this);
}

void MusicController::StartCrossFading() {
    StopCrossFading();
    crossFadeRoutine_ = StartRoutine(FadeRoutine());
}

void MusicController::StopCrossFading() {
    if (crossFadeRoutine_) StopRoutine(crossFadeRoutine_);
    crossFadeRoutine_ = {};
    if (nextTrackRoutine_) StopRoutine(nextTrackRoutine_);
    nextTrackRoutine_ = {};
}

float MusicController::EffectiveFadeDuration(const AudioClip* track) const {
    const float fade = std::max(0.0f, fadeDuration);
    // The limit of a quarter leaves short tracks time at full volume: with a 3 second fade an 8
    // second track fades over 2 seconds, and SecondsBeforeNextTrack gives 8 - 2 * 2 = 4.
    return track ? std::min(fade, track->length() / 4) : fade;
}

float MusicController::SecondsBeforeNextTrack(const AudioClip* track) const {
    if (!track) return 0;
    return std::max(0.0f, track->length() - 2 * EffectiveFadeDuration(track));
}

void MusicController::WaitForCurrentAudioToFinish() {
    if (nextTrackRoutine_) StopRoutine(nextTrackRoutine_);
    nextTrackRoutine_ = {};
    // With one track (or none) there is nothing to change to: the track loops.
    const AudioClip* track = TrackToPlay();
    if (!track || TrackCount() < 2 || track->length() <= 0) return;
    nextTrackRoutine_ = StartRoutine(NextTrackRoutine(SecondsBeforeNextTrack(track)));
}

Routine MusicController::NextTrackRoutine(float seconds) {
    co_await RealSeconds{seconds};
    // Cleared before the call, or WaitForCurrentAudioToFinish would stop the routine it is running
    // in.
    nextTrackRoutine_ = {};
    CurrentAudioFinished();
}

void MusicController::CurrentAudioFinished() {
    ChooseRandomPlayableTrack();
    if (crossFadeRoutine_) StopRoutine(crossFadeRoutine_);
    crossFadeRoutine_ = StartRoutine(FadeRoutine());
    WaitForCurrentAudioToFinish();
}

Routine MusicController::FadeRoutine() {
    Platform::AudioSource* source = AudioSource();
    if (!source) co_return;
    const float full = audioSourceDefaultVolume_;
    // The lower bound avoids a division by zero when fadeDuration is 0. With full volume 0.6 and a
    // 3 second fade the rate is 0.2 a second; the incoming track sets it for both directions.
    const float fade = std::max(1e-3f, EffectiveFadeDuration(TrackToPlay()));
    const float rate = full / fade;
    while (source->isPlaying() && source->volume() > 0) {
        source->SetVolume(std::clamp(source->volume() - rate * Time::unscaledDeltaTime(), 0.0f, full));
        co_await NextFrame{};
    }
    source->Stop();
    co_await NextFrame{};
    AudioClip* track = TrackToPlay();
    if (!track) co_return;
    source->SetClip(track);
    // A lone track in random mode loops as well.
    source->SetLoop(mode_ == PlayMode::Explicit || TrackCount() < 2);
    source->Play();
    // Skipped when the volume is already full, as when nothing was playing before: the first track
    // then starts without a fade.
    while (source->volume() < full) {
        source->SetVolume(std::clamp(source->volume() + rate * Time::unscaledDeltaTime(), 0.0f, full));
        co_await NextFrame{};
    }
}

void AudioButton::SetupUI(MusicController::PlayMode playMode, int trackIndex) {
    // The index counts only in Explicit mode; a button for another mode matches whatever track is
    // playing.
    const bool match = playMode == targetPlayMode &&
                       (playMode != MusicController::PlayMode::Explicit || trackIndex == targetTrackIndex);
    if (auto* o = enabledSceneObject.Get()) o->SetActive(match);
}

}  // namespace Tivolanti::Audio
