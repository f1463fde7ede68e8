/*
 * Feeds the mixer's samples to the default sound device through SDL. Start looks for signs of a
 * device, initialises SDL audio, opens the device paused, passes the granted format to the mixer
 * and only then lets it run. From there SDL calls Callback on its own thread. Stop takes back
 * whatever Start had completed, so it also serves a failed start and can be called twice.
 */
#include "platform/audio/SdlAudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

namespace Platform {

namespace {
// Without a sound server or a sound card, probing SDL's drivers only fills
// the terminal with the sound library's complaints; an explicit driver is trusted.
bool SoundDeviceMayExist() {
    auto has = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (has("SDL_AUDIODRIVER") || has("PULSE_SERVER") || has("PIPEWIRE_REMOTE")) return true;
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path dir(runtime);
        if (std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec))
            return true;
    }
    // ALSA names its playback and capture nodes with the prefix pcm; control or timer nodes alone
    // do not count. If the directory cannot be opened, the loop has nothing to visit.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}
}  // namespace

SdlAudioOutput::SdlAudioOutput(int sampleRate, int bufferFrames)
    : sampleRate_(std::max(sampleRate, 8000)), bufferFrames_(std::clamp(bufferFrames, 64, 8192)) {}

SdlAudioOutput::~SdlAudioOutput() { Stop(); }

bool SdlAudioOutput::Start(AudioMixer& mixer) {
    Stop();
    if (!SoundDeviceMayExist()) {
        Log("Audio: no sound device found; sound stays silent");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "); sound stays silent");
        return false;
    }
    subsystem_ = true;
    mixer_ = &mixer;
    SDL_AudioSpec want{};
    want.freq = sampleRate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(bufferFrames_);
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL may change the rate and the channel count but not the sample format, so the callback can
    // rely on floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        LogWarning(std::string("Audio: cannot open the sound device (") + SDL_GetError() + "); sound stays silent");
        Stop();
        return false;
    }
    channels_ = have.channels;
    // The format is set before the device runs, so the callback sees it from its first call.
    mixer.SetFormat(have.freq, have.channels);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::Stop() {
    // The device closes before mixer_ is cleared, because the callback reads that pointer on SDL's
    // thread.
    if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    mixer_ = nullptr;
    // SDL counts initialisations, so only one that succeeded is given back.
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void SdlAudioOutput::Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(user);
    // The length is in bytes: 8192 bytes of stereo floats are 8192 / 4 / 2 = 1024 frames.
    const int frames = length / int(sizeof(float)) / std::max(self->channels_, 1);
    if (self->mixer_)
        self->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
    else
        SDL_memset(stream, 0, size_t(length));
}

}  // namespace Platform
