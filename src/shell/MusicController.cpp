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

MusicController::MusicController(const MusicController& other)
    : Component(other), tracks(other.tracks), fadeDuration(other.fadeDuration) {}

std::vector<Ref<AudioClip>> MusicController::ContentTracks() {
    std::vector<std::string> files;
    for (const char* pattern : {"*.ogg", "*.wav", "*.flac"})
        for (auto& f : File::List(Paths::ContentPath() + "/audio/music", pattern)) files.push_back(f);
    std::sort(files.begin(), files.end());
    std::vector<Ref<AudioClip>> out;
    for (auto& f : files)
        if (AudioClip* clip = AudioClip::Load(f)) out.emplace_back(clip);
    return out;
}

MusicController* MusicController::DefaultController() {
    if (!IsDefaultControllerCreated()) {
        const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(DefaultTemplateName);
        if (!Templates::Exists(path))
            Templates::Register(path, [](SceneObject& root) {
                auto& source = root.AddComponent<Platform::AudioSource>();
                source.SetPlayOnAwake(false);
                source.SetVolume(0.6f);
                auto& music = root.AddComponent<MusicController>();
                music.tracks = ContentTracks();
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
    if (auto* s = AudioSource()) audioSourceDefaultVolume_ = s->volume();
}

void MusicController::Start() { ApplyStoredChoice(); }

void MusicController::ApplyStoredChoice() {
    if (StoredInt(MusicOffKey, 0) != 0)
        Mute();
    else if (StoredInt(MusicRandomKey, 1) != 0)
        PlayRandom();
    else
        Play(StoredInt(MusicTrackKey, 0));
}

int MusicController::TrackToPlayIndex() const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (trackToPlay_ && tracks[i].Get() == trackToPlay_.Get()) return int(i);
    return -1;
}

AudioClip* MusicController::GetTrack(int trackIndex) const {
    if (trackIndex < 0 || size_t(trackIndex) >= tracks.size()) return nullptr;
    return tracks[size_t(trackIndex)].Get();
}

AudioClip* MusicController::GetRandomTrack() const {
    std::vector<AudioClip*> others;
    for (auto& t : tracks)
        if (t && t.Get() != trackToPlay_.Get()) others.push_back(t.Get());
    if (others.empty()) return trackToPlay_ ? trackToPlay_.Get() : nullptr;
    return others[UI::RandomIndex(others.size())];
}

void MusicController::Play(int trackIndex) {
    AudioClip* track = GetTrack(trackIndex);
    if (!track || (track == trackToPlay_.Get() && mode_ == PlayMode::Explicit)) return;
    mode_ = PlayMode::Explicit;
    trackToPlay_ = track;
    StartCrossFading();
    Events::Notify(TrackChanged, this);
}

void MusicController::PlayRandom() {
    if (mode_ == PlayMode::Random) return;
    mode_ = PlayMode::Random;
    trackToPlay_ = GetRandomTrack();
    StartCrossFading();
    WaitForCurrentAudioToFinish();
    Events::Notify(TrackChanged, this);
}

void MusicController::Mute() {
    StopCrossFading();
    mode_ = PlayMode::None;
    trackToPlay_ = nullptr;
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
    const AudioClip* track = trackToPlay_.Get();
    if (!track || tracks.size() < 2 || track->length() <= 0) return;
    nextTrackRoutine_ = StartRoutine(NextTrackRoutine(SecondsBeforeNextTrack(track)));
}

Routine MusicController::NextTrackRoutine(float seconds) {
    co_await RealSeconds{seconds};
    nextTrackRoutine_ = {};
    CurrentAudioFinished();
}

void MusicController::CurrentAudioFinished() {
    trackToPlay_ = GetRandomTrack();
    if (crossFadeRoutine_) StopRoutine(crossFadeRoutine_);
    crossFadeRoutine_ = StartRoutine(FadeRoutine());
    WaitForCurrentAudioToFinish();
}

Routine MusicController::FadeRoutine() {
    Platform::AudioSource* source = AudioSource();
    if (!source) co_return;
    const float full = audioSourceDefaultVolume_;
    const float fade = std::max(1e-3f, EffectiveFadeDuration(trackToPlay_.Get()));
    const float rate = full / fade;
    while (source->isPlaying() && source->volume() > 0) {
        source->SetVolume(std::clamp(source->volume() - rate * Time::unscaledDeltaTime(), 0.0f, full));
        co_await NextFrame{};
    }
    source->Stop();
    co_await NextFrame{};
    AudioClip* track = trackToPlay_.Get();
    if (!track) co_return;
    source->SetClip(track);
    // A lone track in random mode loops as well.
    source->SetLoop(mode_ == PlayMode::Explicit || tracks.size() < 2);
    source->Play();
    while (source->volume() < full) {
        source->SetVolume(std::clamp(source->volume() + rate * Time::unscaledDeltaTime(), 0.0f, full));
        co_await NextFrame{};
    }
}

void AudioButton::SetupUI(MusicController::PlayMode playMode, int trackIndex) {
    const bool match = playMode == targetPlayMode &&
                       (playMode != MusicController::PlayMode::Explicit || trackIndex == targetTrackIndex);
    if (auto* o = enabledSceneObject.Get()) o->SetActive(match);
}

}  // namespace Tivolanti::Audio
