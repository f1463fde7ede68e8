#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Platform {

// What a video file may ask of us. A clip is outside input: anything past
// these is refused before (or as soon as) it is seen, with errorReceived.
struct VideoLimits {
    int64_t maxFileBytes = int64_t(256) << 20;
    int maxWidth = 1920;
    int maxHeight = 1080;
    double maxDurationSeconds = 600;
    int64_t maxFrames = 600 * 60;
};

// Plays a video file into a texture and its sound track into the mixer.
//
// The source is `clip` (a path in the content directory; without an
// extension .mp4, .webm, .mkv, .mov and .ogv are tried) or, when `clip` is
// empty, `url` (a plain file path or a file:// address). Play opens it; the
// first frame goes on show in the player's next Update, which raises
// `started`. From then on each Update adds Time::deltaTime() x playbackSpeed
// to the playback clock and shows the last frame whose presentation time is
// at or before it, so the frame on show for a given clock is always the same
// (headless runs are frame-exact). At the end `loopPointReached` is raised;
// a looping player starts over (and raises it at every end), another one
// stops with its last frame on show. Open and decode failures, and clips past
// the limits, raise `errorReceived` (from the next Update) with one log line.
//
// Sound: the clip's own track is decoded (on a worker, while the first frame
// is being prepared) into the mixer's format and starts with the first frame,
// at pitch playbackSpeed:
//  - with no `audioSource`, straight into the mixer;
//  - through `audioSource` when it holds no clip (or the track the player gave
//    it): its volume and mute apply;
//  - when `audioSource` holds another clip, that clip is a separate sound
//    track which its owner starts (usually on `started`); the clip's own track
//    is then not played.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    // A copy plays nothing yet; it has the same settings.
    VideoPlayer(const VideoPlayer& other);
    ~VideoPlayer() override;

    Event<VideoPlayer*> started;           // the first frame is on show
    Event<VideoPlayer*> loopPointReached;  // the end was reached
    Event<VideoPlayer*> errorReceived;     // the clip cannot be opened or decoded

    std::string clip;
    std::string url;
    float playbackSpeed = 1;  // 0..8; read every frame
    bool isLooping = false;
    bool playOnAwake = false;
    // Game time (stops with a time scale of 0) or unscaled time (plays on
    // while the game is frozen, as a promotion between games must).
    enum class TimeUpdateMode { GameTime, UnscaledGameTime };
    TimeUpdateMode timeUpdateMode = TimeUpdateMode::GameTime;
    Ref<AudioSource> audioSource;

    // Opens the source when needed and plays; resumes a paused player. A
    // player that is not active and enabled does nothing (with a log line).
    void Play();
    void Pause();
    // Stops, closes the source and goes back to the start.
    void Stop();

    bool IsPlaying() const;
    // The source is open and its first frame decoded.
    bool IsPrepared() const;
    // Presentation time of the frame on show, seconds from the clip's start.
    double Time() const;
    // 0 when unknown.
    double Length() const;
    // RGBA frames, bottom row first like every Texture2D; none before the
    // first frame was decoded.
    Texture2D* Texture() const;
    std::string LastError() const;

    // The limits every player applies from its next Play (tests lower them).
    static const VideoLimits& Limits();
    static void SetLimits(const VideoLimits& limits);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Platform
