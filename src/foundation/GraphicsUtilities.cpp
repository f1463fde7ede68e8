/*
 * Moves pictures between render targets, sprites, textures, encoded bytes and files. Saving runs
 * in stages: a render target is first read back into a temporary texture, the texture is encoded
 * to PNG or JPEG, and the bytes go to the SaveImage overload that writes the file. A failed stage
 * gives a null pointer or an empty optional, which the next stage accepts and passes on, so the
 * caller finally sees false. Loading goes the other way, from file bytes through the decoder to a
 * new texture.
 */
#include "foundation/GraphicsUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/storage/File.h"

namespace Mervanta::Utilities {

using Platform::RenderTexture;
using Platform::Texture2D;

namespace {

// Deletes a texture made only to be encoded.
struct Scratch {
    Texture2D* texture;
    // Runs after the return value has been built, so the encoded bytes are complete before the
    // texture is destroyed.
    ~Scratch() {
        if (texture) Platform::Object::DestroyImmediate(texture);
    }
};

}  // namespace

Texture2D* GraphicsUtilities::GetImageTexture2D(RenderTexture* target) {
    if (!target) return nullptr;
    RenderTexture* previous = RenderTexture::Active();
    // ReadPixels takes no source argument and works on the active target, so this one must be
    // active first. Both exits below put the previous target back.
    RenderTexture::SetActive(target);
    if (!target->IsCreated()) {
        Platform::LogError("GraphicsUtilities: the render target cannot be created; nothing to read back");
        RenderTexture::SetActive(previous);
        return nullptr;
    }
    auto* texture = Platform::AssetRegistry::Create<Texture2D>(target->width(), target->height());
    texture->ReadPixels({0, 0, target->width(), target->height()}, 0, 0);
    texture->Apply();
    RenderTexture::SetActive(previous);
    return texture;
}

Texture2D* GraphicsUtilities::GetImageTexture2D(const Platform::Sprite* sprite) {
    if (!sprite || !sprite->texture()) return nullptr;
    const Texture2D& source = *sprite->texture();
    const Platform::Rect r = sprite->textureRect();
    // Clamping keeps the block inside the source after rounding. In a source 100 wide, x = 99.6
    // rounds to 100 and becomes 99, and a width of 10 is then cut to 1. The source must be at
    // least one pixel in each direction.
    const int x = std::clamp(int(std::lround(r.x)), 0, source.width() - 1);
    const int y = std::clamp(int(std::lround(r.y)), 0, source.height() - 1);
    const int width = std::clamp(int(std::lround(r.width)), 1, source.width() - x);
    const int height = std::clamp(int(std::lround(r.height)), 1, source.height() - y);
    auto* texture = Platform::AssetRegistry::Create<Texture2D>(width, height);
    const auto& src = source.GetPixels32();
    auto dst = texture->Pixels();
    // Copies row by row because the two widths differ: with a source 8 wide, x = 2 and y = 3, the
    // first row starts at pixel 3 * 8 + 2 = 26.
    for (int row = 0; row < height; ++row)
        std::memcpy(dst.data() + size_t(row) * width, src.data() + size_t(y + row) * source.width() + x,
                    size_t(width) * sizeof(Platform::Color32));
    texture->Apply();
    return texture;
}

std::optional<std::vector<uint8_t>> GraphicsUtilities::GetImageBytes(const Texture2D* texture) {
    if (!texture) return std::nullopt;
    auto bytes = texture->EncodeToPNG();
    // An empty encoder result becomes an absent one, so SaveImage does not write an empty file.
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> GraphicsUtilities::GetImageBytes(RenderTexture* target) {
    if (!target) return std::nullopt;
    // A failed readback leaves a null texture here, which both the destructor and the encoding
    // overload accept.
    Scratch scratch{GetImageTexture2D(target)};
    return GetImageBytes(scratch.texture);
}

std::optional<std::vector<uint8_t>> GraphicsUtilities::GetJpegImageBytes(const Texture2D* texture) {
    if (!texture) return std::nullopt;
    auto bytes = texture->EncodeToJPG(DefaultJpegQuality);
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> GraphicsUtilities::GetJpegImageBytes(RenderTexture* target) {
    if (!target) return std::nullopt;
    Scratch scratch{GetImageTexture2D(target)};
    return GetJpegImageBytes(scratch.texture);
}

bool GraphicsUtilities::SaveImage(std::span<const uint8_t> bytes, const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path, so there is no directory to create.
    if (!parent.empty() && !Platform::File::CreateDirectory(parent)) return false;
    return Platform::File::WriteAllBytes(path, bytes);
}

bool GraphicsUtilities::SaveImage(const std::vector<uint8_t>& bytes, const std::string& path) {
    return SaveImage(std::span<const uint8_t>(bytes), path);
}

bool GraphicsUtilities::SaveImage(const std::optional<std::vector<uint8_t>>& bytes, const std::string& path) {
    if (!bytes) return false;
    return SaveImage(std::span<const uint8_t>(*bytes), path);
}

bool GraphicsUtilities::SaveImage(RenderTexture* target, const std::string& path) {
    if (!target) return false;
    return SaveImage(GetImageBytes(target), path);
}

bool GraphicsUtilities::SaveJpegImage(const Texture2D* texture, const std::string& path) {
    return SaveImage(GetJpegImageBytes(texture), path);
}

bool GraphicsUtilities::SaveJpegImage(RenderTexture* target, const std::string& path) {
    return SaveImage(GetJpegImageBytes(target), path);
}

bool GraphicsUtilities::SaveJpegImage(Platform::Texture* texture, const std::string& path) {
    // A Texture2D is encoded directly, while a render target needs the readback first. A null
    // pointer fails both casts and gives false.
    if (auto* readable = dynamic_cast<Texture2D*>(texture))
        return SaveJpegImage(static_cast<const Texture2D*>(readable), path);
    if (auto* target = dynamic_cast<RenderTexture*>(texture)) return SaveJpegImage(target, path);
    return false;
}

Texture2D* GraphicsUtilities::LoadImage(const std::string& path) {
    if (!Platform::File::Exists(path)) return nullptr;
    auto bytes = Platform::File::ReadAllBytes(path, Platform::File::MaxPictureBytes);
    if (!bytes || bytes->empty()) return nullptr;
    std::string error;
    auto image = Platform::DecodeImage(*bytes, &error);
    // Of the failures in this method, only this one is logged here; a missing, unreadable or empty
    // file returns null without a message.
    if (!image) {
        Platform::LogWarning("GraphicsUtilities: cannot decode '" + path + "': " + error);
        return nullptr;
    }
    auto* texture = Platform::AssetRegistry::Create<Texture2D>(image->width, image->height);
    texture->FromImage(*image);
    texture->Apply();
    return texture;
}

void GraphicsUtilities::CleanBlackAndWhiteTexture(Texture2D* texture, float threshold) {
    if (!texture) return;
    // Compare bytes: a channel reaches the threshold when it is >= ceil(threshold).
    int limit;
    // No byte reaches 256, so NaN or a threshold above 255 turns each pixel black, and NaN never
    // gets to the integer cast. A threshold of 127.5 gives 128: a channel of 127 fails and 128
    // passes. A threshold of -3 gives 0, which turns each pixel white.
    if (std::isnan(threshold) || threshold > 255.0f)
        limit = 256;
    else
        limit = std::max(0, int(std::ceil(threshold)));
    constexpr Platform::Color32 White{255, 255, 255, 255}, Black{0, 0, 0, 255};
    for (Platform::Color32& p : texture->Pixels()) p = (p.r >= limit && p.g >= limit && p.b >= limit) ? White : Black;
}

}  // namespace Mervanta::Utilities
