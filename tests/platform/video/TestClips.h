#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Texture2D.h"

namespace VideoTest {

// A clip made at test time with FFmpeg's own MPEG-4 and AAC encoders. Every
// frame tells its number: the bottom half is two grey fields (number % 16 on
// the left, number / 16 on the right, 16 levels each, coarse enough to
// survive the encoder); the top half is white, so the picture's orientation
// shows.
struct ClipSpec {
    int width = 64;
    int height = 64;
    int fps = 30;
    int frames = 30;
    double soundSeconds = 0;  // a 440 Hz tone when > 0
    std::string container = "mp4";
    std::string codec = "mpeg4";  // an FFmpeg encoder name
    bool fastStart = false;  // index at the front (mp4)
};

// Writes the clip; false when the encoders or the muxer refuse.
bool HasEncoder(const std::string& codec);
bool WriteClip(const std::string& path, const ClipSpec& want);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The frame number shown in a texture made from such a clip; -1 when the
// picture is not one of ours (wrong orientation or colours).
int FrameNumber(const Platform::Texture2D& texture);

}  // namespace VideoTest
