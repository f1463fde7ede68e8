/*
 * Keeps the one mixer and the output that drains it in a static built on first use. SetOutput
 * stops and frees the old output, starts the new one on the shared mixer and turns to the silent
 * output when there is none to start or the start fails.
 */
#include "platform/audio/AudioSettings.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/HeadlessAudioOutput.h"
#include "platform/audio/SdlAudioOutput.h"

namespace Platform {
namespace {
struct AudioState {
    AudioMixer mixer;
    std::unique_ptr<AudioOutput> output;  // declared after the mixer: stops before it goes
    ~AudioState() {
        if (output) output->Stop();
    }
};
AudioState& State() {
    static AudioState state;
    return state;
}
void StartSilent(AudioState& s) {
    s.output = std::make_unique<HeadlessAudioOutput>();
    s.output->Start(s.mixer);
}
}  // namespace

AudioMixer& AudioSettings::Mixer() { return State().mixer; }

bool AudioSettings::SetOutput(std::unique_ptr<AudioOutput> output) {
    auto& s = State();
    if (s.output) s.output->Stop();
    s.output.reset();
    // An output is stored only after Start succeeded, so a failed one is destroyed with the
    // parameter.
    if (output && output->Start(s.mixer)) {
        s.output = std::move(output);
        return true;
    }
    StartSilent(s);
    return false;
}

bool AudioSettings::SetOutput(AudioOutputKind kind) {
    if (kind == AudioOutputKind::Sdl) return SetOutput(std::make_unique<SdlAudioOutput>());
    return SetOutput(std::make_unique<HeadlessAudioOutput>());
}

AudioOutput& AudioSettings::Output() {
    auto& s = State();
    if (!s.output) StartSilent(s);
    return *s.output;
}

HeadlessAudioOutput* AudioSettings::Silent() { return dynamic_cast<HeadlessAudioOutput*>(&Output()); }

int AudioSettings::outputSampleRate() {
    // Called for its effect: with no output yet, this starts the silent one, which sets the
    // mixer's format.
    Output();
    return Mixer().SampleRate();
}

void AudioSettings::Reset() {
    auto& s = State();
    s.mixer.StopAll();
    s.mixer.SetMasterVolume(1.0f);
    s.mixer.SetPaused(false);
    SetOutput(nullptr);
}

}  // namespace Platform
