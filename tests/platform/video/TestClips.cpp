/*
 * Makes small video files whose pictures carry their own frame number, and reads that number back
 * from a decoded texture. WriteClip sets up the container and encoders, writes the header, then
 * the pictures, then an optional tone, and finally the trailer; Drain moves the finished packets
 * from an encoder to the file. The number is stored as two grey levels in the lower half of the
 * picture, so WriteClip and FrameNumber must agree on the layout and on the two constants they
 * share.
 */
#include "TestClips.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <fstream>
#include <iterator>

namespace VideoTest {
namespace {

// Two grey blocks of 16 levels give 256 different numbers; frame 256 looks like frame 0 again.
constexpr int Levels = 16;
// A decoded grey may be off by up to 6 and still round to the right level.
constexpr int LevelStep = 13;  // in luma; 16 levels from 16 to 211

// Owns the codec context but not the stream, which belongs to the format context. Freeing a null
// context does nothing, so an encoder that was never set up is fine.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Has to run after each frame sent. Needing more input and having reached the end both count as
// success; the caller just sends the next frame or stops.
bool Drain(AVFormatContext* format, Encoder& e, AVPacket* packet) {
    for (;;) {
        const int r = avcodec_receive_packet(e.context, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // Muxers give the last sample its duration from here.
        if (e.context->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
        // The muxer may have picked its own time base when the header was written. From 1/25 to
        // 1/12800, for example, timestamp 3 becomes 1536. The duration is set above so that it is
        // converted too.
        av_packet_rescale_ts(packet, e.context->time_base, e.stream->time_base);
        packet->stream_index = e.stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}

}  // namespace

// Returns false at the first step that fails. Locals are destroyed in reverse order, so the frames
// and encoders are gone before the closer frees the format context they were used with.
bool WriteClip(const std::string& path, const ClipSpec& want) {
    // This setting is global to the process, not just to this clip.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, want.container.c_str(), path.c_str()) < 0) return false;
    struct Closer {
        AVFormatContext* f;
        ~Closer() {
            // Still null when an earlier step failed before the file was opened.
            if (f->pb) avio_closep(&f->pb);
            avformat_free_context(f);
        }
    } closer{format};

    Encoder video;
    const AVCodec* encoder = avcodec_find_encoder_by_name(want.codec.c_str());
    if (!encoder) return false;
    video.stream = avformat_new_stream(format, nullptr);
    video.context = avcodec_alloc_context3(encoder);
    video.context->width = want.width;
    video.context->height = want.height;
    video.context->pix_fmt = AV_PIX_FMT_YUV420P;
    video.context->time_base = AVRational{1, want.fps};
    video.context->framerate = AVRational{want.fps, 1};
    // At most 12 frames between key frames, so reaching a frame in the middle means decoding from
    // an earlier one.
    video.context->gop_size = 12;
    // Each branch asks its encoder for high quality, because the frame number is read from the
    // grey values and strong compression could shift them to another level.
    if (want.codec == "libx264") {
        // B-frames on purpose: decode order differs from presentation order.
        av_opt_set(video.context->priv_data, "preset", "veryfast", 0);
        av_opt_set(video.context->priv_data, "crf", "8", 0);
        video.context->max_b_frames = 3;
    } else if (want.codec == "libvpx") {
        video.context->bit_rate = 2000000;
        video.context->qmin = 2;
        video.context->qmax = 8;
    } else {
        video.context->max_b_frames = 0;
        video.context->flags |= AV_CODEC_FLAG_QSCALE;
        video.context->global_quality = FF_QP2LAMBDA * 2;
    }
    // Some containers keep the codec headers in the file header instead of in the packets. The
    // encoder has to know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video.context, encoder, nullptr) < 0) return false;
    // Comes after opening, since the encoder fills in its header data only then.
    avcodec_parameters_from_context(video.stream->codecpar, video.context);
    // Just a wish; writing the header may change it, which is why Drain rescales.
    video.stream->time_base = video.context->time_base;

    Encoder audio;
    if (want.soundSeconds > 0) {
        // WebM and Ogg take Opus; the rest AAC.
        const bool opus = want.container == "webm" || want.container == "ogg";
        const AVCodec* aac = avcodec_find_encoder_by_name(opus ? "libopus" : "aac");
        if (!aac) return false;
        audio.stream = avformat_new_stream(format, nullptr);
        audio.context = avcodec_alloc_context3(aac);
        audio.context->sample_rate = 48000;
        // The Opus encoder gets both channels interleaved in one buffer, AAC gets one plane per
        // channel. The sample loop below handles both.
        audio.context->sample_fmt = opus ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&audio.context->ch_layout, 2);
        audio.context->bit_rate = 96000;
        audio.context->time_base = AVRational{1, 48000};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) audio.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.context, aac, nullptr) < 0) return false;
        avcodec_parameters_from_context(audio.stream->codecpar, audio.context);
        audio.stream->time_base = audio.context->time_base;
    }

    // Opened after the encoders, so a missing codec does not leave an empty file behind.
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* options = nullptr;
    // Moves the index to the front of an MP4 file. Muxers that do not know the option leave it in
    // the dictionary, which is freed either way.
    if (want.fastStart) av_dict_set(&options, "movflags", "faststart", 0);
    const int header = avformat_write_header(format, &options);
    av_dict_free(&options);
    if (header < 0) return false;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    struct Free {
        AVPacket** p;
        AVFrame** f;
        ~Free() {
            av_packet_free(p);
            av_frame_free(f);
        }
    } free{&packet, &frame};

    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = want.width;
    frame->height = want.height;
    // The buffer size follows from the format, width and height set just above.
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    for (int i = 0; i < want.frames; ++i) {
        // The encoder may still hold the previous picture, above all with B-frames. This gives the
        // frame a buffer of its own before it is painted over.
        if (av_frame_make_writable(frame) < 0) return false;
        // Frame 37 is 2 * 16 + 5, so low is 16 + 5 * 13 = 81 and high is 16 + 2 * 13 = 42.
        const int low = 16 + (i % Levels) * LevelStep, high = 16 + ((i / Levels) % Levels) * LevelStep;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                // Image rows go top first: the top half is white.
                const int v = y < want.height / 2 ? 235 : (x < want.width / 2 ? low : high);
                // Rows can be padded, so the step from row to row is linesize, not the width.
                frame->data[0][y * frame->linesize[0] + x] = uint8_t(v);
            }
        // Both colour planes are half as wide and high, and 128 means no colour, which leaves pure
        // grey.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < want.height / 2; ++y)
                for (int x = 0; x < want.width / 2; ++x) frame->data[p][y * frame->linesize[p] + x] = 128;
        frame->pts = i;
        if (avcodec_send_frame(video.context, frame) < 0 || !Drain(format, video, packet)) return false;
    }
    // A null frame makes the encoder hand out the pictures it held back; without it the last ones
    // would be missing.
    if (avcodec_send_frame(video.context, nullptr) < 0 || !Drain(format, video, packet)) return false;

    // The sound starts again at time 0 after all pictures were sent. The interleaved write holds
    // packets back to put the streams in time order.
    if (audio.context) {
        AVFrame* samples = av_frame_alloc();
        struct FreeFrame {
            AVFrame** f;
            ~FreeFrame() { av_frame_free(f); }
        } freeSamples{&samples};
        const int frameSize = audio.context->frame_size;
        const int64_t total = int64_t(want.soundSeconds * 48000);
        // Works in whole encoder frames and fills the last one with silence. One second at 1024
        // samples takes 47 frames, with 128 zeros at the end.
        for (int64_t at = 0; at < total; at += frameSize) {
            // Set again each time round, because the unref at the end of the loop clears these
            // fields along with the buffer.
            samples->format = audio.context->sample_fmt;
            samples->nb_samples = frameSize;
            samples->sample_rate = 48000;
            av_channel_layout_default(&samples->ch_layout, 2);
            if (av_frame_get_buffer(samples, 0) < 0) return false;
            const bool planar = av_sample_fmt_is_planar(audio.context->sample_fmt);
            for (int c = 0; c < 2; ++c) {
                auto* out = reinterpret_cast<float*>(samples->data[planar ? c : 0]);
                for (int n = 0; n < frameSize; ++n)
                    out[planar ? n : n * 2 + c] =
                        at + n < total ? 0.5f * float(std::sin(2 * M_PI * 440.0 * double(at + n) / 48000.0)) : 0;
            }
            // Counted in samples, which matches the time base of 1/48000.
            samples->pts = at;
            if (avcodec_send_frame(audio.context, samples) < 0 || !Drain(format, audio, packet)) return false;
            av_frame_unref(samples);
        }
        if (avcodec_send_frame(audio.context, nullptr) < 0 || !Drain(format, audio, packet)) return false;
    }
    return av_write_trailer(format) >= 0;
}

bool HasEncoder(const std::string& codec) { return avcodec_find_encoder_by_name(codec.c_str()) != nullptr; }

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns -1 when the picture is upside down or its greys do not belong to a level, so a wrong
// orientation is not mistaken for a wrong frame.
int FrameNumber(const Platform::Texture2D& texture) {
    const int w = texture.width(), h = texture.height();
    // Texture row 0 is the bottom: the white half must be at the high rows.
    const Platform::Color32 top = texture.GetPixel32(w / 2, h * 3 / 4);
    // White decodes to about 255; the margin allows for loss in coding.
    if (top.r < 220 || top.g < 220 || top.b < 220) return -1;
    auto level = [&](int x) {
        const Platform::Color32 c = texture.GetPixel32(x, h / 4);
        // Back from full-range grey to the luma step the clip was made with.
        const double luma = 16.0 + double(c.g) * 219.0 / 255.0;
        // Level 5 was written as luma 81 and decodes to a green value of about 76. Back in luma
        // that is 16 + 65.3, and 65.3 / 13 rounds to 5.
        return int(std::lround((luma - 16.0) / LevelStep));
    };
    // Samples the middle of each grey block, far from the edges where coding blurs neighbouring
    // areas together.
    const int low = level(w / 4), high = level(w * 3 / 4);
    // White found in place of a grey gives level 17 and is rejected here.
    if (low < 0 || low >= Levels || high < 0 || high >= Levels) return -1;
    return high * Levels + low;
}

}  // namespace VideoTest
