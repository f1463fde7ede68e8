/*
 * The mixer is driven by hand: tests start voices on clips with simple contents, call Mix for a
 * chosen number of frames, and compare the output with values worked out on paper. No audio device
 * is involved, so time passes only as frames are mixed. Many tests use a 1000 Hz mixer and clips
 * at the same rate, where one frame is one millisecond. The last test adds a second thread that
 * mixes while voices are being changed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/audio/AudioMixer.h"

using namespace Platform;

namespace {

// Builds a clip with the same value in every sample, so the output does not depend on position or
// interpolation. Zero frames gives an empty clip, which the no-voice test relies on.
std::shared_ptr<const AudioClipData> Constant(float value, int frames, int channels = 1, int rate = 48000) {
    auto d = std::make_shared<AudioClipData>();
    d->channels = channels;
    d->frequency = rate;
    d->samples.assign(size_t(frames) * channels, value);
    return d;
}

// Sample i is i / frames, so an output value reveals the position it was read from. The last
// sample stays below 1: with 100 frames it is 0.99.
std::shared_ptr<const AudioClipData> Ramp(int frames, int rate) {
    auto d = std::make_shared<AudioClipData>();
    d->frequency = rate;
    for (int i = 0; i < frames; ++i) d->samples.push_back(float(i) / float(frames));
    return d;
}

std::vector<float> MixFrames(AudioMixer& m, int frames) {
    // The buffer starts at 123, far outside the output range, so frames that Mix left alone or
    // added to would stand out.
    std::vector<float> out(size_t(frames) * m.Channels(), 123.0f);
    m.Mix(out.data(), frames);
    return out;
}

// Output frames until the voice ends, mixing one frame at a time.
int FramesUntilEnd(AudioMixer& m, AudioMixer::VoiceId id, int limit) {
    std::vector<float> out(m.Channels());
    for (int n = 0; n < limit; ++n) {
        // The voice is checked before each mix, so the result is the exact number of frames it
        // played. A voice not seen to end within the limit gives -1, which fails the comparison in
        // the caller.
        if (!m.IsLive(id)) return n;
        m.Mix(out.data(), 1);
    }
    return -1;
}

TEST(AudioMixerTest, SumsVoicesWithTheirVolumesAndClampsTheSum) {
    const struct {
        float a, volumeA, b, volumeB, expected;
    } cases[] = {
        {0.25f, 1.0f, 0.5f, 1.0f, 0.75f},  {0.5f, 0.5f, 0.5f, 0.25f, 0.375f}, {0.8f, 1.0f, 0.8f, 1.0f, 1.0f},
        {-0.8f, 1.0f, -0.7f, 1.0f, -1.0f}, {0.9f, 1.0f, -0.9f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        AudioMixer m(48000, 2);
        // The volume scales each voice before the sum: 0.5 * 0.5 + 0.5 * 0.25 = 0.375. Clamping
        // comes after, so 0.8 + 0.8 gives 1.0 and -0.8 - 0.7 gives -1.0.
        m.Play(Constant(c.a, 1000), {c.volumeA});
        m.Play(Constant(c.b, 1000), {c.volumeB});
        auto out = MixFrames(m, 100);
        for (float s : out) ASSERT_FLOAT_EQ(s, c.expected) << c.a << " + " << c.b;
    }
}

TEST(AudioMixerTest, SilenceWhenNothingPlaysAndMasterVolumeScales) {
    AudioMixer m(48000, 2);
    for (float s : MixFrames(m, 64)) EXPECT_EQ(s, 0.0f) << "the buffer is replaced, not added to";
    m.Play(Constant(0.5f, 1000), {});
    m.SetMasterVolume(0.5f);
    for (float s : MixFrames(m, 64)) EXPECT_FLOAT_EQ(s, 0.25f);
}

TEST(AudioMixerTest, ResamplesToTheOutputRateAndFollowsPitch) {
    // The expected length is clipFrames * outRate / (clipRate * pitch). For the last row that is
    // 800 * 48000 / (8000 * 1.5) = 3200. The last two rows allow one frame either way.
    const struct {
        int clipRate, outRate;
        float pitch;
        int clipFrames, expectedOutputFrames, tolerance;
    } cases[] = {
        {48000, 48000, 1.0f, 480, 480, 0},   {24000, 48000, 1.0f, 480, 960, 0}, {96000, 48000, 1.0f, 480, 240, 0},
        {44100, 44100, 2.0f, 480, 240, 0},   {44100, 44100, 0.5f, 480, 960, 0}, {12000, 48000, 1.0f, 100, 400, 0},
        {44100, 48000, 1.0f, 4410, 4800, 1}, {8000, 48000, 1.5f, 800, 3200, 1},
    };
    for (const auto& c : cases) {
        AudioMixer m(c.outRate, 1);
        AudioMixer::VoiceSettings s;
        s.pitch = c.pitch;
        const auto id = m.Play(Constant(0.5f, c.clipFrames, 1, c.clipRate), s);
        EXPECT_NEAR(FramesUntilEnd(m, id, 100000), c.expectedOutputFrames, c.tolerance)
            << c.clipRate << " Hz at " << c.outRate << " Hz, pitch " << c.pitch;
    }
}

TEST(AudioMixerTest, InterpolatesBetweenSamplesWhenUpsampling) {
    AudioMixer m(48000, 1);
    m.Play(Ramp(100, 24000), {});
    auto out = MixFrames(m, 10);
    // Each output frame moves half a source frame. Frame 3 reads position 1.5, midway between 0.01
    // and 0.02, so 0.015 is expected; repeating the nearest sample would miss it.
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[i], i * 0.5f / 100.0f, 1e-6f) << i;
}

TEST(AudioMixerTest, MapsChannels) {
    auto stereo = std::make_shared<AudioClipData>();
    stereo->channels = 2;
    // Four identical stereo frames, left 0.2 and right 0.6. The sides differ so that a swap or a
    // wrong mix would show.
    stereo->samples = {0.2f, 0.6f, 0.2f, 0.6f, 0.2f, 0.6f, 0.2f, 0.6f};
    {
        AudioMixer m(48000, 1);
        m.Play(stereo, {});
        EXPECT_FLOAT_EQ(MixFrames(m, 1)[0], 0.4f) << "stereo to mono averages";
    }
    {
        AudioMixer m(48000, 2);
        m.Play(stereo, {});
        auto out = MixFrames(m, 1);
        EXPECT_FLOAT_EQ(out[0], 0.2f);
        EXPECT_FLOAT_EQ(out[1], 0.6f);
    }
    {
        AudioMixer m(48000, 2);
        m.Play(Constant(0.3f, 4, 1), {});
        auto out = MixFrames(m, 1);
        // The mono value reaches both sides at full level, not split in half between them.
        EXPECT_FLOAT_EQ(out[0], 0.3f) << "mono goes to both sides";
        EXPECT_FLOAT_EQ(out[1], 0.3f);
    }
}

TEST(AudioMixerTest, LoopingWrapsAndNonLoopingEnds) {
    AudioMixer m(1000, 1);
    AudioMixer::VoiceSettings looping;
    looping.loop = true;
    const auto loop = m.Play(Ramp(100, 1000), looping);
    const auto once = m.Play(Constant(0.1f, 100, 1, 1000), {});
    MixFrames(m, 250);
    EXPECT_TRUE(m.IsLive(loop));
    // 250 frames through a loop of 100 leave the voice at frame 50, or 0.050 s. The voice that
    // does not loop ended at frame 100, and asking for its position gives 0 rather than an error.
    EXPECT_NEAR(m.Position(loop), 0.050, 1e-9);
    EXPECT_FALSE(m.IsLive(once));
    EXPECT_EQ(m.Position(once), 0.0);
    EXPECT_EQ(m.LiveVoiceCount(), 1);
    // The loop's seam interpolates towards the first sample, not past the end.
    m.SetPosition(loop, 0.0995);
    // 0.0995 s is frame 99.5, halfway between the last sample, 0.99, and the first, 0. That gives
    // 0.495.
    EXPECT_NEAR(MixFrames(m, 1)[0], 0.495f, 1e-5f);
}

TEST(AudioMixerTest, PausedVoicesAndAPausedMixerKeepTheirPlace) {
    AudioMixer m(1000, 1);
    const auto a = m.Play(Constant(0.5f, 1000, 1, 1000), {});
    const auto b = m.Play(Constant(0.25f, 1000, 1, 1000), {});
    MixFrames(m, 100);
    // Pausing by voice id stops one voice at 0.1 s while the other runs on to 0.2 s. The overload
    // without an id, used below, stops the whole mixer, which then puts out zeros and moves
    // nothing.
    m.SetPaused(a, true);
    auto out = MixFrames(m, 100);
    EXPECT_FLOAT_EQ(out[50], 0.25f);
    EXPECT_NEAR(m.Position(a), 0.1, 1e-9);
    EXPECT_NEAR(m.Position(b), 0.2, 1e-9);
    m.SetPaused(true);
    for (float s : MixFrames(m, 100)) EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(m.Position(b), 0.2, 1e-9);
    m.SetPaused(false);
    // The two pauses are separate, so both have to be lifted before the first voice is heard again
    // and the sum is 0.5 + 0.25.
    m.SetPaused(a, false);
    EXPECT_FLOAT_EQ(MixFrames(m, 1)[0], 0.75f);
}

TEST(AudioMixerTest, MutedVoicesAdvanceSilently) {
    AudioMixer m(1000, 1);
    AudioMixer::VoiceSettings muted;
    muted.mute = true;
    const auto id = m.Play(Constant(0.5f, 100, 1, 1000), muted);
    for (float s : MixFrames(m, 60)) EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(m.Position(id), 0.060, 1e-9);
    // 60 + 50 frames exceed the clip's 100, so a muted voice runs out just as an audible one does.
    MixFrames(m, 50);
    EXPECT_FALSE(m.IsLive(id));
}

TEST(AudioMixerTest, NothingToPlayGivesNoVoice) {
    AudioMixer m;
    // Id 0 stands for no voice. A null clip and an empty one both give it, and IsLive(0) must be
    // false, so callers may query the result without checking it first.
    EXPECT_EQ(m.Play(nullptr, {}), 0u);
    EXPECT_EQ(m.Play(Constant(0.5f, 0), {}), 0u);
    EXPECT_FALSE(m.IsLive(0));
    m.Stop(12345);  // unknown ids are ignored
}

// The device thread mixes while the main thread starts, changes and stops
// voices; run under the sanitizers this catches races and use-after-free.
TEST(AudioMixerTest, MixingOnAnotherThreadWhileVoicesChange) {
    AudioMixer m(48000, 2);
    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<float> out(256 * 2);
        while (!done) {
            m.Mix(out.data(), 256);
            // A NaN fails both comparisons, so this also catches output that is not a number.
            for (float s : out) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
        }
    });
    std::vector<AudioMixer::VoiceId> ids;
    for (int i = 0; i < 3000; ++i) {
        // Clips of 50 to 249 frames, speeds of 1 to 3 and looping on every other voice make voices
        // end at many different moments. The test keeps no reference to the clip, so its samples
        // must stay alive through the mixer while the other thread reads them.
        ids.push_back(m.Play(Constant(0.9f, 50 + i % 200), {0.5f, 1.0f + (i % 3), i % 2 == 0, false}));
        if (ids.size() > 8) {
            // Some voices that do not loop may have finished by now, so these calls may also meet
            // ids that are no longer live and must cope with them. 0.0001 s is 4.8 frames, inside
            // even the shortest clip.
            m.SetPosition(ids[1], 0.0001);
            m.SetPaused(ids[2], i % 2 == 0);
            m.Stop(ids.front());
            ids.erase(ids.begin());
        }
    }
    // The flag must be set before the join, since the mixing loop has no other normal way out and
    // the join would wait forever.
    done = true;
    device.join();
    // Looping voices among the last ids would play on without end, so StopAll is needed to bring
    // the count to zero.
    m.StopAll();
    EXPECT_EQ(m.LiveVoiceCount(), 0);
}

}  // namespace
