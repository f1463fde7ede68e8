/*
 * Turns the calls on a scene component into operations on mixer voices. One voice id stands for
 * the main clip and a list holds the one-shots, each with its own volume scale; id 0 means no
 * voice. Setters store the value and push it to the running voices, while a time set without a
 * live voice waits in startTime_ for the next Play.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace Platform {
namespace {
// Non-finite input is caught first because std::clamp would pass NaN through: an infinite pitch
// becomes 1, a pitch of 20 becomes 8.
float Sanitize(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
}  // namespace

// The voice, the start time and the one-shots keep their defaults, so stopping or destroying the
// copy cannot stop the original's sounds.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      mute_(other.mute_),
      playOnAwake_(other.playOnAwake_) {}

void AudioSource::SetClip(AudioClip* clip) {
    if (clip == clip_.Get()) return;
    if (voice_) {
        AudioSettings::Mixer().Stop(voice_);
        voice_ = 0;
    }
    clip_ = clip;
    startTime_ = 0;
}

void AudioSource::SetVolume(float volume) {
    volume_ = Sanitize(volume, 0.0f, 1.0f, 1.0f);
    PushSettings();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = Sanitize(pitch, 0.01f, 8.0f, 1.0f);
    PushSettings();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    PushSettings();
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    PushSettings();
}

void AudioSource::PushSettings() {
    auto& mixer = AudioSettings::Mixer();
    if (voice_) mixer.SetSettings(voice_, {volume_, pitch_, loop_, mute_});
    // One-shots keep their own scale and never loop: at volume 0.5, a shot with scale 0.4 plays at
    // 0.2.
    for (auto& shot : oneShots_) mixer.SetSettings(shot.voice, {volume_ * shot.scale, pitch_, false, mute_});
}

bool AudioSource::CanPlay(const char* what) const {
    if (IsActiveAndEnabled()) return true;
    LogWarning(std::string("AudioSource: cannot ") + what + " on the disabled source '" +
               (HasOwner() ? sceneObject().Name() : Name()) + "'");
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    auto& mixer = AudioSettings::Mixer();
    // Only a live, paused voice resumes here. One that still plays or has ended is stopped below
    // and started anew.
    if (voice_ && mixer.IsLive(voice_) && mixer.IsPaused(voice_)) {
        mixer.SetPaused(voice_, false);
        return;
    }
    if (voice_) mixer.Stop(voice_);
    voice_ = 0;
    AudioClip* c = clip_.Get();
    if (!c) return;
    // The silent output hooks itself to the current engine here, which may not be the one it was
    // started under.
    AudioSettings::Output().Attach();
    voice_ = mixer.Play(c->Data(), {volume_, pitch_, loop_, mute_}, startTime_);
    startTime_ = 0;
}

void AudioSource::Stop() {
    auto& mixer = AudioSettings::Mixer();
    if (voice_) mixer.Stop(voice_);
    voice_ = 0;
    startTime_ = 0;
    StopOneShots();
}

void AudioSource::StopOneShots() {
    auto& mixer = AudioSettings::Mixer();
    for (auto& shot : oneShots_) mixer.Stop(shot.voice);
    oneShots_.clear();
}

void AudioSource::Pause() {
    auto& mixer = AudioSettings::Mixer();
    if (voice_) mixer.SetPaused(voice_, true);
    for (auto& shot : oneShots_) mixer.SetPaused(shot.voice, true);
}

void AudioSource::UnPause() {
    auto& mixer = AudioSettings::Mixer();
    if (voice_) mixer.SetPaused(voice_, false);
    for (auto& shot : oneShots_) mixer.SetPaused(shot.voice, false);
}

bool AudioSource::isPlaying() const {
    auto& mixer = AudioSettings::Mixer();
    return voice_ && mixer.IsLive(voice_) && !mixer.IsPaused(voice_);
}

float AudioSource::time() const {
    auto& mixer = AudioSettings::Mixer();
    if (voice_ && mixer.IsLive(voice_)) return float(mixer.Position(voice_));
    return startTime_;
}

void AudioSource::SetTime(float seconds) {
    const AudioClip* c = clip_.Get();
    // Without a clip the length is 0, so the time becomes 0.
    const float length = c ? c->length() : 0.0f;
    const float t = Sanitize(seconds, 0.0f, length, 0.0f);
    auto& mixer = AudioSettings::Mixer();
    if (voice_ && mixer.IsLive(voice_))
        mixer.SetPosition(voice_, t);
    else
        startTime_ = t;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (!clip || !CanPlay("play a one-shot")) return;
    auto& mixer = AudioSettings::Mixer();
    // Ended shots are dropped on each new one, which keeps the list from growing without end.
    std::erase_if(oneShots_, [&](const OneShot& s) { return !mixer.IsLive(s.voice); });
    const float scale = Sanitize(volumeScale, 0.0f, 1.0f, 1.0f);
    AudioSettings::Output().Attach();
    if (uint32_t v = mixer.Play(clip->Data(), {volume_ * scale, pitch_, false, mute_})) oneShots_.push_back({v, scale});
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace Platform
