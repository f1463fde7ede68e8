#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Tivolanti::Audio {

// The background music across all screens: one chosen track looped, a
// random sequence, or silence; changes fade out and in. Fades and the
// timing of the random sequence run on unscaled time.
class MusicController : public Platform::Component {
public:
    enum class PlayMode { None = 0, Explicit = 1, Random = 2 };

    static inline const std::string DefaultTemplateName = "MusicController";
    static inline const std::string MusicTrackKey = "MusicTrack";
    static inline const std::string MusicOffKey = "MusicOff";
    static inline const std::string MusicRandomKey = "MusicRandom";

    static MusicController* DefaultController();
    static bool IsDefaultControllerCreated();
    // The track files of content/audio/music, in file name order.
    static std::vector<std::string> ContentTrackFiles();

    Platform::Event<MusicController*> TrackChanged;

    Platform::AudioSource* AudioSource();
    // Clips given directly; files are decoded into it when first played.
    const std::vector<Platform::Ref<Platform::AudioClip>>& Tracks() const { return tracks; }
    int TrackCount() const { return int(std::max(tracks.size(), trackFiles.size())); }
    float FadeDuration() const { return fadeDuration; }
    PlayMode Mode() const { return mode_; }
    Platform::AudioClip* TrackToPlay() const;
    // The index of TrackToPlay, -1 when none.
    int TrackToPlayIndex() const { return trackToPlayIndex_; }
    float FullVolume() const { return audioSourceDefaultVolume_; }

    void Play(int trackIndex);
    void PlayRandom();
    void Mute();
    // Decodes a track file on first use; none outside 0 … count − 1 or when it cannot be read.
    Platform::AudioClip* GetTrack(int trackIndex);
    // A uniformly random track index other than TrackToPlay's; the only one when there is one; -1 for none.
    int GetRandomTrack() const;
    void ChooseRandomPlayableTrack();
    void StartCrossFading();
    void StopCrossFading();
    void WaitForCurrentAudioToFinish();
    void CurrentAudioFinished();
    // Seconds from choosing a track in random mode to the start of the next fade.
    float SecondsBeforeNextTrack(const Platform::AudioClip* track) const;
    // The fade used for this track: at most a quarter of it.
    float EffectiveFadeDuration(const Platform::AudioClip* track) const;
    // Reads the stored choice (done when the controller starts).
    void ApplyStoredChoice();

    // Scene values.
    std::vector<Platform::Ref<Platform::AudioClip>> tracks;
    // Opened (streamed from the file) when first played.
    std::vector<std::string> trackFiles;
    float fadeDuration = 1.5f;

    MusicController() = default;
    MusicController(const MusicController& other);

protected:
    void Awake() override;
    void Start() override;

private:
    Platform::Routine FadeRoutine();
    Platform::Routine NextTrackRoutine(float seconds);
    static inline Platform::Ref<MusicController> defaultController;
    Platform::Ref<Platform::AudioSource> audioSource_;
    float audioSourceDefaultVolume_ = 1;
    PlayMode mode_ = PlayMode::None;
    int trackToPlayIndex_ = -1;
    Platform::RoutineHandle crossFadeRoutine_;
    Platform::RoutineHandle nextTrackRoutine_;
};

// Marks the audio popup's button that matches the current choice.
class AudioButton : public Platform::Component {
public:
    MusicController::PlayMode TargetPlayMode() const { return targetPlayMode; }
    int TargetTrackIndex() const { return targetTrackIndex; }
    Platform::SceneObject* EnabledSceneObject() const { return enabledSceneObject.Get(); }
    void SetupUI(MusicController::PlayMode playMode, int trackIndex);

    // Scene values.
    MusicController::PlayMode targetPlayMode = MusicController::PlayMode::None;
    int targetTrackIndex = 0;
    Platform::Ref<Platform::SceneObject> enabledSceneObject;
};

// Holds a sound clip for scene-configured callbacks.
class AudioClipLink : public Platform::Component {
public:
    Platform::AudioClip* AudioClip() const { return audioClip.Get(); }
    Platform::Ref<Platform::AudioClip> audioClip;
};

}  // namespace Tivolanti::Audio
