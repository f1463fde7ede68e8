/*
 * Loads sounds into AudioClip assets, either decoded whole into float samples or kept as a path to
 * stream from. Load and LoadFromMemory go through Decode, which reads the bytes with libsndfile
 * callbacks and enforces the effect limits. LoadStreamed only probes the file, and
 * AudioStreamReader later opens it again and decodes blocks on demand. Both kinds share
 * AudioClipData, which is filled before it is handed out and replaced rather than edited
 * afterwards. Resources::Load chooses between the two by path and caches the result.
 */
#include "platform/audio/AudioClip.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {
namespace {

// MakeSilence clamps to this limit, while Decode and LoadStreamed refuse files above it. The
// mixer's eight-float buffer for one streamed frame depends on it, so raise both together.
constexpr int MaxChannels = 8;
constexpr int MaxFrequency = 384000;

// The callbacks below keep position between 0 and bytes.size(). The bytes are borrowed and must
// outlive the sound file opened on them.
struct MemoryReader {
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t VioLength(void* user) { return sf_count_t(static_cast<MemoryReader*>(user)->bytes.size()); }
// Clamps the target instead of failing: with 100 bytes, -10 from SEEK_END gives 90 and +50 from
// SEEK_END gives 100.
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t base = whence == SEEK_CUR ? r->position : whence == SEEK_END ? sf_count_t(r->bytes.size()) : 0;
    r->position = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(r->bytes.size()));
    return r->position;
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    // Near the end this shortens the read: at position 90 of 100, a request for 64 bytes yields
    // 10, and the next one yields 0.
    const sf_count_t n = std::clamp<sf_count_t>(sf_count_t(r->bytes.size()) - r->position, 0, count);
    if (n > 0) std::memcpy(ptr, r->bytes.data() + r->position, size_t(n));
    r->position += n;
    return n;
}
// The reader is only opened with SFM_READ, so this just fills the write slot of SF_VIRTUAL_IO.
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MemoryReader*>(user)->position; }

// Opens a sound file for libsndfile without blocking on a FIFO or a device:
// only a regular file is handed over.
SNDFILE* OpenSoundFile(const std::string& path, SF_INFO& info, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file that was checked is the same
    // one that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // libsndfile expects a zeroed SF_INFO when opening for reading, and fills it in from the
    // header.
    info = SF_INFO{};
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // closes fd, also on failure
    if (!file) error = sf_strerror(nullptr);
    return file;
}

// Clamps bad arguments instead of failing: 100 frames with 0 channels become 100 mono samples, and
// a negative frame count gives an empty clip. The size is multiplied as size_t so that it cannot
// overflow int.
std::shared_ptr<AudioClipData> MakeSilence(int frames, int channels, int frequency) {
    auto data = std::make_shared<AudioClipData>();
    data->channels = std::clamp(channels, 1, MaxChannels);
    data->frequency = std::clamp(frequency, 1, MaxFrequency);
    data->samples.assign(size_t(std::max(frames, 0)) * size_t(data->channels), 0.0f);
    return data;
}

// Strips the directory and the last extension: "audio/sfx/pop.ogg" gives "pop" and "a.b.wav" gives
// "a.b". A leading dot does not start an extension, so ".wav" stays whole.
std::string BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// A function-local static, so the map is built on first use and does not depend on the
// initialization order of other globals.
std::unordered_map<std::string, Ref<AudioClip>>& ClipCache() {
    static std::unordered_map<std::string, Ref<AudioClip>> cache;
    return cache;
}

}  // namespace

AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : Object(std::move(name)), data_(MakeSilence(lengthSamples, channels, frequency)) {}

// Null data becomes an empty mono clip, so data_ is not null after construction. The other methods
// dereference it without checking.
AudioClip::AudioClip(std::string name, std::shared_ptr<const AudioClipData> data)
    : Object(std::move(name)), data_(data ? std::move(data) : MakeSilence(0, 1, 44100)) {}

AudioClip* AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
    return AssetRegistry::Create<AudioClip>(std::move(name), lengthSamples, channels, frequency);
}

std::shared_ptr<const AudioClipData> AudioClip::Decode(std::span<const uint8_t> bytes, std::string* error) {
    // The explicit return type lets nullptr and real data leave Decode as the same shared_ptr
    // type. The caller may pass no error string.
    auto fail = [&](std::string reason) -> std::shared_ptr<const AudioClipData> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (bytes.empty()) return fail("no data");
    MemoryReader reader{bytes, 0};
    SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) return fail(sf_strerror(nullptr));
    // Closes the file on every return below. It is declared after reader and io, so it is
    // destroyed first, while the callbacks still have valid data to work on.
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    // These checks must come before the cap, which divides by the channel count. At 44100 Hz
    // stereo the cap is min(30 * 44100, 5760000 / 2) = 1323000 frames; at 48000 Hz with 8 channels
    // the sample limit wins with 720000 frames.
    if (info.channels < 1 || info.channels > MaxChannels) return fail("unsupported channel count");
    if (info.samplerate < 1 || info.samplerate > MaxFrequency) return fail("unsupported sample rate");
    // The cap for a sound decoded whole, in frames of this file.
    const int64_t maxFrames =
        std::min<int64_t>(int64_t(MaxEffectSeconds) * info.samplerate, MaxEffectSamples / info.channels);
    // A negative count means the real length is unknown, as when the cap is hit halfway through
    // decoding.
    auto tooLong = [&](int64_t frames) {
        return fail("the sound lasts " + (frames >= 0 ? std::to_string(frames / info.samplerate) + " s" : "longer") +
                    ", more than a sound effect may (" + std::to_string(MaxEffectSeconds) +
                    " s); long sounds are streamed (audio/music/)");
    };
    // The header's length first, so a small file that claims hours is refused at once.
    if (info.frames > maxFrames && info.frames != SF_COUNT_MAX) return tooLong(info.frames);

    auto data = std::make_shared<AudioClipData>();
    data->channels = info.channels;
    data->frequency = info.samplerate;
    // Read in blocks until the end: some formats do not know their length up front.
    constexpr sf_count_t BlockFrames = 4096;
    std::vector<float> block(size_t(BlockFrames) * size_t(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), BlockFrames);
        // Zero is the end of the data, but an error can also stop the reading; sf_error after the
        // loop tells them apart.
        if (got <= 0) break;
        const size_t count = size_t(got) * size_t(info.channels);
        // Again while decoding: a header may understate the length.
        if (int64_t(data->samples.size() + count) > maxFrames * info.channels) return tooLong(-1);
        // Appends only what was read, since the last block is usually short: 5000 stereo frames
        // arrive as 4096 and then 904, and the second block adds 1808 floats.
        data->samples.insert(data->samples.end(), block.begin(), block.begin() + long(count));
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) return fail(sf_strerror(file));
    // Decoders may overshoot slightly (Vorbis); a game sound must stay in range.
    for (float& s : data->samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return data;
}

AudioClip* AudioClip::LoadFromMemory(std::span<const uint8_t> bytes, std::string name) {
    std::string error;
    auto data = Decode(bytes, &error);
    if (!data) {
        LogWarning("AudioClip: cannot decode '" + name + "': " + error);
        return nullptr;
    }
    return AssetRegistry::Create<AudioClip>(std::move(name), std::move(data));
}

AudioClip* AudioClip::Load(const std::string& path) {
    // This limit is on the encoded file; Decode limits the decoded size separately.
    auto bytes = File::ReadAllBytes(path, File::MaxSoundBytes);
    if (!bytes) {
        LogWarning("AudioClip: cannot read '" + path + "'");
        return nullptr;
    }
    std::string error;
    auto data = Decode(*bytes, &error);
    if (!data) {
        LogWarning("AudioClip: cannot decode '" + path + "': " + error);
        return nullptr;
    }
    return AssetRegistry::Create<AudioClip>(BaseName(path), std::move(data));
}

// Opens the file once to validate its header, then keeps only the path, format and length. No
// samples are decoded here.
AudioClip* AudioClip::LoadStreamed(const std::string& path) {
    SF_INFO info{};
    std::string error;
    SNDFILE* file = OpenSoundFile(path, info, error);
    if (!file) {
        LogWarning("AudioClip: cannot open '" + path + "' to stream it: " + error);
        return nullptr;
    }
    sf_close(file);  // each voice opens its own reader
    if (info.channels < 1 || info.channels > MaxChannels || info.samplerate < 1 || info.samplerate > MaxFrequency) {
        LogWarning("AudioClip: cannot stream '" + path + "': unsupported channel count or sample rate");
        return nullptr;
    }
    // Playback needs both facts: the reader seeks before each block, and the mixer uses the length
    // to end or loop a voice. The upper limit is multiplied as int64_t: 4 hours at 48000 Hz is
    // 691200000 frames.
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX || !info.seekable ||
        info.frames > int64_t(MaxStreamSeconds) * info.samplerate) {
        LogWarning("AudioClip: cannot stream '" + path + "': its length is unknown, too long or it cannot seek");
        return nullptr;
    }
    auto data = std::make_shared<AudioClipData>();
    data->channels = info.channels;
    data->frequency = info.samplerate;
    // A non-empty path is what marks the clip as streamed; samples stays empty.
    data->streamPath = path;
    data->streamFrames = info.frames;
    return AssetRegistry::Create<AudioClip>(BaseName(path), std::move(data));
}

// Each call opens its own file handle and block, so voices playing the same clip do not move each
// other's position.
std::shared_ptr<AudioStreamReader> AudioStreamReader::Open(const AudioClipData& data) {
    if (!data.IsStreamed()) return nullptr;
    SF_INFO info{};
    std::string error;
    SNDFILE* file = OpenSoundFile(data.streamPath, info, error);
    if (!file) {
        LogWarning("AudioClip: cannot stream '" + data.streamPath + "': " + error);
        return nullptr;
    }
    // Callers step through frames by the clip's channel count, so a different count in the file
    // would make them read past a frame.
    if (info.channels != data.channels) {  // the file changed since the clip was made
        sf_close(file);
        LogWarning("AudioClip: '" + data.streamPath + "' changed while in use");
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AudioStreamReader> reader(new AudioStreamReader());
    reader->file_ = file;
    reader->channels_ = info.channels;
    // If the file is now shorter than the clip, say 800 frames instead of 1000, Frame returns
    // silence for 800 to 999.
    reader->frames_ = std::min<int64_t>(info.frames, data.streamFrames);
    reader->block_.resize(size_t(BlockFrames) * size_t(info.channels));
    reader->silence_.assign(size_t(info.channels), 0.0f);
    return reader;
}

AudioStreamReader::~AudioStreamReader() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

// Loads the block that begins at exactly this frame. The block is marked empty first, so a failed
// seek or read leaves nothing that Frame could take for valid samples.
void AudioStreamReader::Fill(int64_t frame) {
    auto* file = static_cast<SNDFILE*>(file_);
    blockStart_ = frame;
    blockFrames_ = 0;
    if (sf_seek(file, frame, SEEK_SET) != frame) return;
    const sf_count_t got = sf_readf_float(file, block_.data(), BlockFrames);
    blockFrames_ = got > 0 ? got : 0;
    for (size_t i = 0; i < size_t(blockFrames_) * size_t(channels_); ++i) {
        const float v = block_[i];
        block_[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
}

// The pointer is good only until the next call, which may refill the block. With stereo and a
// block starting at 4096, frame 5000 is at float 904 * 2 = 1808. Reading forward refills once per
// block, while stepping back before its start refills at once.
const float* AudioStreamReader::Frame(int64_t frame) {
    if (frame < 0 || frame >= frames_) return silence_.data();
    if (frame < blockStart_ || frame >= blockStart_ + blockFrames_) {
        Fill(frame);
        if (blockFrames_ == 0) return silence_.data();  // a read error: silence, not a crash
    }
    return block_.data() + size_t(frame - blockStart_) * size_t(channels_);
}

float AudioClip::length() const {
    return data_->frequency > 0 ? float(double(data_->Frames()) / double(data_->frequency)) : 0.0f;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
    const int64_t frames = data_->Frames();
    // An offset equal to the length is accepted and copies nothing.
    if (offsetSamples < 0 || offsetSamples > frames) return false;
    if (data_->IsStreamed()) {
        auto reader = AudioStreamReader::Open(*data_);
        if (!reader) return false;
        const size_t channels = size_t(data_->channels);
        // Counts whole frames: room for 7 floats takes 3 stereo frames.
        const int64_t count = std::min<int64_t>(int64_t(out.size() / channels), frames - offsetSamples);
        for (int64_t i = 0; i < count; ++i)
            std::copy_n(reader->Frame(offsetSamples + i), channels, out.begin() + long(size_t(i) * channels));
        return true;
    }
    const size_t start = size_t(offsetSamples) * size_t(data_->channels);
    // The offset check above keeps start within the samples, so this unsigned subtraction cannot
    // wrap.
    const size_t n = std::min(out.size(), data_->samples.size() - start);
    std::copy_n(data_->samples.begin() + long(start), n, out.begin());
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (data_->IsStreamed()) {
        LogWarning("AudioClip: cannot set the samples of the streamed clip '" + Name() + "'");
        return false;
    }
    const int64_t frames = data_->Frames();
    if (offsetSamples < 0 || offsetSamples > frames) return false;
    // Works on a full copy, because the mixer's thread may be reading the current block. Even a
    // small edit therefore costs a copy of the whole clip.
    auto copy = std::make_shared<AudioClipData>(*data_);
    const size_t start = size_t(offsetSamples) * size_t(copy->channels);
    // Writing at frame 90 of a 100-frame stereo clip starts at float 180 and takes at most 20
    // floats; the clip never grows.
    const size_t n = std::min(data.size(), copy->samples.size() - start);
    for (size_t i = 0; i < n; ++i) {
        const float s = data[i];
        copy->samples[start + i] = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    }
    data_ = std::move(copy);
    return true;
}

// The cache key is the path as requested, so "audio/sfx/pop" and "audio/sfx/pop.ogg" are separate
// entries. Failures are not cached, so a later call searches again.
template <>
AudioClip* Resources::Load<AudioClip>(std::string_view path) {
    auto& cache = ClipCache();
    const std::string key(path);
    if (auto it = cache.find(key); it != cache.end()) {
        // An entry whose clip no longer exists is dropped and loaded afresh.
        if (AudioClip* cached = it->second.Get()) return cached;
        cache.erase(it);
    }
    std::optional<std::string> found;
    // BaseName shortens a name only if it has an extension: "pop.ogg" goes from 7 characters to 3.
    // A name like "pop.v2" counts too, so no other ending is tried for it.
    const bool hasExtension = BaseName(path).size() != key.substr(key.rfind('/') + 1).size();
    if (hasExtension) {
        if (auto file = ResolvePath(path); file && File::Exists(*file)) found = file;
    } else {
        // The order matters: if both pop.ogg and pop.wav exist, the .ogg is used.
        for (const char* ext : {".ogg", ".wav", ".flac"})
            if (auto file = ResolvePath(key + ext); file && File::Exists(*file)) {
                found = file;
                break;
            }
    }
    if (!found) {
        LogWarning("Resources: no sound '" + key + "' in " + Paths::ContentPath());
        return nullptr;
    }
    // Music is long: it plays from its file. Everything else is an effect.
    const bool music = key.rfind("audio/music/", 0) == 0;
    AudioClip* clip = music ? AudioClip::LoadStreamed(*found) : AudioClip::Load(*found);
    if (!clip) return nullptr;
    AssetRegistry::SetPinned(clip, true);
    cache[key] = clip;
    return clip;
}

}  // namespace Platform
