#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/video/VideoPlayer.h"

namespace Platform {

// Bytes of a video: a file (read on demand) or a block of memory. Only these
// are ever handed to the demuxer; it can open nothing else.
class VideoInput {
public:
    // None, with the reason, when the file cannot be opened or is past the size limit.
    static std::shared_ptr<VideoInput> FromFile(const std::string& path, const VideoLimits& limits, std::string* error);
    // The bytes must outlive every decoder reading them.
    static std::shared_ptr<VideoInput> FromMemory(std::span<const uint8_t> bytes);

    virtual ~VideoInput() = default;
    // A fresh reader over the same bytes (each decoder reads on its own).
    struct Reader {
        virtual ~Reader() = default;
        virtual int Read(uint8_t* buffer, int size) = 0;  // bytes read, 0 at the end, < 0 on error
        virtual int64_t Seek(int64_t offset, int whence) = 0;
        virtual int64_t Size() const = 0;
    };
    virtual std::unique_ptr<Reader> Open() const = 0;
};

// The video stream of a clip, decoded in presentation order on the calling
// thread. Frames are chosen by time: Advance(t) moves to the last frame whose
// presentation time is at or before t, so the frame for a given t does not
// depend on how the calls were spaced.
class VideoDecoder {
public:
    enum class Status { Ok, End, Error };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the input and decodes the first frame. False with Error() set
    // when the bytes are no video we play or break a limit.
    bool Open(std::shared_ptr<const VideoInput> input, const VideoLimits& limits);

    // Decoder threads (before Open); 1 decodes on the calling thread only.
    void SetThreadCount(int threads) { threads_ = threads < 1 ? 1 : threads; }

    int Width() const;   // of the frame on show
    int Height() const;
    // Seconds; from the container, or what was seen once the end was reached; 0 when unknown.
    double Length() const;
    bool HasSoundTrack() const;
    // Presentation time of the current frame, seconds from the first one.
    double FrameTime() const { return frameTime_; }
    // Frames decoded since Open or Rewind.
    int64_t FrameIndex() const { return frameIndex_; }
    // True once after Advance moved to another frame (or after Open and Rewind).
    bool TakeNewFrame() {
        bool n = newFrame_;
        newFrame_ = false;
        return n;
    }

    // Ok: the frame at or before t is current. End: t is past the end of the
    // last frame (which stays current). Error: see Error().
    Status Advance(double t);
    // Back to the first frame.
    bool Rewind();

    // The current frame as RGBA, bottom row first (Texture2D's order); `out`
    // holds Width() x Height() pixels.
    bool ConvertTo(std::span<Color32> out);

    const std::string& Error() const { return error_; }

private:
    struct Impl;
    enum class Next { Frame, End, Error };
    Next DecodeNext();
    bool Fail(std::string reason);

    std::unique_ptr<Impl> impl_;
    int threads_ = 2;
    double frameTime_ = 0;
    int64_t frameIndex_ = 0;
    bool newFrame_ = false;
    std::string error_;
};

// Decodes the first sound track of a clip whole, into float samples at the
// given rate and channel count. None when the clip has no sound track; an
// error text when it has one that does not decode, and `damaged` when that is
// because the file is cut short or broken (not merely an unsupported track).
// `cancel` stops it early.
std::shared_ptr<const AudioClipData> DecodeSoundTrack(const VideoInput& input, const VideoLimits& limits, int rate,
                                                      int channels, std::string* error, bool* damaged = nullptr,
                                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace Platform
