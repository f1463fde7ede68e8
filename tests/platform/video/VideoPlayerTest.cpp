/*
 * Plays short generated clips through VideoPlayer and reads back from the shown texture which
 * frame is on it. MakePlayer hooks the player's three events to counters in the fixture, a test
 * calls Play and steps the engine, and Shown is compared with Due, the frame a 30 fps clip owes at
 * that clock. The first step after a fresh Play puts frame 0 on show and leaves the clock at 0, so
 * n further steps of 1/64 s mean n/64 s of playback. The clips are written once; limits and audio
 * settings are static and are reset around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "TestClips.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioOutput.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/video/VideoPlayer.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Clips shared by every case, made once.
struct Clips {
    TestSupport::TempDir dir{"tivolanti-video"};
    std::string plain, sound, faststart, mkv, wide;
    // Writes the files from one base spec, changing only what a case needs. The checks are EXPECT
    // because gtest's fatal ASSERT macros cannot be used in a constructor, so a clip that fails to
    // write is reported and the rest are still made.
    Clips() {
        plain = (dir.Path() / "plain.mp4").string();
        sound = (dir.Path() / "sound.mp4").string();
        faststart = (dir.Path() / "faststart.mp4").string();
        mkv = (dir.Path() / "plain.mkv").string();
        wide = (dir.Path() / "wide.mp4").string();
        VideoTest::ClipSpec want;
        EXPECT_TRUE(VideoTest::WriteClip(plain, want));
        VideoTest::ClipSpec withSound = want;
        withSound.soundSeconds = 1.0;
        EXPECT_TRUE(VideoTest::WriteClip(sound, withSound));
        VideoTest::ClipSpec front = want;
        front.fastStart = true;
        EXPECT_TRUE(VideoTest::WriteClip(faststart, front));
        VideoTest::ClipSpec matroska = withSound;
        matroska.container = "matroska";
        EXPECT_TRUE(VideoTest::WriteClip(mkv, matroska));
        VideoTest::ClipSpec large = want;
        large.width = 1936;
        large.height = 64;
        large.frames = 2;
        EXPECT_TRUE(VideoTest::WriteClip(wide, large));
    }
};

// Built on the first call and kept until the program ends. That call comes from inside a running
// test, so a failed write counts against that test, and later tests get the same files without a
// second attempt.
Clips& SharedClips() {
    static Clips clips;
    return clips;
}

class VideoPlayerTest : public TestSupport::EngineTest {
protected:
    // Both settings are static and would carry over from an earlier test, so each test starts from
    // the defaults. A smaller limit left behind would make ordinary clips fail.
    VideoPlayerTest() {
        AudioSettings::Reset();
        VideoPlayer::SetLimits(VideoLimits{});
    }
    ~VideoPlayerTest() override {
        VideoPlayer::SetLimits(VideoLimits{});
        AudioSettings::Reset();
    }

    // Step frames are exact binary fractions so clocks add up without rounding.
    static constexpr float Frame = 1.0f / 64.0f;

    // Returns a player that has not been started, so a caller can still set clip, speed or looping
    // before Play. The players of a test share the same three counters: two players that start
    // once each bring startedCount to 2.
    VideoPlayer& MakePlayer(const std::string& url) {
        SceneObject& o = SceneObject::Create("Video");
        VideoPlayer& p = o.AddComponent<VideoPlayer>();
        p.url = url;
        p.started.Add([this](VideoPlayer*) { ++startedCount; });
        p.loopPointReached.Add([this](VideoPlayer*) { ++endCount; });
        p.errorReceived.Add([this](VideoPlayer*) { ++errorCount; });
        return p;
    }
    // -2 means there is no texture yet and -1, from FrameNumber, a picture that is not one of the
    // test clips. Neither can equal a due frame, which starts at 0.
    int Shown(const VideoPlayer& p) { return p.Texture() ? VideoTest::FrameNumber(*p.Texture()) : -2; }
    // The frame a 30 fps clip must show at this playback time.
    static int Due(double t) { return int(std::floor(t * 30.0 + 1e-9)); }

    int startedCount = 0, endCount = 0, errorCount = 0;
};

// The clock advances by 1/64 s while a frame lasts 1/30 s, so some steps keep the picture and some
// change it. After 2 steps the clock is 0.031 s and frame 0 is still due; after 3 it is 0.047 s,
// 0.047 x 30 = 1.4, and frame 1 is due.
TEST_F(VideoPlayerTest, FirstFrameOnTheNextUpdateThenFramesFollowTheClock) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.Play();
    EXPECT_TRUE(p.IsPrepared());
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(startedCount, 0) << "started waits for the frame to be on show";
    EXPECT_NEAR(p.Length(), 1.0, 1e-3);
    Step(Frame);
    EXPECT_EQ(startedCount, 1);
    ASSERT_NE(p.Texture(), nullptr);
    EXPECT_EQ(p.Texture()->width(), 64);
    EXPECT_EQ(Shown(p), 0);
    EXPECT_EQ(p.Time(), 0.0);
    for (int n = 1; n <= 60; ++n) {
        Step(Frame);
        const double clock = n * double(Frame);
        ASSERT_EQ(Shown(p), Due(clock)) << "after " << n << " frames";
        // Time reports the start of the frame on show, not the running clock: at step 3 it must be
        // 1/30 s, although 3/64 s have passed.
        ASSERT_NEAR(p.Time(), Due(clock) / 30.0, 1e-6);
    }
    EXPECT_EQ(startedCount, 1);
    EXPECT_EQ(endCount, 0);
    EXPECT_EQ(errorCount, 0);
}

// Checks both sides of the 1 s end: 62 steps give 0.969 s and frame 29, 4 more give 1.031 s and
// the end event. Another 30 steps must neither repeat the event nor take the picture away.
TEST_F(VideoPlayerTest, EndIsReachedOnceAndTheLastFrameStays) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.Play();
    Step(Frame);
    StepFrames(62, Frame);  // 0.97 s: the last frame is on show, not yet over
    EXPECT_EQ(Shown(p), 29);
    EXPECT_EQ(endCount, 0);
    StepFrames(4, Frame);  // past 1 s
    EXPECT_EQ(endCount, 1);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(Shown(p), 29);
    StepFrames(30, Frame);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(startedCount, 1);
    // Playing again starts over.
    p.Play();
    Step(Frame);
    EXPECT_EQ(startedCount, 2);
    EXPECT_EQ(Shown(p), 0);
}

// 160 steps are 2.5 s, so the 1 s clip ends twice and is then 0.5 s into its third run, where
// frame 0.5 x 30 = 15 is due. Each end is reported, but the whole loop counts as one start.
TEST_F(VideoPlayerTest, LoopingStartsOverAndReportsEveryEnd) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.isLooping = true;
    p.Play();
    Step(Frame);
    StepFrames(160, Frame);  // 2.5 s
    EXPECT_EQ(endCount, 2);
    EXPECT_EQ(startedCount, 1);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(Shown(p), 15);
    EXPECT_NEAR(p.Time(), 0.5, 1e-6);
}

TEST_F(VideoPlayerTest, PlaybackSpeedScalesTheClock) {
    struct Case {
        float speed;
        int frames;    // steps of 1/64 s after the first frame
        int expected;  // frame on show
        bool ended;
    };
    // Steps / 64 x speed x 30 gives the frame: 32 steps at 0.5 are 0.25 s, 7.5, so frame 7; 34
    // steps at 2 are 1.0625 s, past the end, so the last frame 29 stays. Speed 0 still shows frame
    // 0 and holds it.
    const Case cases[] = {{0.5f, 32, 7, false}, {2.0f, 16, 15, false}, {2.0f, 34, 29, true}, {0.0f, 40, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        endCount = 0;
        VideoPlayer& p = MakePlayer(SharedClips().plain);
        p.playbackSpeed = c.speed;
        p.Play();
        Step(Frame);
        StepFrames(c.frames, Frame);
        EXPECT_EQ(Shown(p), c.expected);
        EXPECT_EQ(endCount, c.ended ? 1 : 0);
        Object::DestroyImmediate(&p.sceneObject());
    }
}

// Runs two players side by side on the same clip. Scale 0 for 32 steps leaves p at 0 s while the
// unscaled one reaches 0.5 s; scale 0.5 for 16 steps then adds 0.125 s to p and 0.25 s to the
// other, so frames 3 and 22 are due.
TEST_F(VideoPlayerTest, GameTimeScaleScalesTheClockUnlessThePlayerRunsOnUnscaledTime) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    VideoPlayer& unscaled = MakePlayer(SharedClips().plain);
    unscaled.timeUpdateMode = VideoPlayer::TimeUpdateMode::UnscaledGameTime;
    p.Play();
    unscaled.Play();
    Step(Frame);
    Platform::Time::SetTimeScale(0);
    StepFrames(32, Frame);
    EXPECT_EQ(Shown(p), 0);
    EXPECT_EQ(Shown(unscaled), Due(0.5)) << "a frozen game does not hold it";
    Platform::Time::SetTimeScale(0.5f);
    StepFrames(16, Frame);
    EXPECT_EQ(Shown(p), Due(0.125));
    EXPECT_EQ(Shown(unscaled), Due(0.75));
    StepFrames(16, Frame);
    EXPECT_EQ(Shown(p), Due(0.25));
    Platform::Time::SetTimeScale(1);
}

TEST_F(VideoPlayerTest, TheFrameForAClockDoesNotDependOnTheFrameRate) {
    VideoPlayer& fine = MakePlayer(SharedClips().plain);
    VideoPlayer& coarse = MakePlayer(SharedClips().plain);
    fine.Play();
    coarse.Play();
    Step(Frame);
    coarse.Pause();
    StepFrames(40, Frame);  // fine: 0.625 s in 40 small frames
    coarse.Play();
    fine.Pause();
    // Each large step spans 0.125 x 30 = 3.75 frames, so the player has to skip frames and still
    // land on floor(18.75) = 18.
    StepFrames(5, 0.125f);  // coarse: 0.625 s in 5 large ones
    EXPECT_EQ(Shown(fine), Due(0.625));
    EXPECT_EQ(Shown(coarse), Shown(fine));
    EXPECT_EQ(coarse.Time(), fine.Time());
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndStopGoesBackToTheStart) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.Play();
    Step(Frame);
    StepFrames(16, Frame);
    p.Pause();
    EXPECT_FALSE(p.IsPlaying());
    // 16 steps are 0.25 s, so frame 7 is held through the 32 paused steps. The resumed run adds
    // another 0.25 s and must reach frame 15; had the paused steps counted, the clock would be at
    // 1 s.
    const int held = Shown(p);
    StepFrames(32, Frame);
    EXPECT_EQ(Shown(p), held);
    p.Play();
    StepFrames(16, Frame);
    EXPECT_EQ(Shown(p), Due(0.5));
    p.Stop();
    EXPECT_FALSE(p.IsPrepared());
    EXPECT_EQ(p.Time(), 0.0);
    p.Play();
    Step(Frame);
    EXPECT_EQ(startedCount, 2);
    EXPECT_EQ(Shown(p), 0);
}

TEST_F(VideoPlayerTest, ContainersAndAddressForms) {
    const fs::path spaced = root_.Path() / "a clip.mp4";
    fs::copy_file(SharedClips().plain, spaced);
    fs::create_directories(contentDir_ / "video");
    fs::copy_file(SharedClips().plain, contentDir_ / "video" / "intro.mp4");
    struct Case {
        std::string clip, url;
    };
    // %20 has to be decoded to a space to find the copied file. The last row sets both members,
    // and only playing the clip instead of the url gives frame 15.
    const Case cases[] = {
        {"", SharedClips().mkv},
        {"", SharedClips().faststart},
        {"", "file://" + (root_.Path() / "a%20clip.mp4").string()},
        {"", "file://localhost" + spaced.string()},
        {"video/intro", ""},
        {"video/intro.mp4", "ignored when a clip is set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip + " | " + c.url);
        startedCount = errorCount = 0;
        VideoPlayer& p = MakePlayer(c.url);
        p.clip = c.clip;
        p.Play();
        Step(Frame);
        StepFrames(32, Frame);
        EXPECT_EQ(errorCount, 0) << p.LastError();
        EXPECT_EQ(startedCount, 1);
        EXPECT_EQ(Shown(p), Due(0.5));
        Object::DestroyImmediate(&p.sceneObject());
    }
}

TEST_F(VideoPlayerTest, CommonCodecsShowTheRightFrames) {
    struct Case {
        std::string codec, container, extension;
    };
    const Case cases[] = {{"libx264", "mp4", "mp4"},  {"libx264", "matroska", "mkv"}, {"libvpx", "webm", "webm"},
                          {"libtheora", "ogg", "ogv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec + " in " + c.container);
        if (!VideoTest::HasEncoder(c.codec)) {
            ADD_FAILURE() << "no " << c.codec << " encoder in this FFmpeg";
            continue;
        }
        VideoTest::ClipSpec want;
        want.codec = c.codec;
        want.container = c.container;
        want.soundSeconds = 1.0;
        const std::string path = (root_.Path() / ("clip." + c.extension)).string();
        ASSERT_TRUE(VideoTest::WriteClip(path, want));
        startedCount = endCount = errorCount = 0;
        VideoPlayer& p = MakePlayer(path);
        p.Play();
        Step(Frame);
        EXPECT_EQ(Shown(p), 0);
        for (int n = 1; n <= 62; ++n) {
            Step(Frame);
            ASSERT_EQ(Shown(p), Due(n * double(Frame))) << "after " << n << " frames";
        }
        StepFrames(4, Frame);
        EXPECT_EQ(errorCount, 0) << p.LastError();
        EXPECT_EQ(endCount, 1);
        EXPECT_EQ(Shown(p), 29);
        // Going back to the start works in every container.
        p.Play();
        Step(Frame);
        EXPECT_EQ(Shown(p), 0);
        StepFrames(40, Frame);
        EXPECT_EQ(Shown(p), Due(40 * double(Frame)));
        EXPECT_EQ(errorCount, 0) << p.LastError();
        Object::DestroyImmediate(&p.sceneObject());
    }
}

// Everything that is not a playable clip: one log line, errorReceived once, never started.
TEST_F(VideoPlayerTest, BadInputGivesOneErrorAndOneLogLine) {
    const auto good = VideoTest::ReadFile(SharedClips().plain);
    const auto front = VideoTest::ReadFile(SharedClips().faststart);
    VideoTest::ClipSpec soundFront;
    soundFront.soundSeconds = 1;
    soundFront.fastStart = true;
    const std::string soundFrontPath = (root_.Path() / "soundfront.mp4").string();
    ASSERT_TRUE(VideoTest::WriteClip(soundFrontPath, soundFront));
    const auto frontWithSound = VideoTest::ReadFile(soundFrontPath);
    auto file = [&](const std::string& name, std::vector<uint8_t> bytes) {
        const std::string path = (root_.Path() / name).string();
        VideoTest::WriteFile(path, bytes);
        return path;
    };
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t((i * 7919u) >> 3);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0,    0,   0,   1,   0,    0,    0,    1,    8, 6, 0, 0,  0,   0x1f, 0x15, 0xc4};
    fs::create_directories(contentDir_ / "video");
    struct Case {
        // The name is more than a label: the loop looks for "front" in it to decide whether a
        // start event is allowed.
        std::string name, clip, url;
    };
    // With the index at the end, half the file has lost it and nothing can start. With the index
    // in front, a cut file may open and fail later, when the player reaches data that is gone.
    const Case cases[] = {
        {"missing file", "", (root_.Path() / "nothing.mp4").string()},
        {"missing clip", "video/none", ""},
        {"clip outside the content", "../escape", ""},
        {"nothing set", "", ""},
        {"a directory", "", root_.Str()},
        {"empty file", "", file("empty.mp4", {})},
        {"garbage", "", file("garbage.mp4", garbage)},
        {"an image", "", file("image.mp4", png)},
        {"text", "", file("text.mp4", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'})},
        {"index at the end, cut in half", "",
         file("half.mp4", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)))},
        {"index at the front, cut in half", "",
         file("halffront.mp4", std::vector<uint8_t>(front.begin(), front.begin() + long(front.size() / 2)))},
        {"index at the front, last bytes cut", "",
         file("cutfront.mp4", std::vector<uint8_t>(front.begin(), front.end() - 200))},
        {"with sound, index at the front, last bytes cut", "",
         file("cutsound.mp4", std::vector<uint8_t>(frontWithSound.begin(), frontWithSound.end() - 300))},
        {"network address", "", "https://example.invalid/promo.mp4"},
        {"other scheme", "", "concat:a.mp4|b.mp4"},
        {"remote file host", "", "file://server/share/clip.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startedCount = errorCount = endCount = 0;
        log_.Clear();
        VideoPlayer& p = MakePlayer(c.url);
        p.clip = c.clip;
        p.Play();
        StepFrames(80, Frame);  // long enough for any clip to end
        EXPECT_EQ(errorCount, 1);
        // For names with "front" the expected value is startedCount itself, so the line only
        // demands that endCount is 0. For the others the sum must be 0, so neither event may come.
        // Renaming a row can therefore change what is checked.
        EXPECT_EQ(startedCount + endCount, c.name.find("front") != std::string::npos ? startedCount : 0)
            << "a damaged clip may start, but it never ends normally";
        EXPECT_EQ(endCount, 0);
        EXPECT_FALSE(p.IsPlaying());
        EXPECT_FALSE(p.LastError().empty());
        ASSERT_EQ(log_.Lines().size(), 1u);
        EXPECT_NE(log_.Lines()[0].find("VideoPlayer: cannot play"), std::string::npos) << log_.Lines()[0];
        Object::DestroyImmediate(&p.sceneObject());
    }
}

// The first five cases each set one limit below what the 64 x 64, 30 frame, 1 s clip needs and
// leave the others at their defaults, so a refusal can be laid to that limit.
TEST_F(VideoPlayerTest, ClipsPastTheLimitsAreRefused) {
    struct Case {
        std::string name;
        VideoLimits limits;
        std::string url;
    };
    VideoLimits size, width, height, duration, frames;
    size.maxFileBytes = 1000;
    width.maxWidth = 32;
    height.maxHeight = 32;
    duration.maxDurationSeconds = 0.5;
    frames.maxFrames = 10;
    const Case cases[] = {
        {"file size", size, SharedClips().plain},
        {"width", width, SharedClips().plain},
        {"height", height, SharedClips().plain},
        {"duration", duration, SharedClips().plain},
        {"frames", frames, SharedClips().plain},
        {"default width", VideoLimits{}, SharedClips().wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errorCount = startedCount = endCount = 0;
        log_.Clear();
        VideoPlayer::SetLimits(c.limits);
        VideoPlayer& p = MakePlayer(c.url);
        p.Play();
        StepFrames(80, Frame);
        EXPECT_EQ(errorCount, 1);
        EXPECT_EQ(endCount, 0);
        EXPECT_NE(p.LastError().find("limit"), std::string::npos) << p.LastError();
        EXPECT_EQ(log_.Lines().size(), 1u);
        Object::DestroyImmediate(&p.sceneObject());
    }
}

// Play finds the error at once, as IsPrepared shows, but errorReceived is held back until the next
// step. A good Play before that step has to drop the pending error and clear LastError as well.
TEST_F(VideoPlayerTest, AFailedPlayIsSupersededByAGoodOneInTheSameFrame) {
    VideoPlayer& p = MakePlayer((root_.Path() / "nothing.mp4").string());
    p.Play();
    EXPECT_FALSE(p.IsPrepared());
    p.url = SharedClips().plain;
    p.Play();
    Step(Frame);
    EXPECT_EQ(errorCount, 0);
    EXPECT_EQ(startedCount, 1);
    EXPECT_TRUE(p.LastError().empty());
}

TEST_F(VideoPlayerTest, DisabledPlayerDoesNotPlay) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.SetEnabled(false);
    p.Play();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_TRUE(log_.Contains("disabled"));
}

TEST_F(VideoPlayerTest, PlayOnAwakeStartsWhenEnabled) {
    SceneObject& o = SceneObject::Create("Video");
    // The object is inactive while the component is added, so url and playOnAwake are in place
    // before the player is first enabled. No Play call follows; SetActive alone must start it.
    o.SetActive(false);
    VideoPlayer& p = o.AddComponent<VideoPlayer>();
    p.url = SharedClips().plain;
    p.playOnAwake = true;
    o.SetActive(true);
    Step(Frame);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(Shown(p), 0);
}

// Sound track cases.

TEST_F(VideoPlayerTest, OwnSoundTrackPlaysThroughTheAudioSource) {
    SceneObject& o = SceneObject::Create("Video");
    AudioSource& source = o.AddComponent<AudioSource>();
    source.SetPlayOnAwake(false);
    VideoPlayer& p = o.AddComponent<VideoPlayer>();
    p.url = SharedClips().sound;
    p.audioSource = &source;
    p.playbackSpeed = 2;
    AudioSettings::Silent()->SetCapture(true);
    p.Play();
    EXPECT_EQ(source.clip(), nullptr) << "the sound starts with the picture";
    Step(Frame);
    ASSERT_NE(source.clip(), nullptr);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.clip()->frequency(), AudioSettings::Mixer().SampleRate());
    EXPECT_EQ(source.clip()->channels(), AudioSettings::Mixer().Channels());
    // The clip keeps its natural length of about 1 s at speed 2; the pitch makes it run faster.
    // AAC codes sound in whole blocks, so the length need not be exact and gets a margin of 0.05
    // s.
    EXPECT_NEAR(source.clip()->length(), 1.0, 0.05);
    EXPECT_FLOAT_EQ(source.pitch(), 2.0f);
    StepFrames(8, Frame);
    EXPECT_GT(AudioSettings::Silent()->LastPeak(), 0.3f) << "the tone is heard";
    p.Pause();
    EXPECT_FALSE(source.isPlaying());
    p.Play();
    EXPECT_TRUE(source.isPlaying());
    p.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.clip(), nullptr);
}

// With no audioSource set, the sound becomes a voice of the mixer, tied to the player's lifetime.
// The count must return to 0 on destruction, or the second file would start from 1 and its check
// for a single voice would fail.
TEST_F(VideoPlayerTest, OwnSoundTrackWithoutASourceGoesToTheMixer) {
    for (const std::string& url : {SharedClips().sound, SharedClips().mkv}) {
        SCOPED_TRACE(url);
        VideoPlayer& p = MakePlayer(url);
        p.Play();
        Step(Frame);
        EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 1);
        StepFrames(8, Frame);
        EXPECT_GT(AudioSettings::Silent()->LastPeak(), 0.3f);
        Object::DestroyImmediate(&p.sceneObject());
        EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0) << "the sound goes with the player";
    }
}

// A separate track (a promotion's own sound file) stays on the source; the
// owner starts it with the picture and stretches the picture to its length.
TEST_F(VideoPlayerTest, SeparateSoundTrackIsLeftToItsOwner) {
    SceneObject& o = SceneObject::Create("Video");
    AudioSource& source = o.AddComponent<AudioSource>();
    source.SetPlayOnAwake(false);
    AudioClip* track = AudioClip::Create("narration", 2 * 48000, 1, 48000);
    source.SetClip(track);
    VideoPlayer& p = o.AddComponent<VideoPlayer>();
    p.url = SharedClips().sound;
    p.audioSource = &source;
    p.loopPointReached.Add([this](VideoPlayer*) { ++endCount; });
    // Runs during the first step, when frame 0 is on show. The speed becomes 1 s / 2 s = 0.5, so
    // picture and track finish together.
    p.started.Add([&](VideoPlayer* player) {
        player->playbackSpeed = float(player->Length() / source.clip()->length());
        source.Play();
    });
    p.Play();
    Step(Frame);
    EXPECT_EQ(source.clip(), track);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 1) << "only the separate track sounds";
    EXPECT_FLOAT_EQ(p.playbackSpeed, 0.5f);
    // At speed 0.5, 120 steps bring the picture to 0.9375 s, just before its end; 12 more bring it
    // to 1.031 s and the end event.
    StepFrames(120, Frame);  // 1.875 s of the 2 s track
    EXPECT_EQ(endCount, 0);
    StepFrames(12, Frame);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(source.clip(), track) << "the owner's clip is not taken away";
}

TEST_F(VideoPlayerTest, CopiesKeepSettingsButNotPlayback) {
    VideoPlayer& p = MakePlayer(SharedClips().plain);
    p.isLooping = true;
    p.playbackSpeed = 1.5f;
    p.timeUpdateMode = VideoPlayer::TimeUpdateMode::UnscaledGameTime;
    p.Play();
    Step(Frame);
    SceneObject& copy = Instantiate(p.sceneObject());
    Step(Frame);
    auto* q = copy.GetComponent<VideoPlayer>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->url, p.url);
    EXPECT_TRUE(q->isLooping);
    EXPECT_FLOAT_EQ(q->playbackSpeed, 1.5f);
    EXPECT_EQ(q->timeUpdateMode, VideoPlayer::TimeUpdateMode::UnscaledGameTime);
    EXPECT_FALSE(q->IsPrepared());
    EXPECT_EQ(q->Texture(), nullptr);
}

}  // namespace
