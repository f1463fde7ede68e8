/*
 * Plays clips through AudioSource components and checks play state, playback time, voice count and
 * the level that reaches a silent output. A test makes a source, starts it and steps whole frames;
 * the mixer moves on with those frames, so the expected times follow from the frame count and the
 * expected levels from multiplying and adding a few constants. Mixer, output and listener are
 * reached through static calls, so the fixture resets the audio settings on both sides of a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioOutput.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

class AudioSourceTest : public TestSupport::EngineTest {
protected:
    // Runs after the engine base is built, and the destructor's reset runs before that base is
    // torn down.
    AudioSourceTest() { AudioSettings::Reset(); }
    ~AudioSourceTest() override { AudioSettings::Reset(); }

    // A clip of constant samples, so the captured output shows what played.
    static AudioClip* ConstantClip(float seconds, float value, int rate = 48000) {
        // The length is cut to whole samples: 0.5 s at 48000 Hz gives 24000, in one channel.
        AudioClip* clip = AudioClip::Create("constant", int(seconds * rate), 1, rate);
        std::vector<float> samples(size_t(clip->samples()), value);
        clip->SetData(samples, 0);
        return clip;
    }
    // Play-on-awake is turned off before the clip is set, so by default a source stays quiet until
    // the test calls Play.
    AudioSource& MakeSource(AudioClip* clip, bool playOnAwake = false) {
        SceneObject& o = SceneObject::Create("Speaker");
        AudioSource& s = o.AddComponent<AudioSource>();
        s.SetPlayOnAwake(playOnAwake);
        s.SetClip(clip);
        return s;
    }
    // Whole frames of 1/60 s: the silent output mixes exactly 800 frames each.
    void Run(float seconds) { StepFrames(int(std::lround(seconds * 60.0f))); }
    // Dereferenced without a check, so the silent output must exist by the time a test calls this.
    HeadlessAudioOutput& Output() { return *AudioSettings::Silent(); }
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthThenEnds) {
    AudioSource& s = MakeSource(ConstantClip(0.5f, 0.5f));
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    Run(0.25f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.25f, 1e-3f);
    Run(0.25f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, LoopingKeepsPlayingAndWraps) {
    AudioSource& s = MakeSource(ConstantClip(0.5f, 0.5f));
    s.SetLoop(true);
    s.Play();
    // 72 frames make 1.2 s: two full passes of the 0.5 s clip and 0.2 s of the third.
    Run(1.2f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.2f, 1e-3f);
    s.SetLoop(false);  // takes effect on the voice that plays
    // From 0.2 s another 0.35 s would reach 0.55 s, past the clip's end, so without looping the
    // voice has to finish.
    Run(0.35f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, StopPauseAndTime) {
    AudioSource& s = MakeSource(ConstantClip(1.0f, 0.5f));
    s.Play();
    Run(0.3f);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    Run(0.3f);
    EXPECT_NEAR(s.time(), 0.3f, 1e-3f) << "paused time stands still";
    s.Play();  // resumes
    EXPECT_TRUE(s.isPlaying());
    Run(0.1f);
    EXPECT_NEAR(s.time(), 0.4f, 1e-3f);
    s.SetTime(0.9f);
    Run(0.05f);
    EXPECT_NEAR(s.time(), 0.95f, 1e-3f);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    s.SetTime(0.5f);  // while stopped: where the next Play starts
    EXPECT_EQ(s.time(), 0.5f);
    s.Play();
    Run(0.1f);
    EXPECT_NEAR(s.time(), 0.6f, 1e-3f);
    s.Play();  // while playing: from the start again
    EXPECT_NEAR(s.time(), 0.0f, 1e-6f);
}

TEST_F(AudioSourceTest, AudioFollowsRealTimeNotGameTime) {
    AudioSource& s = MakeSource(ConstantClip(1.0f, 0.5f));
    s.Play();
    Time::SetTimeScale(0.0f);
    Run(0.5f);
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
}

TEST_F(AudioSourceTest, TwoSourcesMixIntoTheOutput) {
    AudioSource& a = MakeSource(ConstantClip(1.0f, 0.25f));
    AudioSource& b = MakeSource(ConstantClip(0.5f, 0.5f));
    b.SetVolume(0.5f);
    Output().SetCapture(true);
    a.Play();
    b.Play();
    Run(0.25f);
    const auto& both = Output().Captured();
    ASSERT_FALSE(both.empty());
    // a gives 0.25 and b gives 0.5 * 0.5 = 0.25, so the middle of the capture holds 0.5.
    EXPECT_FLOAT_EQ(both[both.size() / 2], 0.5f);
    Output().ClearCapture();
    b.SetMute(true);
    Step();
    EXPECT_FLOAT_EQ(Output().LastPeak(), 0.25f);
    // b has now run 0.25 s, one frame and 0.3 s, more than its 0.5 s clip, while a still has sound
    // left for the peaks below.
    Run(0.3f);
    EXPECT_FALSE(b.isPlaying()) << "a muted source keeps its time";
    AudioListener::SetVolume(0.5f);
    Step();
    EXPECT_FLOAT_EQ(Output().LastPeak(), 0.125f);
    AudioListener::SetPause(true);
    Step();
    EXPECT_EQ(Output().LastPeak(), 0.0f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndStopWithTheSource) {
    AudioClip* pop = ConstantClip(0.2f, 0.3f);
    AudioSource& s = MakeSource(nullptr);
    s.PlayOneShot(pop, 1.0f);
    Run(0.1f);
    s.PlayOneShot(pop, 0.5f);
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 2);
    EXPECT_FALSE(s.isPlaying()) << "one-shots are not the source's clip";
    Step();
    // The first pop is 0.1 s into its 0.2 s, so both sound: 0.3 * 1.0 + 0.3 * 0.5 = 0.45.
    EXPECT_FLOAT_EQ(Output().LastPeak(), 0.45f);
    s.Stop();
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, LifecycleStartsAndStopsTheClip) {
    AudioClip* clip = ConstantClip(2.0f, 0.5f);
    SceneObject* object;
    AudioSource* s;
    {
        // The source must not start while the scope is open, or it would play before the builder
        // has finished setting it up; closing the scope starts it.
        ConstructionScope scope;  // as a scene builder does
        object = &SceneObject::Create("Music");
        s = &object->AddComponent<AudioSource>();
        s->SetClip(clip);
        EXPECT_FALSE(s->isPlaying());
    }
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake";
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    object->SetActive(false);
    EXPECT_FALSE(s->isPlaying());

    // Cleared so that the object's name found below can only come from the refused Play on an
    // inactive object.
    log_.Clear();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log_.Contains("Music"));

    object->SetActive(true);
    Object::Destroy(object);
    Step();
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, ACopyDoesNotShareTheOriginalsSound) {
    AudioSource& s = MakeSource(ConstantClip(1.0f, 0.5f));
    s.SetVolume(0.7f);
    s.Play();
    AudioSource& copy = Instantiate(s);
    EXPECT_FLOAT_EQ(copy.volume(), 0.7f);
    EXPECT_FALSE(copy.isPlaying());
    // Stopping the copy would silence the original if the two held the same voice.
    copy.Stop();
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, ANewClipStopsTheOldOne) {
    AudioSource& s = MakeSource(ConstantClip(1.0f, 0.5f));
    s.Play();
    s.SetClip(ConstantClip(1.0f, 0.25f));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(AudioSettings::Mixer().LiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, ADestroyedClipDoesNotCutOffAPlayingSound) {
    AudioClip* clip = ConstantClip(0.5f, 0.5f);
    AudioSource& s = MakeSource(clip);
    s.Play();
    Object::DestroyImmediate(clip);
    Step();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(Output().LastPeak(), 0.5f);
    // Play restarts a playing source, so the old voice ends here, and with the clip destroyed no
    // new one follows.
    s.Play();  // nothing to start any more
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
