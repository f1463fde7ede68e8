/*
 * Sound files are written with libsndfile into temporary folders and loaded back through
 * AudioClip, so decoded samples can be compared with known ones. Load decodes a whole file and
 * refuses long ones, LoadStreamed leaves the samples in the file, and Resources::Load finds clips
 * by path under the content folder. Broken, cut, missing and special files are fed in as well,
 * with checks on the null result and often on the log. The streaming test plays its clip through
 * an AudioMixer, where the order of calls matters because each mix moves the voice on.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundFiles.h"
#include "platform/core/Assets.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// One row of the decoding test. The 16-bit rows allow 1/16000, slightly more than two steps of
// 1/32768, which covers rounding on the way in and out; the float row leaves almost no room.
struct FormatCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits or underscores.
    const char* name;
    const char* file;
    // A libsndfile format: the container flag combined with the sample encoding flag.
    int format;
    int channels;
    int rate;
    float tolerance;  // per sample, against what was written
};

// Sample-exact formats must match closely; Vorbis is lossy, so it is only
// held to the overall shape of the wave.
const FormatCase Formats[] = {
    {"WavFloatStereo", "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 1e-6f},
    {"WavPcm16Mono", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1.0f / 16000},
    {"FlacMono", "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, 1.0f / 16000},
    {"FlacStereo", "d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 1e-5f},
    {"OggVorbisMono", "e.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 48000, 0.1f},
};

class AudioClipDecodeTest : public TestSupport::EngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AudioClipDecodeTest, DecodesWhatLibsndfileWrote) {
    const FormatCase& c = GetParam();
    // All the rates listed are even, so half a second is a whole number of frames, for example
    // 11025 at 22050 Hz, and the length check is not upset by rounding.
    const int frames = c.rate / 2;  // half a second
    auto written = TestSupport::SineFrames(frames, c.channels, c.rate, 440.0f, 0.5f);
    const std::string path = (root_.Path() / c.file).string();
    ASSERT_TRUE(TestSupport::WriteSound(path, c.format, c.channels, c.rate, written));

    AudioClip* clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->samples(), frames);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
    // The clip is named after its file without folder or extension, so "a.wav" gives "a".
    EXPECT_EQ(clip->Name(), std::filesystem::path(c.file).stem().string());

    // Samples are interleaved, so the buffer needs frames * channels floats, which is the size of
    // what was written. The offset passed to GetData counts frames.
    std::vector<float> decoded(written.size());
    ASSERT_TRUE(clip->GetData(decoded, 0));
    float worst = 0, energyIn = 0, energyOut = 0;
    // Skip the codec's start-up ramp; compare the steady part.
    for (size_t i = written.size() / 10; i < written.size(); ++i) {
        worst = std::max(worst, std::fabs(decoded[i] - written[i]));
        energyIn += written[i] * written[i];
        energyOut += decoded[i] * decoded[i];
    }
    EXPECT_LE(worst, c.tolerance);
    // The ratio of summed squares must stay within 5 percent. This catches a lossy decode that
    // keeps under the per-sample limit but comes out too quiet or too loud.
    EXPECT_NEAR(energyOut / energyIn, 1.0f, 0.05f) << "the wave keeps its loudness";
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioClipDecodeTest, ::testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.name); });

class AudioClipTest : public TestSupport::EngineTest {
protected:
    // Puts raw bytes into the test's folder and returns the path. The stream is a temporary that
    // closes at the end of its statement, so the contents are on disk before a caller loads them.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (root_.Path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(AudioClipTest, UnreadableInputGivesNoClipAndOneLine) {
    // Holds the bytes of a valid WAV file. Cutting them to 20 gives a file that starts correctly
    // but stops inside its header.
    std::string wav;
    {
        const std::string path = (root_.Path() / "full.wav").string();
        ASSERT_TRUE(TestSupport::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                            TestSupport::SineFrames(800, 1, 8000, 440, 0.5f)));
        std::ifstream in(path, std::ios::binary);
        wav.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a sound file at all, just words"},
        {"truncated header", wav.substr(0, 20)},
        {"png signature", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')},
    };
    for (const auto& c : cases) {
        // Clearing per case makes the count below cover one load. Each case overwrites the same
        // bad.wav, so a failure must be reported anew for the same path.
        log_.Clear();
        const std::string path = Write("bad.wav", c.bytes);
        EXPECT_EQ(AudioClip::Load(path), nullptr) << c.what;
        // A bad file must log exactly one line, and that line must name the path, so the culprit
        // can be found without a flood of messages.
        EXPECT_EQ(log_.Lines().size(), 1u) << c.what;
        EXPECT_TRUE(log_.Contains(path)) << c.what;
    }
    log_.Clear();
    EXPECT_EQ(AudioClip::Load((root_.Path() / "missing.ogg").string()), nullptr);
    // A missing file is held to a looser rule than a bad one: something must be logged, but the
    // number of lines is left open.
    EXPECT_FALSE(log_.Lines().empty());
}

TEST_F(AudioClipTest, TruncatedDataDecodesThePartThatIsThere) {
    const std::string path = (root_.Path() / "long.wav").string();
    ASSERT_TRUE(TestSupport::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                                        TestSupport::SineFrames(8000, 1, 8000, 440, 0.5f)));
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A mono 16-bit frame takes 2 bytes, so 2044 bytes hold 1000 frames. The header still
    // announces 8000, and the clip has to report what is present rather than what is announced.
    bytes.resize(44 + 2 * 1000);  // header plus 1000 frames
    AudioClip* clip = AudioClip::Load(Write("cut.wav", bytes));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 1000);
}

TEST_F(AudioClipTest, SetDataClampsAndDoesNotTouchSharedSamples) {
    AudioClip* clip = AudioClip::Create("tone", 4, 1, 8000);
    // Keeps a reference to the sample block from before the write, as a playing voice would.
    // SetData must put a new block in place instead of writing into this one.
    auto before = clip->Data();
    // Covers a value in range, one too high, one too low and one that is not a number. They come
    // back as 0.5, 1, -1 and 0.
    const float values[] = {0.5f, 2.0f, -3.0f, NAN};
    ASSERT_TRUE(clip->SetData(values, 0));
    std::vector<float> out(4);
    ASSERT_TRUE(clip->GetData(out, 0));
    EXPECT_EQ(out, (std::vector<float>{0.5f, 1.0f, -1.0f, 0.0f}));
    EXPECT_EQ(before->samples, (std::vector<float>(4, 0.0f))) << "a voice holding the old samples keeps them";

    const float tail[] = {0.25f, 0.25f, 0.25f};
    // Writing from frame 3 of 4 stores one value and drops the other two, and still counts as
    // success. An offset beyond the end, such as 5, or a negative one fails instead.
    ASSERT_TRUE(clip->SetData(tail, 3));  // only one frame fits
    ASSERT_TRUE(clip->GetData(out, 0));
    EXPECT_EQ(out[3], 0.25f);
    EXPECT_FALSE(clip->SetData(tail, 5));
    EXPECT_FALSE(clip->GetData(out, -1));
}

TEST_F(AudioClipTest, ResourcesFindClipsByNameWithOrWithoutExtension) {
    std::filesystem::create_directories(contentDir_ / "audio/sfx");
    ASSERT_TRUE(TestSupport::WriteSound((contentDir_ / "audio/sfx/pop.flac").string(),
                                        SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000,
                                        TestSupport::SineFrames(400, 1, 8000, 440, 0.5f)));
    AudioClip* byName = Resources::Load<AudioClip>("audio/sfx/pop");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->samples(), 400);
    // The same pointer must come back, so callers share one clip and the file is not decoded
    // again.
    EXPECT_EQ(Resources::Load<AudioClip>("audio/sfx/pop"), byName) << "cached";
    EXPECT_NE(Resources::Load<AudioClip>("audio/sfx/pop.flac"), nullptr);
    // The return value of 0 means that nothing was unloaded, although the test holds plain
    // pointers, which cannot keep a clip alive. The load afterwards must still give the same clip.
    EXPECT_EQ(AssetRegistry::UnloadUnused(), 0) << "resource clips are pinned";
    EXPECT_EQ(Resources::Load<AudioClip>("audio/sfx/pop"), byName);

    log_.Clear();
    EXPECT_EQ(Resources::Load<AudioClip>("audio/sfx/none"), nullptr);
    EXPECT_TRUE(log_.Contains("audio/sfx/none"));
    EXPECT_EQ(Resources::Load<AudioClip>("../outside"), nullptr);
}

// What libsndfile itself reads from a file: the reference for streamed playback.
std::vector<float> ReadWhole(const std::string& path) {
    // libsndfile wants this struct zeroed before opening a file for reading, since it fills in the
    // rate, channels and frame count itself.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    if (f) sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

// A sound decoded whole is an effect: a small, highly compressed file that
// would decode to gigabytes is refused (from its header) instead.
TEST_F(AudioClipTest, EffectsHaveALengthCap) {
    // Duration is not the whole rule. Thirty seconds of mono at 8 kHz pass and 30.1 do not, but 20
    // seconds of 8 channels at 48 kHz, 7,680,000 samples, are refused too, while 10 seconds of
    // stereo, 960,000 samples, load.
    const struct {
        const char* name;
        int channels, rate;
        double seconds;
        bool loads;
    } cases[] = {
        {"half a minute", 1, 8000, 30.0, true},
        {"just over", 1, 8000, 30.1, false},
        {"ten minutes of silence", 2, 8000, 600.0, false},
        {"short but 8 channels at 48 kHz", 8, 48000, 20.0, false},
        {"short stereo at 48 kHz", 2, 48000, 10.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (root_.Path() / "long.flac").string();
        // The same truncated count is used for writing and for the later check, so a rounding slip
        // in seconds * rate could not cause a mismatch.
        const int frames = int(c.seconds * c.rate);
        ASSERT_TRUE(TestSupport::WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, c.channels, c.rate,
                                            std::vector<float>(size_t(frames) * size_t(c.channels), 0.0f)));
        log_.Clear();
        AudioClip* clip = AudioClip::Load(path);
        EXPECT_EQ(clip != nullptr, c.loads);
        if (clip) {
            EXPECT_EQ(clip->samples(), frames);
        } else {
            // All refused rows must give this message, including the one that is shorter than 30 s
            // but has too many samples.
            EXPECT_TRUE(log_.Contains("more than a sound effect may (30 s)"));
        }
        std::filesystem::remove(path);
    }
}

// Music plays from its file: the clip holds no samples, and what the mixer
// plays is exactly the file's content, through block refills, seeks and loops.
TEST_F(AudioClipTest, StreamedClipsPlayTheFileWithoutDecodingItWhole) {
    const int rate = 8000, frames = 45 * rate;  // longer than any effect may be
    const std::string path = (root_.Path() / "song.flac").string();
    ASSERT_TRUE(TestSupport::WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, rate,
                                        TestSupport::SineFrames(frames, 2, rate, 220.0f, 0.5f)));
    // The reference is what libsndfile reads back, not the sine that was written. Rounding to 16
    // bits is then in both sides of the comparison, which is what allows a demand for zero
    // difference.
    const auto reference = ReadWhole(path);
    ASSERT_EQ(reference.size(), size_t(frames) * 2);

    EXPECT_EQ(AudioClip::Load(path), nullptr) << "too long to decode whole";
    AudioClip* clip = AudioClip::LoadStreamed(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsStreamed());
    EXPECT_TRUE(clip->Data()->samples.empty());
    EXPECT_EQ(clip->samples(), frames);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_NEAR(clip->length(), 45.0f, 1e-4f);

    // The mixer runs at the file's own rate and channel count, so with volume and pitch at 1 no
    // resampling or channel mapping alters the samples.
    AudioMixer mixer(rate, 2);
    // Mixes the next count frames and compares them with the reference from fromFrame on, wrapping
    // at the file's end. Each call moves the voice forward, so the order of these calls and the
    // seeks between them matters.
    auto expectPlays = [&](int64_t fromFrame, int count, const char* what) {
        std::vector<float> out(size_t(count) * 2);
        mixer.Mix(out.data(), count);
        float worst = 0;
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 2; ++ch)
                worst = std::max(worst, std::fabs(out[size_t(i) * 2 + ch] -
                                                  reference[size_t((fromFrame + i) % frames) * 2 + ch]));
        EXPECT_EQ(worst, 0.0f) << what;
    };
    const auto voice = mixer.Play(clip->Data(), {1.0f, 1.0f, true, false});
    ASSERT_NE(voice, 0u);
    expectPlays(0, 10000, "the start, over several blocks");  // not a multiple of the block size
    // Positions are in seconds: 30.0 is frame 240000 at 8000 Hz. Whatever was buffered near frame
    // 10000 must not be heard after the jump.
    mixer.SetPosition(voice, 30.0);
    expectPlays(30 * rate, 5000, "after a seek forward");
    mixer.SetPosition(voice, 1.0);
    expectPlays(rate, 3000, "after a seek back");
    mixer.SetPosition(voice, 44.9);
    // 44.9 s is frame 359200 of 360000, so the 2000 frames consist of the last 800 and then 1200
    // from the start.
    expectPlays(int64_t(44.9 * rate), 2000, "across the loop's end");

    std::vector<float> data(200);
    // A streamed clip can still be read at random. The offset counts frames, so 40 * rate matches
    // index 80 * rate in the interleaved stereo reference, and the 200 floats are 100 frames.
    ASSERT_TRUE(clip->GetData(data, 40 * rate));
    EXPECT_EQ(std::vector<float>(reference.begin() + 80 * rate, reference.begin() + 80 * rate + 200), data);
    // There is no sample block in memory to replace, so writing to a streamed clip is refused.
    EXPECT_FALSE(clip->SetData(data, 0));
}

TEST_F(AudioClipTest, ResourcesStreamMusicAndDecodeEffects) {
    std::filesystem::create_directories(contentDir_ / "audio/music");
    std::filesystem::create_directories(contentDir_ / "audio/sfx");
    // The same minute of sound goes into both folders, so only the folder can explain why one is
    // streamed and the other refused for its length.
    const auto minute = TestSupport::SineFrames(60 * 8000, 1, 8000, 330, 0.25f);
    ASSERT_TRUE(TestSupport::WriteSound((contentDir_ / "audio/music/tune.flac").string(),
                                        SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, minute));
    ASSERT_TRUE(TestSupport::WriteSound((contentDir_ / "audio/sfx/tune.flac").string(),
                                        SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, minute));
    AudioClip* music = Resources::Load<AudioClip>("audio/music/tune");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsStreamed());
    EXPECT_EQ(music->samples(), 60 * 8000);
    EXPECT_EQ(Resources::Load<AudioClip>("audio/sfx/tune"), nullptr) << "a minute is no effect";
    EXPECT_TRUE(log_.Contains("more than a sound effect may"));
}

// A FIFO named like a sound must not hang the loader.
TEST_F(AudioClipTest, AFifoIsNoSound) {
    const std::string fifo = (root_.Path() / "pipe.ogg").string();
    // No writer opens the pipe, so an ordinary blocking open for reading would wait forever. Both
    // ways of loading have to turn it down before that; a mistake here shows up as a hung test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AudioClip::Load(fifo), nullptr);
    EXPECT_EQ(AudioClip::LoadStreamed(fifo), nullptr);
}

}  // namespace
