/*
 * Plays a list of picture files as if they came from a camera. Starting loads the encoded files
 * into memory once and rewinds the playback clock; each poll adds the elapsed time and, when a
 * frame is due, decodes the next file in the ring. Decoding happens at every showing, so a broken
 * picture fails in its turn just as a broken camera frame would.
 */
#include "platform/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {

namespace {

class VirtualCameraStream : public CameraStream {
public:
    explicit VirtualCameraStream(VirtualCameraConfig config) : config_(std::move(config)) {
        // The limits keep the period in Poll between 1/240 s and 10 s and rule out a division by
        // zero.
        if (!(config_.fps >= 0.1f)) config_.fps = 0.1f;  // also NaN
        config_.fps = std::min(config_.fps, 240.0f);
    }

    // Files stay loaded across restarts, and a start succeeds even when none could be read; Poll
    // then returns false.
    bool Start() override {
        if (!loaded_) Load();
        // A restart shows the first frame again at once.
        running_ = true;
        started_ = true;
        clock_ = 0;
        nextTime_ = 0;
        next_ = 0;
        return true;
    }
    void Stop() override { running_ = false; }

    bool Poll(CameraFrame& frame, float unscaledSeconds) override {
        if (!running_ || files_.empty()) return false;
        // The first poll after a start shows the first frame; frame k is due
        // k / fps seconds later.
        const double period = 1.0 / config_.fps;
        // The step passed with the first poll is not counted, so the clock begins at 0 when the
        // first frame appears.
        if (started_) {
            started_ = false;
        } else {
            // A negative or NaN step counts as 0, so the clock never runs backwards.
            clock_ += std::max(0.0f, unscaledSeconds);
            // The small tolerance stops rounding in the summed steps from delaying a frame by a
            // whole poll. At 10 fps with 0.04 s steps, the second frame is due at 0.1 and comes at
            // 0.12; the third is due at 0.2 and comes at 0.2.
            if (clock_ + 1e-4 < nextTime_) return false;
        }
        nextTime_ += period;
        // At 10 fps, a 0.55 s step right after the first frame leaves 0.2 as the next time, which
        // is already past, so it becomes 0.65. One frame is delivered, and no file is skipped.
        if (nextTime_ <= clock_) nextTime_ = clock_ + period;  // far behind: no burst
        const std::vector<uint8_t>& bytes = files_[next_];
        // Advanced before decoding, so a broken file uses up its turn and cannot block the ones
        // after it.
        next_ = (next_ + 1) % files_.size();
        std::string error;
        bool ok;
        if (IsJpeg(bytes.data(), bytes.size())) {
            ok = DecodeMjpegToRgba(bytes, frame, &error);
        } else if (auto image = DecodeImage(bytes.data(), bytes.size(), &error,
                                            uint64_t(MaxCameraFrameDimension) * MaxCameraFrameDimension);
                   image && image->width <= MaxCameraFrameDimension && image->height <= MaxCameraFrameDimension) {
            frame.width = image->width;
            frame.height = image->height;
            frame.pixels.resize(image->pixels.size());
            // Files run top row first, textures bottom row first.
            for (int y = 0; y < image->height; ++y)
                std::copy_n(image->pixels.data() + size_t(y) * image->width, image->width,
                            frame.pixels.data() + size_t(image->height - 1 - y) * image->width);
            ok = true;
        } else {
            // An empty message here means the picture decoded but one side exceeds the limit. The
            // sides are tested separately because a long, thin picture can stay within the total
            // pixel count.
            if (error.empty()) error = "frame larger than " + std::to_string(MaxCameraFrameDimension);
            ok = false;
        }
        if (!ok && !reportedBadFrame_) {
            reportedBadFrame_ = true;
            LogWarning("[Camera] " + config_.name + ": frame dropped: " + error);
        }
        return ok;
    }

private:
    void Load() {
        // Set before reading, so failed files are neither retried nor warned about again on a
        // restart.
        loaded_ = true;
        for (const std::string& path : config_.frames) {
            std::string full = path;
            // Absolute paths are used as they are; others, the empty one included, must pass
            // SafeJoin under the content directory.
            if (path.empty() || path[0] != '/') {
                auto joined = Paths::SafeJoin(Paths::ContentPath(), path);
                if (!joined) {
                    LogWarning("[Camera] " + config_.name + ": frame path refused: " + path);
                    continue;
                }
                full = *joined;
            }
            auto bytes = File::ReadAllBytes(full, File::MaxPictureBytes);
            if (!bytes || bytes->empty()) {
                LogWarning("[Camera] " + config_.name + ": frame file cannot be read: " + full);
                continue;
            }
            files_.push_back(std::move(*bytes));
        }
        if (files_.empty()) LogWarning("[Camera] " + config_.name + ": no frames to show");
    }

    VirtualCameraConfig config_;
    std::vector<std::vector<uint8_t>> files_;
    bool loaded_ = false;
    bool running_ = false;
    bool reportedBadFrame_ = false;
    bool started_ = false;
    double clock_ = 0;
    double nextTime_ = 0;
    size_t next_ = 0;
};

}  // namespace

std::unique_ptr<CameraStream> OpenVirtualCamera(const VirtualCameraConfig& config) {
    return std::make_unique<VirtualCameraStream>(config);
}

}  // namespace Platform
