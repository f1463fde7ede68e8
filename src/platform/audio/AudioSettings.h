#pragma once
#include <memory>

#include "platform/audio/AudioOutput.h"

namespace Platform {

class AudioMixer;
class HeadlessAudioOutput;

enum class AudioOutputKind { Silent, Sdl };

// The engine's one mixer and its current output. Until an output is chosen
// the silent one is used, so tests and headless runs need no set-up.
class AudioSettings {
public:
    static AudioMixer& Mixer();
    // Stops the current output and starts this one. A null output, or one
    // that fails to start, gives the silent output; false then.
    static bool SetOutput(std::unique_ptr<AudioOutput> output);
    // SDL falls back to the silent output when no device can be opened.
    static bool SetOutput(AudioOutputKind kind);
    static AudioOutput& Output();
    // The current output when it is the silent one, else none.
    static HeadlessAudioOutput* Silent();
    static int outputSampleRate();
    // Stops every sound and goes back to the silent output (shutdown, tests).
    static void Reset();
};

}  // namespace Platform
