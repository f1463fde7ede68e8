/*
 * Keeps the playing voices in a list guarded by mutex_ and mixes them into output blocks. Play
 * adds a voice, and the control calls find it by id and raise its revision. Mix copies the running
 * voices into working_, renders each with MixVoice outside that lock, then writes positions back
 * where the revision is unchanged. Since working_ is used without the lock, only one thread may
 * call Mix.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Platform {
namespace {
// The lower limit keeps a voice moving; at pitch 0 it would never reach its end.
constexpr float MinPitch = 0.01f;
constexpr float MaxPitch = 8.0f;
}  // namespace

AudioMixer::AudioMixer(int sampleRate, int channels)
    : sampleRate_(std::max(sampleRate, 1)), channels_(std::clamp(channels, 1, 8)) {}

// Mix reads the format once at its start, so a change applies from the next block. The buffer
// passed to Mix must match the new channel count.
void AudioMixer::SetFormat(int sampleRate, int channels) {
    std::lock_guard lock(mutex_);
    sampleRate_ = std::max(sampleRate, 1);
    channels_ = std::clamp(channels, 1, 8);
}

int AudioMixer::SampleRate() const {
    std::lock_guard lock(mutex_);
    return sampleRate_;
}

int AudioMixer::Channels() const {
    std::lock_guard lock(mutex_);
    return channels_;
}

// Takes no lock itself: callers hold mutex_ and must keep holding it while they use the pointer,
// which points into voices_.
AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

AudioMixer::VoiceId AudioMixer::Play(std::shared_ptr<const AudioClipData> data, const VoiceSettings& settings,
                                     double startSeconds) {
    if (!data || data->Frames() == 0 || data->frequency <= 0) return 0;
    Voice v;
    // The file is opened before the lock is taken, so slow storage does not hold up Mix.
    if (data->IsStreamed() && !(v.stream = AudioStreamReader::Open(*data))) return 0;  // said why
    v.data = std::move(data);
    v.settings = settings;
    const double frames = double(v.data->Frames());
    // Positions are in clip frames: 1.5 s at 44100 Hz is 66150. A start beyond the end is clamped
    // to the end.
    v.position = std::clamp(startSeconds * v.data->frequency, 0.0, frames);
    std::lock_guard lock(mutex_);
    v.id = nextId_++;
    // Skips 0 when the counter wraps, because 0 means that nothing was started.
    if (nextId_ == 0) nextId_ = 1;
    const VoiceId id = v.id;
    voices_.push_back(std::move(v));
    return id;
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    // If a mix is under way, its copy of the voice still plays to the end of that block; the
    // write-back then finds no such id.
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioMixer::StopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) {
        v->paused = paused;
        ++v->revision;
    }
}

void AudioMixer::SetSettings(VoiceId id, const VoiceSettings& settings) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) {
        v->settings = settings;
        ++v->revision;
    }
}

void AudioMixer::SetPosition(VoiceId id, double seconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(id)) {
        v->position = std::clamp(seconds * v->data->frequency, 0.0, double(v->data->Frames()));
        v->ended = false;
        ++v->revision;
    }
}

bool AudioMixer::IsLive(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    return v && !v->ended;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    return v && v->paused;
}

// Moves in steps of one mixed block, since positions are written back only when Mix finishes.
double AudioMixer::Position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(id);
    return v && !v->ended ? v->position / v->data->frequency : 0.0;
}

int AudioMixer::LiveVoiceCount() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.ended; }));
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

void AudioMixer::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool AudioMixer::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    int rate, channels;
    float master;
    {
        std::lock_guard lock(mutex_);
        rate = sampleRate_;
        channels = channels_;
        master = masterVolume_;
        // clear keeps the capacity, so the vector allocates only when more voices run than before.
        working_.clear();
        if (!paused_)
            for (auto& v : voices_)
                if (!v.paused && !v.ended) working_.push_back(v);
    }
    const size_t count = size_t(frames) * size_t(channels);
    std::fill(out, out + count, 0.0f);
    for (auto& v : working_) {
        // A muted voice is still passed on with gain 0, so that it keeps its place in time.
        const float gain = v.settings.mute ? 0.0f : master * std::clamp(v.settings.volume, 0.0f, 1.0f);
        MixVoice(v, out, frames, channels, rate, gain);
    }
    // Clamps the finished sum, not each voice: two voices at 0.8 add up to 1.6 and come out as
    // 1.0.
    for (size_t i = 0; i < count; ++i) {
        const float s = out[i];
        out[i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
    {
        std::lock_guard lock(mutex_);
        // If SetPosition ran during the mix, the revision differs and the mixed position is
        // discarded, so the seek is kept.
        for (auto& w : working_)
            if (Voice* v = Find(w.id); v && v->revision == w.revision) {
                v->position = w.position;
                v->ended = w.ended;
            }
        // An ended voice is gone: nothing refers to it but an id that now reads as not live.
        std::erase_if(voices_, [](const Voice& v) { return v.ended; });
    }
    working_.clear();  // releases clip data no voice holds any more
}

// Adds one voice to out, which Mix has already zeroed, and advances the position and ended flag of
// the working copy.
void AudioMixer::MixVoice(Voice& voice, float* out, int frames, int outChannels, int outRate, float gain) {
    const AudioClipData& d = *voice.data;
    const int64_t length = d.Frames();
    const int srcChannels = d.channels;
    if (length == 0) {
        voice.ended = true;
        return;
    }
    const float pitch =
        std::isfinite(voice.settings.pitch) ? std::clamp(voice.settings.pitch, MinPitch, MaxPitch) : 1.0f;
    // Clip frames per output frame: a 44100 Hz clip at 48000 Hz output steps 0.91875, or 1.8375 at
    // pitch 2.
    const double step = double(d.frequency) / double(outRate) * pitch;
    const double end = double(length);
    const bool loop = voice.settings.loop;
    double pos = voice.position;

    if (gain == 0.0f) {  // silent: only the position moves
        pos += step * frames;
        if (pos >= end) {
            if (loop)
                pos = std::fmod(pos, end);
            else
                voice.ended = true;
        }
        voice.position = pos;
        return;
    }

    const float* src = d.samples.data();
    // A streamed clip reads its file block by block, under the reader's lock.
    AudioStreamReader* stream = voice.stream.get();
    std::unique_lock<std::mutex> streamLock;
    if (stream) streamLock = std::unique_lock<std::mutex>(stream->Mutex());
    auto frameAt = [&](int64_t frame) -> const float* {
        return stream ? stream->Frame(frame) : src + frame * srcChannels;
    };
    // Maps channels: mono goes to every output, mono output gets the average, and otherwise the
    // source channels repeat, so stereo into four gives 0, 1, 0, 1.
    auto sample = [&](const float* f, int c) -> float {
        if (srcChannels == outChannels) return f[c];
        if (srcChannels == 1) return f[0];
        if (outChannels == 1) {
            float sum = 0;
            for (int k = 0; k < srcChannels; ++k) sum += f[k];
            return sum / float(srcChannels);
        }
        return f[c % srcChannels];
    };

    for (int i = 0; i < frames; ++i) {
        if (pos >= end) {
            if (!loop) {
                voice.ended = true;
                break;
            }
            pos = std::fmod(pos, end);
        }
        const int64_t i0 = int64_t(pos);
        // The weight of the next frame: position 10.25 between samples 0.4 and 0.8 gives 0.5.
        const float frac = float(pos - double(i0));
        int64_t i1 = i0 + 1;
        // The last frame blends into the first when looping, and otherwise with itself, so nothing
        // is read past the end.
        if (i1 >= length) i1 = loop ? 0 : i0;
        // The reader may refill its block for i1, so i0's samples are copied first.
        const float* f0 = frameAt(i0);
        float held[8];
        // copy_n returns the end of what it wrote, so subtracting srcChannels gives the start of
        // held.
        if (stream) f0 = std::copy_n(f0, srcChannels, held) - srcChannels;
        const float* f1 = frameAt(i1);
        float* o = out + size_t(i) * size_t(outChannels);
        for (int c = 0; c < outChannels; ++c) {
            const float a = sample(f0, c);
            const float b = sample(f1, c);
            o[c] += gain * (a + (b - a) * frac);
        }
        pos += step;
    }
    // Ends a voice whose last step reached the end exactly as the block filled up, instead of
    // keeping it live until the next Mix.
    if (!loop && pos >= end) voice.ended = true;
    voice.position = loop && pos >= end ? std::fmod(pos, end) : pos;
}

}  // namespace Platform
