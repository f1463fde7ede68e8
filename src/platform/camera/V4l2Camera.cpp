/*
 * Finds Linux video capture nodes through V4L2 and turns what one of them delivers into RGBA
 * frames. Listing opens each node just long enough to ask for its capabilities and formats, and
 * the resulting record is what a stream is built from. Starting a stream opens the node, settles a
 * format, maps and queues buffers and switches streaming on, in that order; polling then passes
 * buffers between the driver and the decoders without waiting. A failure while streaming closes
 * the device on the spot, so code that continues after such a call has to look at `fd_` again.
 */
#include "platform/camera/V4l2Camera.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace Platform {

namespace {

// A signal can break off the call with EINTR, so it is simply repeated. Other failures come back
// as -1 with errno still set for the caller's message.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

// The card name sits in a fixed-size array, so strnlen stops at its end even if no terminating
// zero is found.
std::string CardName(const v4l2_capability& cap) {
    const char* card = reinterpret_cast<const char*>(cap.card);
    return std::string(card, strnlen(card, sizeof(cap.card)));
}

// "video2" before "video10": same stem, then the trailing number.
bool NumberedPathLess(const std::string& a, const std::string& b) {
    // "/dev/video10" splits into ("/dev/video", 10) and "/dev/video2" into ("/dev/video", 2);
    // comparing the pairs puts 2 first, where plain text order would put "10" first.
    auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
        const std::string digits = s.substr(i);
        // No digits, or more than nine, count as -1. That sorts ahead of number 0 with the same
        // stem and keeps stol from overflowing.
        return std::make_pair(s.substr(0, i), digits.empty() || digits.size() > 9 ? -1L : std::stol(digits));
    };
    return split(a) < split(b);
}

// `capabilities` covers the whole physical device, which can have several nodes, while
// `device_caps` covers just the opened node and is valid only when the flag is set. Without the
// distinction a metadata node could pass for a capture node.
uint32_t CaptureCaps(const v4l2_capability& cap) {
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// One streaming session that can be started again after a stop or a loss. `fd_` is -1 while the
// device is closed, and then no buffers are mapped and `streaming_` is false; Close restores that
// state from any point of a half-finished start.
class V4l2Stream : public CameraStream {
public:
    V4l2Stream(V4l2DeviceInfo device, int width, int height)
        : device_(std::move(device)), wantW_(width), wantH_(height) {}
    ~V4l2Stream() override { Close(); }

    bool Start() override {
        if (fd_ >= 0) return true;
        lost_ = false;
        fd_ = open(device_.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return Fail(std::string("cannot open: ") + std::strerror(errno));
        if (!Negotiate() || !MapBuffers()) {
            Close();
            return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
            // The text is taken before Close, whose own system calls may overwrite errno.
            const std::string reason = std::strerror(errno);
            Close();
            return Fail("cannot start streaming: " + reason);
        }
        streaming_ = true;
        return true;
    }

    void Stop() override { Close(); }
    bool Lost() const override { return lost_; }

    // Returns true only when a new frame was decoded into `frame`. The elapsed time is ignored
    // because the device sets the pace.
    bool Poll(CameraFrame& frame, float) override {
        if (fd_ < 0 || !streaming_) return false;
        // Take every frame that is ready and keep only the newest.
        int newest = -1;
        uint32_t newestBytes = 0;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            int r = poll(&p, 1, 0);
            // A readable buffer is taken even if an error flag is raised with it. A failed poll
            // call, for instance one broken off by a signal, just ends this round.
            if (r <= 0 || !(p.revents & POLLIN)) {
                if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) Lost("device reports an error");
                break;
            }
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (Ioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
                // EAGAIN means that no filled buffer is ready after all; any other error ends the
                // stream.
                if (errno != EAGAIN) Lost(std::string("cannot take a frame: ") + std::strerror(errno));
                break;
            }
            if (buf.index >= buffers_.size()) {
                Lost("driver returned an unknown buffer");
                break;
            }
            // With buffers 0, 1 and 2 ready, 0 and 1 go back to the driver undecoded and only 2 is
            // decoded, so a slow caller does not fall behind the camera.
            if (newest >= 0) {
                Requeue(uint32_t(newest));
                // A failed Requeue has closed the device and emptied `buffers_`, so the index just
                // dequeued no longer refers to anything.
                if (fd_ < 0) return false;
            }
            newest = int(buf.index);
            // The driver's byte count is held to the mapped length so the decoder cannot read past
            // the mapping. A buffer flagged as damaged counts as empty: it is returned without
            // decoding or a warning.
            newestBytes = std::min<uint32_t>(buf.bytesused, uint32_t(buffers_[buf.index].length));
            if (buf.flags & V4L2_BUF_FLAG_ERROR) newestBytes = 0;
        }
        // `newest` may be set although a later pass of the loop lost the device, and its buffer is
        // then already unmapped.
        if (newest < 0 || fd_ < 0) return false;
        bool ok = false;
        if (newestBytes > 0) {
            const std::span<const uint8_t> data(static_cast<const uint8_t*>(buffers_[newest].start), newestBytes);
            std::string error;
            ok = pixelFormat_ == V4L2_PIX_FMT_MJPEG ? DecodeMjpegToRgba(data, frame, &error)
                                                    : ConvertYuyvToRgba(data, width_, height_, stride_, frame, &error);
            // A bad frame does not stop the stream. The flag is not reset by Start, so a stream
            // object warns once rather than for each bad frame.
            if (!ok && !reportedBadFrame_) {
                reportedBadFrame_ = true;
                LogWarning("[Camera] " + device_.path + ": frame dropped: " + error);
            }
        }
        // This has to follow the decoding, because the driver may overwrite a buffer as soon as it
        // is queued again.
        if (fd_ >= 0) Requeue(uint32_t(newest));
        return ok;
    }

private:
    struct Buffer {
        void* start = MAP_FAILED;
        size_t length = 0;
    };

    bool Fail(const std::string& reason) {
        LogWarning("[Camera] " + device_.path + ": " + reason);
        return false;
    }
    // Used for failures after streaming has begun; a failed Start goes through Fail and leaves
    // `lost_` false.
    void Lost(const std::string& reason) {
        Fail(reason + "; camera stopped");
        lost_ = true;
        Close();
    }

    // Tries the formats the device listed, MJPEG before YUYV, and keeps the first one the driver
    // really sets. A refusal moves on to the next format, but an unusable size ends the search.
    bool Negotiate() {
        const uint32_t order[2] = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV};
        std::string lastError;
        for (uint32_t wanted : order) {
            if ((wanted == V4L2_PIX_FMT_MJPEG && !device_.mjpeg) || (wanted == V4L2_PIX_FMT_YUYV && !device_.yuyv))
                continue;
            v4l2_format fmt{};
            fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            fmt.fmt.pix.width = uint32_t(wantW_);
            fmt.fmt.pix.height = uint32_t(wantH_);
            fmt.fmt.pix.pixelformat = wanted;
            fmt.fmt.pix.field = V4L2_FIELD_NONE;
            if (Ioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) {
                // Busy (another program streams from it) or refused: say why, not "no format".
                lastError = std::strerror(errno);
                continue;
            }
            // The driver may have changed anything: believe only what it says now.
            const auto& pix = fmt.fmt.pix;
            // VIDIOC_S_FMT can succeed and still substitute another pixel format, which the chosen
            // decoder could not read.
            if (pix.pixelformat != wanted) continue;
            if (pix.width < 1 || pix.height < 1 || pix.width > uint32_t(MaxCameraFrameDimension) ||
                pix.height > uint32_t(MaxCameraFrameDimension))
                return Fail("unusable frame size " + std::to_string(pix.width) + "x" + std::to_string(pix.height));
            pixelFormat_ = wanted;
            width_ = int(pix.width);
            height_ = int(pix.height);
            // Rows may be padded, so the driver's row length is kept: 1280 YUYV pixels take 2560
            // bytes, but the stride can be larger. The cap keeps the value within int; compressed
            // MJPEG has no rows, hence 0.
            stride_ = wanted == V4L2_PIX_FMT_YUYV ? int(std::min<uint32_t>(pix.bytesperline, 1u << 20)) : 0;
            return true;
        }
        return Fail(lastError.empty() ? "offers neither MJPEG nor YUYV" : "cannot set a format: " + lastError);
    }

    // The driver may grant a different number of buffers than the four asked for. Each is mapped
    // and queued before streaming starts, so the driver has somewhere to write; on failure the
    // part already mapped is left to Start, which calls Close.
    bool MapBuffers() {
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(fd_, VIDIOC_REQBUFS, &req) < 0)
            return Fail(std::string("no memory-mapped streaming: ") + std::strerror(errno));
        if (req.count < 1) return Fail("driver gave no buffers");
        req.count = std::min<uint32_t>(req.count, 32);
        buffers_.resize(req.count);
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Ioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0)
                return Fail(std::string("cannot query a buffer: ") + std::strerror(errno));
            void* start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (start == MAP_FAILED) return Fail(std::string("cannot map a buffer: ") + std::strerror(errno));
            // Recorded before queueing, so that Close unmaps this buffer even if VIDIOC_QBUF
            // fails.
            buffers_[i] = {start, buf.length};
            if (Ioctl(fd_, VIDIOC_QBUF, &buf) < 0)
                return Fail(std::string("cannot queue a buffer: ") + std::strerror(errno));
        }
        return true;
    }

    void Requeue(uint32_t index) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        if (Ioctl(fd_, VIDIOC_QBUF, &buf) < 0) Lost(std::string("cannot queue a buffer: ") + std::strerror(errno));
    }

    // Streaming stops first, then the mappings go, then the descriptor. Repeated calls do nothing,
    // which lets Stop, Lost and the destructor all use it.
    void Close() {
        if (fd_ < 0) return;
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Ioctl(fd_, VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        // Entries still at MAP_FAILED are those MapBuffers did not reach.
        for (Buffer& b : buffers_)
            if (b.start != MAP_FAILED) munmap(b.start, b.length);
        buffers_.clear();
        close(fd_);
        fd_ = -1;
    }

    V4l2DeviceInfo device_;
    int wantW_, wantH_;
    int fd_ = -1;
    bool streaming_ = false;
    bool reportedBadFrame_ = false;
    bool lost_ = false;
    uint32_t pixelFormat_ = 0;
    int width_ = 0, height_ = 0, stride_ = 0;
    std::vector<Buffer> buffers_;
};

}  // namespace

// Nodes that cannot be opened or queried are skipped silently, and a directory that cannot be
// opened gives an empty list.
std::vector<V4l2DeviceInfo> ListV4l2Devices(const std::string& devDir) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(devDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end(), NumberedPathLess);
    std::vector<V4l2DeviceInfo> out;
    for (const std::string& path : paths) {
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            const uint32_t caps = CaptureCaps(cap);
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                V4l2DeviceInfo info;
                info.path = path;
                info.card = CardName(cap);
                // The driver ends its format list by failing the call; the bound covers one that
                // never does.
                for (uint32_t i = 0; i < 64; ++i) {
                    v4l2_fmtdesc desc{};
                    desc.index = i;
                    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                    if (Ioctl(fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
                    if (desc.pixelformat == V4L2_PIX_FMT_MJPEG) info.mjpeg = true;
                    if (desc.pixelformat == V4L2_PIX_FMT_YUYV) info.yuyv = true;
                }
                if (info.mjpeg || info.yuyv) out.push_back(std::move(info));
            }
        }
        close(fd);
    }
    return out;
}

// Only builds the object. The device is opened in Start, so that is where a missing or busy camera
// shows up.
std::unique_ptr<CameraStream> OpenV4l2Camera(const V4l2DeviceInfo& device, int width, int height) {
    return std::make_unique<V4l2Stream>(device, width, height);
}

}  // namespace Platform
