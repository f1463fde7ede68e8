#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"

namespace Mervanta::Utilities {

// Where pictures cross between textures and files. Textures made here belong
// to the AssetRegistry (hold a Ref; destroy when done). Absent inputs give
// absent results; file-system errors give a log line and false.
class GraphicsUtilities {
public:
    static constexpr int DefaultJpegQuality = 75;

    // A new readable texture with a copy of the target's pixels; restores the
    // active target afterwards.
    static Platform::Texture2D* GetImageTexture2D(Platform::RenderTexture* target);
    // A new texture of the sprite's rectangle, filled from that rectangle of
    // its texture (for a sprite in an atlas: its own block).
    static Platform::Texture2D* GetImageTexture2D(const Platform::Sprite* sprite);

    static std::optional<std::vector<uint8_t>> GetImageBytes(const Platform::Texture2D* texture);
    static std::optional<std::vector<uint8_t>> GetImageBytes(Platform::RenderTexture* target);
    static std::optional<std::vector<uint8_t>> GetJpegImageBytes(const Platform::Texture2D* texture);
    static std::optional<std::vector<uint8_t>> GetJpegImageBytes(Platform::RenderTexture* target);

    // Writes the bytes as the whole file, creating missing directories and
    // replacing an existing file atomically. False for absent bytes or on a
    // file-system error.
    static bool SaveImage(const std::optional<std::vector<uint8_t>>& bytes, const std::string& path);
    static bool SaveImage(const std::vector<uint8_t>& bytes, const std::string& path);
    static bool SaveImage(std::span<const uint8_t> bytes, const std::string& path);
    static bool SaveImage(Platform::RenderTexture* target, const std::string& path);
    static bool SaveJpegImage(const Platform::Texture2D* texture, const std::string& path);
    static bool SaveJpegImage(Platform::RenderTexture* target, const std::string& path);
    // Dispatches on the kind of texture; other kinds are ignored (false).
    static bool SaveJpegImage(Platform::Texture* texture, const std::string& path);

    // A new texture decoded from a PNG or JPEG file; none when the file is
    // missing, empty or does not decode.
    static Platform::Texture2D* LoadImage(const std::string& path);

    // Every pixel becomes opaque white when its red, green and blue all reach
    // the threshold, opaque black otherwise. Does not Apply.
    static void CleanBlackAndWhiteTexture(Platform::Texture2D* texture, float threshold);
};

}  // namespace Mervanta::Utilities
