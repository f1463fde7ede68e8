/*
 * Decodes the pictures and the sound track of a clip with FFmpeg, from a file or from memory. A
 * VideoInput hands out readers, and a Demuxer wraps one of them in FFmpeg's I/O and splits it into
 * packets. VideoDecoder keeps one frame on show and one decoded ahead: Open decodes the first,
 * Advance moves on by time, Rewind starts over and ConvertTo writes the shown frame as RGBA.
 * DecodeSoundTrack runs a demuxer of its own and returns the whole track as float samples.
 * VideoLimits bounds the work along the way, and failures come back as a text.
 */
#include "platform/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

// Containers and codecs a game clip comes in. Everything else FFmpeg knows
// (image sequences, playlists that open other files, rare codecs) stays shut.
constexpr const char* FormatWhitelist = "mov,mp4,matroska,webm,ogg";
constexpr AVCodecID VideoCodecs[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,       AV_CODEC_ID_VP8,
                                     AV_CODEC_ID_VP9,  AV_CODEC_ID_AV1,        AV_CODEC_ID_MPEG4,
                                     AV_CODEC_ID_THEORA, AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO};
constexpr AVCodecID AudioCodecs[] = {AV_CODEC_ID_AAC,       AV_CODEC_ID_MP3,       AV_CODEC_ID_OPUS,
                                     AV_CODEC_ID_VORBIS,    AV_CODEC_ID_FLAC,      AV_CODEC_ID_PCM_S16LE,
                                     AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_AC3};
constexpr int IoBufferSize = 32 * 1024;
// A stream that keeps giving packets the decoder throws away is broken.
constexpr int MaxPacketsWithoutFrame = 2000;

// The log level is global to the process, and decoders may open on several threads, hence the once
// flag.
void QuietLibraries() {
    static std::once_flag once;
    // Our one log line says what went wrong; FFmpeg's own chatter would bury it.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

template <size_t N>
bool Allowed(const AVCodecID (&list)[N], AVCodecID id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Each Open makes its own FILE, so the picture and sound readers do not move each other's
// position. The size is the one measured when the input was made.
class FileInput : public VideoInput {
public:
    explicit FileInput(std::string path, int64_t size) : path_(std::move(path)), size_(size) {}
    struct FileReader : Reader {
        FILE* file = nullptr;
        int64_t size = 0;
        ~FileReader() override {
            if (file) std::fclose(file);
        }
        int Read(uint8_t* buffer, int n) override {
            // A short count is normal near the end; 0 without a stream error means the end itself.
            const size_t got = std::fread(buffer, 1, size_t(n), file);
            if (got == 0 && std::ferror(file)) return -1;
            return int(got);
        }
        int64_t Seek(int64_t offset, int whence) override {
            if (fseeko(file, off_t(offset), whence) != 0) return -1;
            // fseeko reports only success, while the caller expects the new absolute position.
            return int64_t(ftello(file));
        }
        int64_t Size() const override { return size; }
    };
    std::unique_ptr<Reader> Open() const override {
        auto r = std::make_unique<FileReader>();
        r->file = std::fopen(path_.c_str(), "rb");
        if (!r->file) return nullptr;
        r->size = size_;
        return r;
    }

private:
    std::string path_;
    int64_t size_;
};

// Only views the bytes: whoever passes them in must keep them alive as long as the input and its
// readers.
class MemoryInput : public VideoInput {
public:
    explicit MemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    struct MemoryReader : Reader {
        std::span<const uint8_t> bytes;
        int64_t position = 0;
        int Read(uint8_t* buffer, int n) override {
            const int64_t left = int64_t(bytes.size()) - position;
            // With 3 bytes left and 10 asked for, 3 are copied; at the end the count is 0.
            const int count = int(std::clamp<int64_t>(left, 0, n));
            if (count > 0) std::memcpy(buffer, bytes.data() + position, size_t(count));
            position += count;
            return count;
        }
        int64_t Seek(int64_t offset, int whence) override {
            // Whatever is neither SEEK_CUR nor SEEK_END counts from the start.
            const int64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? int64_t(bytes.size()) : 0;
            const int64_t target = base + offset;
            // The end itself is a valid position, where the next read gives 0. A refused seek
            // leaves the position alone.
            if (target < 0 || target > int64_t(bytes.size())) return -1;
            position = target;
            return position;
        }
        int64_t Size() const override { return int64_t(bytes.size()); }
    };
    std::unique_ptr<Reader> Open() const override {
        auto r = std::make_unique<MemoryReader>();
        r->bytes = bytes_;
        return r;
    }

private:
    std::span<const uint8_t> bytes_;
};

// Translates the reader's answers for FFmpeg, which wants an error code at the end of the data and
// not a count of 0.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int n = static_cast<VideoInput::Reader*>(opaque)->Read(buffer, size);
    if (n < 0) return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<VideoInput::Reader*>(opaque);
    // AVSEEK_SIZE asks for the total size without moving. AVSEEK_FORCE is only a hint and is
    // stripped, since fseeko would not know the bit.
    if (whence & AVSEEK_SIZE) return reader->Size();
    return reader->Seek(offset, whence & ~AVSEEK_FORCE);
}

// Demuxers that reference other files (playlists, external tracks) get nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// A demuxer over one reader, with the container and codec whitelists.
struct Demuxer {
    // Members are destroyed after the destructor's body, so the reader outlives the contexts whose
    // callbacks point to it.
    std::unique_ptr<VideoInput::Reader> reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    // The format goes first because it still refers to io. With custom I/O, closing the format
    // leaves io to its owner, so it is freed here.
    ~Demuxer() {
        if (format) avformat_close_input(&format);
        if (io) {
            // FFmpeg may have replaced the buffer since it was allocated, so the present pointer
            // is freed, not the first one.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Each failing return sets the text and yields false through the comma operator, so error must
    // not be null. What was built so far is left to the destructor.
    bool Open(const VideoInput& input, std::string* error) {
        QuietLibraries();
        reader = input.Open();
        if (!reader) return *error = "cannot read the file", false;
        auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
        if (!buffer) return *error = "out of memory", false;
        io = avio_alloc_context(buffer, IoBufferSize, 0, reader.get(), ReadPacket, nullptr, SeekInput);
        if (!io) {
            // The buffer belongs to io only once the context exists.
            av_free(buffer);
            return *error = "out of memory", false;
        }
        format = avformat_alloc_context();
        if (!format) return *error = "out of memory", false;
        // Set before opening: with no file name given, all reading goes through this context.
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = RefuseNestedOpen;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", FormatWhitelist, 0);
        const int opened = avformat_open_input(&format, nullptr, nullptr, &options);
        // Opening leaves the options it did not use in the dictionary, which stays the caller's to
        // free.
        av_dict_free(&options);
        if (opened < 0) {
            format = nullptr;  // freed by avformat_open_input
            *error = opened == AVERROR_INVALIDDATA ? std::string("not a video") : "not a video (" + AvError(opened) + ")";
            return false;
        }
        // Reads some packets to fill in stream details that the headers leave out.
        const int info = avformat_find_stream_info(format, nullptr);
        if (info < 0) return *error = "cannot read the streams (" + AvError(info) + ")", false;
        return true;
    }
};

// A decoder context for one stream, or an error text.
AVCodecContext* OpenCodec(const AVStream* stream, int threads, std::string* error) {
    // The caller owns the returned context; on failure it is freed here and error says why.
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return *error = "no decoder for its format", nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return *error = "out of memory", nullptr;
    int r = avcodec_parameters_to_context(context, stream->codecpar);
    if (r >= 0) {
        // Tells the decoder the unit of the packet timestamps, which the copied parameters do not
        // carry.
        context->pkt_timebase = stream->time_base;
        context->thread_count = threads;
        r = avcodec_open2(context, codec, nullptr);
    }
    if (r < 0) {
        avcodec_free_context(&context);
        *error = "cannot open its decoder (" + AvError(r) + ")";
        return nullptr;
    }
    return context;
}

// 3600 ticks of 1/90000 s are 0.04 s.
double ToSeconds(int64_t value, AVRational base) { return double(value) * av_q2d(base); }

}  // namespace

std::shared_ptr<VideoInput> VideoInput::FromFile(const std::string& path, const VideoLimits& limits,
                                                 std::string* error) {
    struct stat info {};
    // Directories, pipes and devices are refused along with missing paths: only a regular file has
    // a size that can be checked beforehand.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error) *error = "no such file";
        return nullptr;
    }
    if (int64_t(info.st_size) > limits.maxFileBytes) {
        if (error) *error = "file of " + std::to_string(info.st_size) + " bytes is past the limit";
        return nullptr;
    }
    auto input = std::make_shared<FileInput>(path, int64_t(info.st_size));
    // A trial open, closed again at once, so that a file without read permission fails here and
    // not later in the demuxer.
    if (!input->Open()) {
        if (error) *error = "cannot read the file";
        return nullptr;
    }
    return input;
}

std::shared_ptr<VideoInput> VideoInput::FromMemory(std::span<const uint8_t> bytes) {
    return std::make_shared<MemoryInput>(bytes);
}

struct VideoDecoder::Impl {
    // Held so that the input lives as long as the demuxer reading from it.
    std::shared_ptr<const VideoInput> input;
    VideoLimits limits;
    Demuxer demuxer;
    AVCodecContext* codec = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr;  // the frame on show
    AVFrame* pending = nullptr;  // decoded ahead, not yet due
    bool hasPending = false;
    double pendingTime = 0;
    bool draining = false;  // the demuxer is at its end, the decoder gives what it holds
    bool ended = false;
    // The first timestamp seen, taken as time zero; it is kept over Rewind so that times stay the
    // same on each pass.
    int64_t firstPts = AV_NOPTS_VALUE;
    // Negative means that no frame has been timed yet.
    double lastTime = -1;
    double frameDuration = 1.0 / 25.0;
    double containerLength = 0;
    // The length measured by decoding to the end, 0 until then.
    double seenLength = 0;
    int64_t expectedFrames = 0;  // from the container, 0 when it does not say
    int64_t decodedFrames = 0;
    bool hasSound = false;
    SwsContext* scaler = nullptr;

    // These free functions accept null, so an Impl given up halfway through Open is destroyed the
    // same way.
    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&current);
        av_frame_free(&pending);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

VideoDecoder::VideoDecoder() = default;
// Defined here because destroying Impl needs its full type.
VideoDecoder::~VideoDecoder() = default;

// Always false, so a check can store its reason and return in one statement.
bool VideoDecoder::Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

bool VideoDecoder::Open(std::shared_ptr<const VideoInput> input, const VideoLimits& limits) {
    // The previous clip is dropped first, so a failed Open leaves the decoder empty and not on the
    // old clip.
    impl_.reset();
    error_.clear();
    frameTime_ = 0;
    frameIndex_ = 0;
    newFrame_ = false;
    if (!input) return Fail("no input");
    // Built in a local so that each early return frees it; it moves to impl_ just before the first
    // decode, which works on impl_.
    auto impl = std::make_unique<Impl>();
    impl->input = std::move(input);
    impl->limits = limits;
    std::string error;
    if (!impl->demuxer.Open(*impl->input, &error)) return Fail(error);
    AVFormatContext* format = impl->demuxer.format;

    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return Fail("no video stream");
    AVStream* stream = format->streams[index];
    // Checked before any decoder for the stream is opened.
    if (!Allowed(VideoCodecs, stream->codecpar->codec_id)) return Fail("video format not supported");
    const int w = stream->codecpar->width, h = stream->codecpar->height;
    // The size the header claims; DecodeNext checks each decoded frame again, since the stream may
    // differ.
    if (w > limits.maxWidth || h > limits.maxHeight)
        return Fail("frame size " + std::to_string(w) + "x" + std::to_string(h) + " is past the limit");
    // Lets the demuxer drop the packets of all other streams, sound included.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    // Says that a sound stream exists, not that DecodeSoundTrack supports its codec.
    impl->hasSound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;

    impl->streamIndex = index;
    impl->timeBase = stream->time_base;
    // The stream's own duration comes first, then the container's, which counts in AV_TIME_BASE
    // units. With neither, the length stays 0 and passes the limit below.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        impl->containerLength = ToSeconds(stream->duration, stream->time_base);
    else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
        impl->containerLength = double(format->duration) / AV_TIME_BASE;
    // Written as a negation so that a NaN fails too.
    if (!(impl->containerLength <= limits.maxDurationSeconds))
        return Fail("duration of " + std::to_string(int64_t(impl->containerLength)) + " s is past the limit");
    impl->expectedFrames = std::max<int64_t>(stream->nb_frames, 0);
    if (impl->expectedFrames > limits.maxFrames) return Fail("frame count past the limit");
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        // The frame duration is the inverse of the rate: 25/1 gives 0.04 s. Rates that lead to
        // absurd durations leave the default of 1/25 s.
        const double d = av_q2d(av_inv_q(rate));
        if (d > 1e-4 && d < 10) impl->frameDuration = d;
    }

    impl->codec = OpenCodec(stream, threads_, &error);
    if (!impl->codec) return Fail(error);
    impl->packet = av_packet_alloc();
    impl->current = av_frame_alloc();
    impl->pending = av_frame_alloc();
    if (!impl->packet || !impl->current || !impl->pending) return Fail("out of memory");
    impl_ = std::move(impl);

    // The first frame is what Open promises.
    const Next first = DecodeNext();
    // DecodeNext has already stored the reason, which outlives impl_.
    if (first == Next::Error) return impl_.reset(), false;
    if (first == Next::End) {
        impl_.reset();
        return Fail("no picture in the file");
    }
    // The frame moves to the shown slot by swapping pointers, leaving the other slot for decoding
    // ahead.
    std::swap(impl_->current, impl_->pending);
    impl_->hasPending = false;
    frameTime_ = impl_->pendingTime;
    frameIndex_ = 0;
    newFrame_ = true;
    return true;
}

// Taken from the frame on show, not from the header, so it follows a stream that changes size.
int VideoDecoder::Width() const { return impl_ ? impl_->current->width : 0; }
int VideoDecoder::Height() const { return impl_ ? impl_->current->height : 0; }
bool VideoDecoder::HasSoundTrack() const { return impl_ && impl_->hasSound; }

double VideoDecoder::Length() const {
    if (!impl_) return 0;
    // Once the end was reached, the measured length replaces the container's claim.
    return impl_->seenLength > 0 ? impl_->seenLength : impl_->containerLength;
}

// Decodes one frame into `pending` with its presentation time.
VideoDecoder::Next VideoDecoder::DecodeNext() {
    Impl& d = *impl_;
    int idlePackets = 0;
    // Asks the decoder for a frame first and feeds it one packet only when it wants more, because
    // one packet may yield no frame or several.
    for (;;) {
        const int got = avcodec_receive_frame(d.codec, d.pending);
        if (got >= 0) {
            if (d.pending->width > d.limits.maxWidth || d.pending->height > d.limits.maxHeight ||
                d.pending->width < 1 || d.pending->height < 1) {
                av_frame_unref(d.pending);
                return Fail("frame size past the limit"), Next::Error;
            }
            // Counted against the limit here as well, since the container may give no count or a
            // wrong one.
            if (++d.decodedFrames > d.limits.maxFrames) return Fail("frame count past the limit"), Next::Error;
            int64_t pts = d.pending->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) pts = d.pending->pts;
            double t;
            if (pts == AV_NOPTS_VALUE) {
                // Without a timestamp the frame follows the last one by a frame duration: after
                // 0.40 s comes 0.44 s at 25 frames per second.
                t = d.lastTime < 0 ? 0 : d.lastTime + d.frameDuration;
            } else {
                // With a first timestamp of 9000 and a base of 1/90000, a later 12600 becomes 0.04
                // s.
                if (d.firstPts == AV_NOPTS_VALUE) d.firstPts = pts;
                t = ToSeconds(pts - d.firstPts, d.timeBase);
            }
            // Timestamps must go forward for choosing by time to make sense.
            if (d.lastTime >= 0 && !(t > d.lastTime)) t = d.lastTime + 1e-6;
            if (!(t <= d.limits.maxDurationSeconds)) return Fail("duration past the limit"), Next::Error;
            d.lastTime = t;
            d.pendingTime = t;
            d.hasPending = true;
            return Next::Frame;
        }
        if (got == AVERROR_EOF) {
            // A container that counts its frames and gave fewer was cut short.
            if (d.expectedFrames > 0 && d.decodedFrames < d.expectedFrames)
                return Fail("the file is truncated or damaged (" + std::to_string(d.decodedFrames) + " of " +
                            std::to_string(d.expectedFrames) + " frames)"),
                       Next::Error;
            if (d.decodedFrames == 0) return Next::End;
            // The last frame lasts too: one that starts at 9.96 s and takes 0.04 s makes a length
            // of 10 s.
            d.seenLength = d.lastTime + d.frameDuration;
            return Next::End;
        }
        if (got != AVERROR(EAGAIN)) return Fail("cannot decode (" + AvError(got) + ")"), Next::Error;
        if (d.draining) {
            // EAGAIN while draining cannot happen; treat it as the end.
            return Fail("decoder stalled at the end"), Next::Error;
        }
        const int read = av_read_frame(d.demuxer.format, d.packet);
        if (read == AVERROR_EOF) {
            // A failed read can surface as a plain end of file; the error kept in the I/O context
            // tells the two apart.
            if (d.demuxer.io->error < 0) return Fail("cannot read the file"), Next::Error;
            // A null packet tells the decoder that no more input comes, so it hands out the frames
            // it still holds back for reordering.
            d.draining = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (read < 0) return Fail("the file is truncated or damaged (" + AvError(read) + ")"), Next::Error;
        if (d.packet->stream_index != d.streamIndex) {
            av_packet_unref(d.packet);
            continue;
        }
        const int sent = avcodec_send_packet(d.codec, d.packet);
        // The decoder takes its own reference, so the packet can be released whatever the result.
        av_packet_unref(d.packet);
        // A packet with invalid data is skipped so that decoding can recover at a later one;
        // idlePackets bounds how long that may go on within a call.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            return Fail("cannot decode (" + AvError(sent) + ")"), Next::Error;
        if (++idlePackets > MaxPacketsWithoutFrame) return Fail("no pictures in the stream"), Next::Error;
    }
}

// Shows the latest frame due at t. With frames at 0, 0.04, 0.08 and 0.12 s and the first on show,
// t = 0.1 passes two frames, shows 0.08 and keeps 0.12 pending. A t before the shown frame changes
// nothing; going back takes Rewind.
VideoDecoder::Status VideoDecoder::Advance(double t) {
    if (!impl_) return Status::Error;
    Impl& d = *impl_;
    for (;;) {
        if (!d.hasPending) {
            // Once the end was seen the decoder is not asked again until Rewind.
            if (d.ended) break;
            const Next next = DecodeNext();
            if (next == Next::Error) return Status::Error;
            if (next == Next::End) {
                d.ended = true;
                break;
            }
        }
        // Not due yet: it stays pending for a later call.
        if (d.pendingTime > t) return Status::Ok;
        std::swap(d.current, d.pending);
        // Releases the picture just replaced, so the slot is empty for the next decode.
        av_frame_unref(d.pending);
        d.hasPending = false;
        frameTime_ = d.pendingTime;
        ++frameIndex_;
        newFrame_ = true;
    }
    // At the end: the last frame stays until its own duration has passed.
    return t >= frameTime_ + d.frameDuration ? Status::End : Status::Ok;
}

bool VideoDecoder::Rewind() {
    if (!impl_) return false;
    Impl& d = *impl_;
    // The backward flag lands on a key frame at or before the first timestamp, where decoding can
    // start.
    const int r = av_seek_frame(d.demuxer.format, d.streamIndex, d.firstPts == AV_NOPTS_VALUE ? 0 : d.firstPts,
                                AVSEEK_FLAG_BACKWARD);
    if (r < 0) return Fail("cannot go back to the start (" + AvError(r) + ")");
    // Drops frames from before the seek and takes a drained decoder out of its end state, without
    // which it would accept no packets.
    avcodec_flush_buffers(d.codec);
    av_frame_unref(d.pending);
    d.hasPending = false;
    d.draining = false;
    d.ended = false;
    // Otherwise the rule that times go forward would push the restarted frames behind the old last
    // one.
    d.lastTime = -1;
    // Each pass is counted anew, both for the frame limit and for the check against the
    // container's count.
    d.decodedFrames = 0;
    const Next first = DecodeNext();
    // On an error DecodeNext has set the reason already; an early end needs one here.
    if (first != Next::Frame) return first == Next::End ? Fail("no picture after going back") : false;
    std::swap(d.current, d.pending);
    av_frame_unref(d.pending);
    d.hasPending = false;
    frameTime_ = d.pendingTime;
    frameIndex_ = 0;
    newFrame_ = true;
    return true;
}

bool VideoDecoder::ConvertTo(std::span<Color32> out) {
    if (!impl_) return false;
    Impl& d = *impl_;
    const AVFrame* f = d.current;
    const int w = f->width, h = f->height;
    // The buffer must match the shown frame exactly, so callers size it from Width and Height.
    if (w < 1 || h < 1 || out.size() != size_t(w) * size_t(h)) return false;
    // Hands back the same scaler while size and pixel format stay the same and makes a new one
    // when they change.
    d.scaler = sws_getCachedContext(d.scaler, w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_RGBA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return Fail("cannot convert its pixels");
    // Texture rows go bottom first: write from the last row up.
    uint8_t* bottom = reinterpret_cast<uint8_t*>(out.data()) + size_t(h - 1) * size_t(w) * 4;
    uint8_t* planes[4] = {bottom, nullptr, nullptr, nullptr};
    // A negative stride walks upwards: a 4x3 picture starts at byte 32 and goes on at 16 and 0.
    int strides[4] = {-w * 4, 0, 0, 0};
    const int rows = sws_scale(d.scaler, f->data, f->linesize, 0, h, planes, strides);
    return rows == h;
}

std::shared_ptr<const AudioClipData> DecodeSoundTrack(const VideoInput& input, const VideoLimits& limits, int rate,
                                                      int channels, std::string* error, bool* damaged,
                                                      const std::atomic<bool>* cancel) {
    // A null result with an empty error means that the clip has no sound track; with a text it
    // means failure. The damaged flag is raised only by broken, for files that are cut short or
    // unreadable partway.
    std::string reason;
    auto fail = [&](std::string text) -> std::shared_ptr<const AudioClipData> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    auto broken = [&](std::string text) {
        if (damaged) *damaged = true;
        return fail(std::move(text));
    };
    if (error) error->clear();
    if (damaged) *damaged = false;
    rate = std::clamp(rate, 8000, 192000);
    channels = std::clamp(channels, 1, 8);
    Demuxer demuxer;
    if (!demuxer.Open(input, &reason)) return fail(reason);
    AVFormatContext* format = demuxer.format;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return nullptr;  // no sound track: not an error
    AVStream* stream = format->streams[index];
    if (!Allowed(AudioCodecs, stream->codecpar->codec_id)) return fail("sound format not supported");
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    AVCodecContext* codec = OpenCodec(stream, 1, &reason);
    if (!codec) return fail(reason);

    // Takes over the codec before any further check can return, so each exit below frees
    // everything. Declared after the demuxer, it is destroyed before it.
    struct Cleanup {
        AVCodecContext* codec;
        SwrContext* swr = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        AVChannelLayout in{}, out{};
        ~Cleanup() {
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            av_frame_free(&frame);
            av_packet_free(&packet);
            swr_free(&swr);
            avcodec_free_context(&codec);
        }
    } c{codec};
    if (!c.packet || !c.frame) return fail("out of memory");
    if (codec->sample_rate < 1 || codec->sample_rate > 384000 || codec->ch_layout.nb_channels < 1 ||
        codec->ch_layout.nb_channels > 8)
        return fail("sound track of an unsupported shape");
    // Such a stream gives only a channel count, so the usual layout for that count is assumed, as
    // the resampler needs one.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&c.in, codec->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&c.in, &codec->ch_layout) < 0)
        return fail("out of memory");
    av_channel_layout_default(&c.out, channels);
    // Converts to interleaved floats at the wanted rate and channel count, which is why convert
    // passes a single output plane.
    if (swr_alloc_set_opts2(&c.swr, &c.out, AV_SAMPLE_FMT_FLT, rate, &c.in, codec->sample_fmt, codec->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(c.swr) < 0)
        return fail("cannot convert the sound track");

    auto data = std::make_shared<AudioClipData>();
    data->channels = channels;
    data->frequency = rate;
    // The limit plus one second of slack: 60 s of stereo at 48000 Hz allow 5856000 samples.
    const size_t maxSamples = size_t(std::max(limits.maxDurationSeconds, 0.0) * rate + rate) * size_t(channels);
    std::vector<float> block;
    // Appends one frame's converted samples; a null frame flushes what the resampler still holds.
    auto convert = [&](const AVFrame* frame) -> bool {
        // An upper bound for sizing the block; only the samples really made are appended.
        const int capacity = swr_get_out_samples(c.swr, frame ? frame->nb_samples : 0);
        if (capacity < 0) return false;
        if (capacity == 0) return true;
        block.resize(size_t(capacity) * size_t(channels));
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(block.data())};
        const int made = swr_convert(c.swr, outPlanes, capacity,
                                     frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                     frame ? frame->nb_samples : 0);
        if (made < 0) return false;
        const size_t n = size_t(made) * size_t(channels);
        // Tested before appending, so the track never grows past maxSamples.
        if (data->samples.size() + n > maxSamples) return false;
        data->samples.insert(data->samples.end(), block.begin(), block.begin() + long(n));
        return true;
    };
    bool draining = false;
    int64_t packets = 0;
    for (;;) {
        // Looked at on each round, so a cancel takes effect between frames. Relaxed order is
        // enough, as the flag guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed)) return fail("cancelled");
        const int got = avcodec_receive_frame(codec, c.frame);
        if (got >= 0) {
            // A frame whose shape changed mid-stream is dropped rather than mis-converted.
            const bool sameShape = c.frame->sample_rate == codec->sample_rate &&
                                   c.frame->ch_layout.nb_channels == c.in.nb_channels &&
                                   c.frame->format == codec->sample_fmt;
            // convert returns false for both causes, so the amount collected decides the text:
            // within half a second of maxSamples it is taken as the limit.
            if (sameShape && !convert(c.frame))
                return fail(data->samples.size() >= maxSamples - size_t(rate) * size_t(channels) / 2
                                ? "sound track past the duration limit"
                                : "cannot convert the sound track");
            av_frame_unref(c.frame);
            continue;
        }
        if (got == AVERROR_EOF) break;
        if (got != AVERROR(EAGAIN)) return fail("cannot decode the sound track (" + AvError(got) + ")");
        // No input is left to give, so a decoder that still asks for some ends the loop.
        if (draining) break;
        const int read = av_read_frame(format, c.packet);
        if (read < 0) {
            if (read != AVERROR_EOF) return broken("the file is truncated or damaged (" + AvError(read) + ")");
            // A container that counts its sound packets and gave fewer was cut short.
            if (stream->nb_frames > 0 && packets < stream->nb_frames)
                return broken("the file is truncated or damaged (" + std::to_string(packets) + " of " +
                              std::to_string(stream->nb_frames) + " sound packets)");
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (c.packet->stream_index == index) {
            // Counted before decoding, so a packet the decoder rejects still counts as delivered
            // by the container.
            ++packets;
            const int sent = avcodec_send_packet(codec, c.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(c.packet);
                return fail("cannot decode the sound track (" + AvError(sent) + ")");
            }
        }
        av_packet_unref(c.packet);
    }
    // Rate conversion keeps a few samples back; without this flush the tail of the track would be
    // lost.
    if (!convert(nullptr)) return fail("cannot convert the sound track");
    // Decoded peaks can overshoot, so 1.3 becomes 1, and NaN or infinity becomes silence.
    for (float& s : data->samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return data;
}

}  // namespace Platform
