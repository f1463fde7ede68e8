/*
 * Plays a video clip on a texture, with its sound track in step. Play finds the file, opens a
 * decoder and starts a worker on the sound; Update does the rest, showing the first frame, moving
 * a clock by scaled frame time and asking the decoder for the frame at that time. The decoder,
 * clock, sound and flags live in one State per player, which the worker also writes to, so it must
 * have finished before that State is cleared or freed. Stop does this and is the common way back
 * to the idle state, used by disabling, destruction, reopening and playback errors.
 */
#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/storage/Resources.h"
#include "platform/video/VideoDecoder.h"

namespace Platform {
namespace {

// One set of limits shared by all players. Play takes a copy, so a change affects clips opened
// later, not one already open.
VideoLimits& CurrentLimits() {
    static VideoLimits limits;
    return limits;
}

constexpr const char* ClipExtensions[] = {".mp4", ".webm", ".mkv", ".mov", ".ogv"};

// The dot must come after the last slash and not directly after it: "dir.v2/intro" and
// "dir/.hidden" have no extension, "dir/intro.mp4" has one. A name such as "intro.v2" counts as
// having one, so no other endings are tried for it.
bool HasExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
}

// The digit's value, 0 to 15, or -1 when the character is no hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file a url names: a plain path, or file:// with an empty or local host.
std::optional<std::string> FileOfUrl(const std::string& url, std::string* error) {
    const size_t scheme = url.find("://");
    // Without a scheme the text is a path already and is returned untouched; percent signs, '?'
    // and '#' in it stay literal.
    if (scheme == std::string::npos) return url;
    std::string name = url.substr(0, scheme);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "http" || name == "https") {
        *error = "network addresses are not played yet";
        return std::nullopt;
    }
    if (name != "file") {
        *error = "unsupported address";
        return std::nullopt;
    }
    std::string rest = url.substr(scheme + 3);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return *error = "unsupported address", std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return *error = "files on other hosts are not played", std::nullopt;
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        // Decodes an escape only when two hex digits follow: "%20" gives 2 * 16 + 0 = 32, a space.
        // A malformed one is kept as written. As escapes are handled first, "%23" puts a '#' in
        // the name, while a bare '#' ends the path.
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
            const char c = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            // A zero byte would cut the name short in file functions that take C strings.
            if (c == '\0') return *error = "unsupported address", std::nullopt;
            path += c;
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    return path;
}

}  // namespace

// Playback state of one player. The sound worker holds a reference to it, so it must stay at one
// address while soundFuture is valid.
struct VideoPlayer::State {
    std::unique_ptr<VideoDecoder> decoder;
    std::string openedClip, openedUrl;  // what the decoder was opened from
    std::shared_ptr<VideoInput> input;
    Ref<Texture2D> texture;
    std::string lastError;
    bool playing = false;
    bool paused = false;
    bool shown = false;  // the first frame is on show and `started` was raised
    // Set when Play fails; the next Update raises errorReceived, so listeners are not called from
    // inside Play.
    bool errorPending = false;
    double clock = 0;  // playback time, seconds from the first frame

    // The clip's own sound track, decoded on a worker while the first frame waits.
    std::future<std::shared_ptr<const AudioClipData>> soundFuture;
    std::string soundError;
    bool soundDamaged = false;  // the file is broken: the whole clip fails
    std::shared_ptr<std::atomic<bool>> cancelSound;
    std::shared_ptr<const AudioClipData> sound;
    Ref<AudioClip> soundClip;       // the asset given to audioSource
    AudioMixer::VoiceId voice = 0;  // the voice of direct output
    bool soundOnSource = false;     // our track plays on audioSource
    // The clamped speed last given to the sound; Update compares against it to notice a change.
    float soundSpeed = 1;

    ~State() { CancelSound(); }
    // Raises the flag, then waits, because the worker writes soundError and soundDamaged into this
    // State. The destructor calls it before any member is destroyed. Without a worker it does
    // nothing.
    void CancelSound() {
        if (cancelSound) cancelSound->store(true);
        if (soundFuture.valid()) soundFuture.wait();
        soundFuture = {};
        cancelSound.reset();
    }
};

const VideoLimits& VideoPlayer::Limits() { return CurrentLimits(); }
void VideoPlayer::SetLimits(const VideoLimits& limits) { CurrentLimits() = limits; }

VideoPlayer::VideoPlayer() : state_(std::make_unique<State>()) {}

// Copies the settings but gives the copy a fresh State, so it starts idle and opens its own
// decoder and texture.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Component(other),
      clip(other.clip),
      url(other.url),
      playbackSpeed(other.playbackSpeed),
      isLooping(other.isLooping),
      playOnAwake(other.playOnAwake),
      timeUpdateMode(other.timeUpdateMode),
      audioSource(other.audioSource),
      state_(std::make_unique<State>()) {}

VideoPlayer::~VideoPlayer() = default;

namespace {
// Keeps speed within 0 to 8: -2 becomes 0 and 20 becomes 8. NaN and infinity become 1, as clamp
// would let NaN through.
float ClampSpeed(float speed) { return std::isfinite(speed) ? std::clamp(speed, 0.0f, 8.0f) : 1.0f; }
}  // namespace

void VideoPlayer::Play() {
    State& s = *state_;
    if (!IsActiveAndEnabled()) {
        LogWarning("VideoPlayer: cannot play on the disabled player '" + (HasOwner() ? sceneObject().Name() : Name()) +
                   "'");
        return;
    }
    // Compares with what was opened, not with what is set now, so changing clip or url makes the
    // next Play reopen even in mid-playback.
    const bool sameSource = s.decoder && s.openedClip == clip && s.openedUrl == url;
    if (sameSource && s.playing) {
        if (s.paused) {
            s.paused = false;
            // Sound resumes with the picture.
            if (s.voice) AudioSettings::Mixer().SetPaused(s.voice, false);
            if (s.soundOnSource)
                if (AudioSource* source = audioSource.Get(); source && source->clip() == s.soundClip.Get())
                    source->UnPause();
        }
        return;
    }
    if (sameSource && !s.playing) {
        // Played to its end before: from the start again.
        if (!s.decoder->Rewind()) {
            s.lastError = s.decoder->Error();
            // With the decoder gone, control falls through to Stop and opens the clip anew.
            s.decoder.reset();
        } else {
            s.playing = true;
            s.paused = false;
            // Makes Update show the first frame and raise started again. The decoded sound is
            // still held, so it restarts without another worker.
            s.shown = false;
            s.clock = 0;
            return;
        }
    }
    // Must come before the opened names are set, since Stop clears them.
    Stop();

    s.openedClip = clip;
    s.openedUrl = url;
    const std::string what = !clip.empty() ? clip : url;
    // Dropping the decoder also makes sameSource false, so calling Play again retries the open.
    auto fail = [&](std::string reason) {
        s.lastError = reason;
        s.errorPending = true;
        s.decoder.reset();
        s.input.reset();
        LogWarning("VideoPlayer: cannot play '" + what + "': " + reason);
    };
    std::string error;
    std::optional<std::string> path;
    if (!clip.empty()) {
        if (HasExtension(clip)) {
            path = Resources::ResolvePath(clip);
            if (path && !Resources::Exists(clip)) path.reset();
        } else {
            for (const char* ext : ClipExtensions)
                if (Resources::Exists(clip + ext)) {
                    path = Resources::ResolvePath(clip + ext);
                    break;
                }
        }
        if (!path) return fail("no such clip in the content");
    } else if (!url.empty()) {
        path = FileOfUrl(url, &error);
        if (!path) return fail(error);
    } else {
        return fail("no clip or address set");
    }

    const VideoLimits limits = Limits();
    s.input = VideoInput::FromFile(*path, limits, &error);
    if (!s.input) return fail(error);
    s.decoder = std::make_unique<VideoDecoder>();
    if (!s.decoder->Open(s.input, limits)) return fail(s.decoder->Error());

    // The separate-track case leaves the clip's own sound alone.
    AudioSource* source = audioSource.Get();
    const bool separateTrack = source && source->clip() && source->clip() != s.soundClip.Get();
    if (s.decoder->HasSoundTrack() && !separateTrack) {
        auto& mixer = AudioSettings::Mixer();
        const int rate = mixer.SampleRate(), channels = mixer.Channels();
        s.cancelSound = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<const VideoInput> input = s.input;
        auto cancel = s.cancelSound;
        // The worker shares ownership of the input and the cancel flag but refers to the State
        // directly. Its two result fields may be read only after get() or wait() on the future,
        // which orders those writes before the read.
        s.soundFuture = std::async(std::launch::async, [input, limits, rate, channels, cancel, &s] {
            std::string soundError;
            bool damaged = false;
            auto data = DecodeSoundTrack(*input, limits, rate, channels, &soundError, &damaged, cancel.get());
            s.soundError = soundError;
            s.soundDamaged = damaged;
            return data;
        });
    }
    s.lastError.clear();
    s.errorPending = false;  // an earlier failed Play is superseded
    s.playing = true;
    s.paused = false;
    s.shown = false;
    s.clock = 0;
}

void VideoPlayer::Pause() {
    State& s = *state_;
    if (!s.playing || s.paused) return;
    s.paused = true;
    if (s.voice) AudioSettings::Mixer().SetPaused(s.voice, true);
    if (s.soundOnSource)
        if (AudioSource* source = audioSource.Get(); source && source->clip() == s.soundClip.Get()) source->Pause();
}

// The worker is ended first, and the source lets go of our clip before that clip is destroyed. A
// source whose clip was since replaced is left alone. The texture and lastError are kept, so the
// last picture stays available. Calling it when idle is harmless.
void VideoPlayer::Stop() {
    State& s = *state_;
    s.CancelSound();
    if (s.voice) AudioSettings::Mixer().Stop(s.voice);
    s.voice = 0;
    if (AudioSource* source = audioSource.Get(); source && s.soundClip && source->clip() == s.soundClip.Get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
    if (AudioClip* own = s.soundClip.Get()) Object::Destroy(own);
    s.soundClip = nullptr;
    s.sound.reset();
    s.soundOnSource = false;
    s.decoder.reset();
    s.input.reset();
    s.openedClip.clear();
    s.openedUrl.clear();
    s.playing = false;
    s.paused = false;
    s.shown = false;
    s.clock = 0;
}

bool VideoPlayer::IsPlaying() const { return state_->playing && !state_->paused; }
bool VideoPlayer::IsPrepared() const { return state_->decoder != nullptr; }
// Reads 0 until the first frame is on show, then the time of the frame shown, which can lag the
// clock by up to a frame.
double VideoPlayer::Time() const { return state_->decoder && state_->shown ? state_->decoder->FrameTime() : 0.0; }
double VideoPlayer::Length() const { return state_->decoder ? state_->decoder->Length() : 0.0; }
Texture2D* VideoPlayer::Texture() const { return state_->texture.Get(); }
std::string VideoPlayer::LastError() const { return state_->lastError; }

void VideoPlayer::OnEnable() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() { Stop(); }

namespace {

// Puts the decoder's current frame on the texture, making or resizing it.
bool ShowFrame(VideoDecoder& decoder, Ref<Texture2D>& texture) {
    // The size is checked for each frame, so a change within the stream resizes the existing
    // texture and holders of it keep the same object. This has to precede ConvertTo, which fills
    // exactly width x height pixels.
    const int w = decoder.Width(), h = decoder.Height();
    Texture2D* t = texture.Get();
    if (!t) {
        t = AssetRegistry::Create<Texture2D>(w, h, "VideoFrame");
        texture = t;
    } else if (t->width() != w || t->height() != h) {
        t->Reinitialize(w, h);
    }
    if (!decoder.ConvertTo(t->Pixels())) return false;
    t->Apply();
    return true;
}

}  // namespace

void VideoPlayer::Update() {
    State& s = *state_;
    if (s.errorPending) {
        s.errorPending = false;
        Events::Notify(errorReceived, this);
        return;
    }
    if (!s.playing || !s.decoder) return;
    const float speed = ClampSpeed(playbackSpeed);

    // The reason is taken by value because callers pass the decoder's own error string, which Stop
    // destroys. The name is likewise built before Stop clears it.
    auto fail = [&](std::string reason) {
        const std::string what = !s.openedClip.empty() ? s.openedClip : s.openedUrl;
        LogWarning("VideoPlayer: cannot play '" + what + "': " + reason);
        Stop();
        s.lastError = reason;
        Events::Notify(errorReceived, this);
    };

    // Starts our track from its beginning, on the first frame and on each loop. It goes to
    // audioSource when that is empty or already holds our clip, and straight to the mixer when
    // there is no source; a source with another clip is left alone. Pitch is kept at 0.01 or
    // above, so speed 0 is done by pausing instead.
    auto startSound = [&] {
        if (!s.sound) return;
        s.soundSpeed = speed;
        AudioSource* source = audioSource.Get();
        if (source && (!source->clip() || source->clip() == s.soundClip.Get())) {
            if (!s.soundClip) s.soundClip = AssetRegistry::Create<AudioClip>("VideoSound", s.sound);
            source->SetClip(s.soundClip.Get());
            source->SetLoop(false);
            source->SetPitch(std::max(speed, 0.01f));
            if (source->IsActiveAndEnabled()) source->Play();
            if (speed <= 0) source->Pause();
            s.soundOnSource = true;
        } else if (!source) {
            auto& mixer = AudioSettings::Mixer();
            if (s.voice) mixer.Stop(s.voice);
            AudioSettings::Output().Attach();
            s.voice = mixer.Play(s.sound, {1.0f, std::max(speed, 0.01f), false, false});
            if (speed <= 0 && s.voice) mixer.SetPaused(s.voice, true);
        }
    };

    if (!s.shown) {
        if (s.soundFuture.valid()) {
            // Blocks until the whole track is decoded, so picture and sound start in the same
            // Update.
            s.sound = s.soundFuture.get();
            s.cancelSound.reset();
            if (s.soundDamaged) return fail(s.soundError);
            // A track we cannot decode leaves the picture to play on its own.
            if (!s.soundError.empty())
                LogWarning("VideoPlayer: '" + (!s.openedClip.empty() ? s.openedClip : s.openedUrl) +
                           "' plays without sound: " + s.soundError);
        }
        if (!ShowFrame(*s.decoder, s.texture)) return fail(s.decoder->Error().empty() ? "cannot convert its pixels"
                                                                                       : s.decoder->Error());
        // Clears the new-frame mark for the frame just shown; otherwise the next Update would
        // convert it again.
        s.decoder->TakeNewFrame();
        s.shown = true;
        s.clock = 0;
        startSound();
        Events::Notify(started, this);
        return;
    }
    // Leaves the clock still while paused; a speed change made meanwhile reaches the sound after
    // resuming.
    if (s.paused) return;

    // Our own sound follows speed changes.
    if (speed != s.soundSpeed) {
        s.soundSpeed = speed;
        if (s.voice) {
            auto& mixer = AudioSettings::Mixer();
            mixer.SetSettings(s.voice, {1.0f, std::max(speed, 0.01f), false, false});
            mixer.SetPaused(s.voice, speed <= 0);
        }
        if (s.soundOnSource)
            if (AudioSource* source = audioSource.Get(); source && source->clip() == s.soundClip.Get()) {
                source->SetPitch(std::max(speed, 0.01f));
                if (speed <= 0) source->Pause();
                else source->UnPause();
            }
    }

    const float dt = timeUpdateMode == TimeUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    // The clock runs in clip time: a 0.02 s frame at speed 2 adds 0.04 s.
    s.clock += double(dt) * double(speed);
    const VideoDecoder::Status status = s.decoder->Advance(s.clock);
    if (status == VideoDecoder::Status::Error) return fail(s.decoder->Error());
    // Updates often fall within the same video frame, so pixels are converted only when Advance
    // moved to another.
    if (s.decoder->TakeNewFrame() && !ShowFrame(*s.decoder, s.texture)) return fail("cannot convert its pixels");
    if (status != VideoDecoder::Status::End) return;

    if (!isLooping) {
        // The decoder stays open with its last frame on show, which lets a later Play rewind
        // instead of reopening.
        s.playing = false;
        Events::Notify(loopPointReached, this);
        return;
    }
    // Start over, keeping the part of the frame's time that ran past the end.
    const double over = std::max(0.0, s.clock - s.decoder->Length());
    if (!s.decoder->Rewind()) return fail(s.decoder->Error());
    // The remainder covers a step longer than the clip: length 0.5 and clock 1.7 leave 1.2 over,
    // which becomes 0.2. An unknown length of 0 restarts at 0, as fmod by zero gives NaN.
    s.clock = s.decoder->Length() > 0 ? std::fmod(over, s.decoder->Length()) : 0.0;
    if (s.clock > 0 && s.decoder->Advance(s.clock) == VideoDecoder::Status::Error) return fail(s.decoder->Error());
    // Rewind marks its first frame as new, so the picture is refreshed even when no Advance
    // followed.
    if (s.decoder->TakeNewFrame() && !ShowFrame(*s.decoder, s.texture)) return fail("cannot convert its pixels");
    startSound();
    Events::Notify(loopPointReached, this);
}

}  // namespace Platform
