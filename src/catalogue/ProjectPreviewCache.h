#pragma once
#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/graphics/Texture2D.h"

namespace Tivolanti::UI {

// The saved paintings the selection screens show, as small copies (at most
// PreviewThumbnails::MaxSide a side): kept in memory while the preview file
// keeps its modification time and size, and kept on disk between runs in the
// cache folder ("previews/<project>.preview") under the same key, so that the
// first opening of an album after a restart reads a few small files instead of
// decoding every painting. A new save of the painting changes the file and so
// makes the copy again; a damaged or foreign copy on disk is made again too.
class ProjectPreviewCache {
public:
    // How many previews stay in memory (the most recently used ones).
    static constexpr size_t Capacity = 48;

    // The small copy of the project's preview; none when the project has no preview.
    static Platform::Texture2D* GetPreviewTexture(const std::string& projectName);
    // The file the projects keep their preview in; none for an unsafe name.
    static std::optional<std::string> PreviewPath(const std::string& projectName);
    // Where the small copy is kept between runs; none for an unsafe name.
    static std::optional<std::string> StoredCopyPath(const std::string& projectName);
    // Forgets the copies in memory (those on disk stay).
    static void Clear();
    // Off: copies are neither read from nor written to disk (the peer in measurements). On by default.
    static void SetStoredCopiesEnabled(bool enabled);
    // Full previews decoded since the start, and small copies read back from disk (for checks and measurements).
    static uint64_t Decodes();
    static uint64_t StoredCopiesRead();

    // The stored form of a copy: a header naming the preview file's time and
    // size, the copy's size and a checksum, then its pixels. Encode and decode
    // are exposed for tests and the fuzz target.
    struct Key {
        int64_t writtenNs = 0;
        uint64_t size = 0;
        bool operator==(const Key&) const = default;
    };
    static std::vector<uint8_t> EncodeStoredCopy(const Key& key, const Platform::Texture2D& copy);
    // The copy when the bytes are a sound stored copy made for `key`; none otherwise.
    static Platform::Texture2D* DecodeStoredCopy(std::span<const uint8_t> bytes, const Key& key,
                                                 const std::string& name);

private:
    struct Entry {
        std::string path;
        Key key;
        Platform::Ref<Platform::Texture2D> texture;
    };
    static std::list<Entry>& Entries();
};

}  // namespace Tivolanti::UI
