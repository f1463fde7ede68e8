#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"

namespace Platform {

// Plays one clip (and any number of one-shots) through the engine's mixer.
// Disabling or destroying the source stops its sounds; with playOnAwake it
// starts its clip whenever it becomes enabled.
class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy plays nothing yet: voices belong to one source.
    AudioSource(const AudioSource& other);

    AudioClip* clip() const { return clip_.Get(); }
    // A new clip stops the one that plays.
    void SetClip(AudioClip* clip);
    float volume() const { return volume_; }
    void SetVolume(float volume);  // 0..1
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);  // playback speed, 0.01..8
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    // Starts the clip from the start (or from a time set while it was
    // stopped); a paused clip resumes instead.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // The clip plays (not paused, not ended, not stopped).
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;
    void SetTime(float seconds);
    // Plays a clip over whatever plays, at volume times volumeScale.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void PushSettings();
    void StopOneShots();
    bool CanPlay(const char* what) const;

    Ref<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;
    uint32_t voice_ = 0;
    float startTime_ = 0;  // set with SetTime while stopped
    struct OneShot {
        uint32_t voice;
        float scale;
    };
    std::vector<OneShot> oneShots_;
};

}  // namespace Platform
