#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/ImageCodec.h"

namespace Platform {

class Texture2D;

// What a bundle from outside may hold. Checked from the archive's directory
// before anything is unpacked, and again while reading, since a damaged or
// hostile archive may state sizes that its data does not keep to.
struct BundleLimits {
    size_t maxEntries = 1024;
    uint64_t maxEntryBytes = 32u << 20;   // one unpacked entry
    uint64_t maxTotalBytes = 512u << 20;  // all entries unpacked
    uint64_t maxIndexBytes = 1u << 20;
    uint64_t maxPicturePixels = MaxContentPicturePixels;
};

// A content bundle: a zip archive read from memory with "index.json" at its
// root naming its templates and textures (format in docs/delivery.md).
class Bundle {
public:
    struct TextureEntry {
        std::string name;  // the texture's name, as drawings ask for it
        std::string file;  // the archive entry holding the PNG or JPEG
    };
    struct Contents {
        std::vector<nlohmann::json> templates;
        std::vector<Texture2D*> textures;  // named after their entries; none that failed
    };

    // None, with one log line naming the bundle (or the reason in `error`
    // instead), for anything but a sound archive within the limits: garbage,
    // a cut archive, too many or too large entries, an entry name with "..",
    // a leading '/', a backslash or a NUL, an encrypted entry, a duplicate
    // name, a missing or malformed index.
    static std::shared_ptr<Bundle> Open(std::vector<uint8_t> bytes, std::string name,
                                        const BundleLimits& limits = {}, std::string* error = nullptr);
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& Name() const { return name_; }
    const BundleLimits& Limits() const { return limits_; }
    // Every file entry of the archive (directories left out), in archive order.
    const std::vector<std::string>& EntryNames() const { return entries_; }
    // The scene-object templates of the index (each an object with a "name").
    const std::vector<nlohmann::json>& Templates() const { return templates_; }
    const std::vector<TextureEntry>& Textures() const { return textures_; }
    bool HasTexture(std::string_view textureName) const;
    // The encoded bytes of one texture (for callers that decode it over
    // several frames); none (logged) when the bundle lacks it or it is damaged.
    std::optional<std::vector<uint8_t>> ReadTextureBytes(std::string_view textureName) const;

    // One entry unpacked; none (logged) when missing or damaged.
    std::optional<std::vector<uint8_t>> ReadEntry(std::string_view entryName) const;
    // One texture decoded within the picture cap; none (logged) when the
    // bundle lacks it or it does not decode.
    std::optional<Image> LoadImage(std::string_view textureName) const;
    // As LoadImage, as a texture owned by the AssetRegistry (not pinned).
    Texture2D* LoadTexture(std::string_view textureName) const;
    // Every template and texture.
    Contents LoadAll() const;

    // Frees the archive; the bundle answers nothing afterwards. Textures
    // already made stay with the AssetRegistry.
    void Unload();
    bool Loaded() const { return archive_ != nullptr; }

private:
    Bundle() = default;
    const TextureEntry* FindTexture(std::string_view textureName) const;
    std::optional<std::vector<uint8_t>> Read(int64_t index, uint64_t expected, std::string* error) const;

    std::string name_;
    BundleLimits limits_;
    std::vector<uint8_t> bytes_;
    void* archive_ = nullptr;  // zip_t*
    std::vector<std::string> entries_;
    std::vector<int64_t> entryIndex_;
    std::vector<uint64_t> entrySize_;
    std::vector<nlohmann::json> templates_;
    std::vector<TextureEntry> textures_;
};

}  // namespace Platform
