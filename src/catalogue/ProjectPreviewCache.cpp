/*
 * Serves small preview textures from two layers, an in-memory list ordered by last use and stored
 * files in the cache folder, and falls back to a full decode through ProjectLink. Each request
 * first builds a key from the preview file's current time and size, and an entry in either layer
 * counts only when its key is equal. A full decode is scaled down if needed, written to disk and
 * put at the front of the list. The list, the counters and the switch are plain statics without
 * locking, so calls must not overlap between threads.
 */
#include "catalogue/ProjectPreviewCache.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectLink.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Tivolanti::UI {
namespace {

uint64_t decodes = 0;
uint64_t storedReads = 0;
bool storedCopiesEnabled = true;

constexpr char Magic[8] = {'T', 'V', 'P', 'R', 'E', 'V', '0', '1'};
// Magic, time, size, width, height and checksum: 40 bytes in all. This sum, the order of the
// writes in EncodeStoredCopy and the offsets in DecodeStoredCopy must change together.
constexpr size_t HeaderSize = 8 + 8 + 8 + 4 + 4 + 8;
constexpr const char* StoredFolder = "previews";
constexpr const char* StoredExtension = ".preview";

// FNV-1a over 64-bit words (and the tail bytes): enough to tell a damaged copy from a sound one.
uint64_t Checksum(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    // With 20 bytes this folds two words and stops at i = 16; the loop below then folds the last
    // four bytes one by one.
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Appends the value's raw bytes in the machine's own byte order and without padding, so Get must
// read the same type at the matching offset.
template <class T>
void Put(std::vector<uint8_t>& out, T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}
template <class T>
T Get(const uint8_t* p) {
    T value;
    // Copied rather than cast, because a field in the byte buffer need not be aligned for T.
    std::memcpy(&value, p, sizeof(T));
    return value;
}

std::optional<ProjectPreviewCache::Key> KeyOf(const std::string& path) {
    auto written = Platform::File::LastWriteTime(path);
    std::error_code error;
    // The error_code form reports a missing file through `error` instead of throwing; the size has
    // no meaning until that is checked.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!written || error) return std::nullopt;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(written->time_since_epoch()).count();
    return ProjectPreviewCache::Key{int64_t(ns), uint64_t(size)};
}

}  // namespace

std::list<ProjectPreviewCache::Entry>& ProjectPreviewCache::Entries() {
    static std::list<Entry> entries;
    return entries;
}

std::optional<std::string> ProjectPreviewCache::PreviewPath(const std::string& projectName) {
    if (projectName.empty()) return std::nullopt;
    // The project coordinator keeps "<project>.png" in the data directory.
    return Platform::Paths::SafeJoin(Platform::Paths::PersistentDataPath(), projectName + ".png");
}

std::optional<std::string> ProjectPreviewCache::StoredCopyPath(const std::string& projectName) {
    // With no path, GetPreviewTexture skips reading, writing and deleting alike, so this one test
    // is the whole effect of the switch.
    if (!storedCopiesEnabled || projectName.empty() || Platform::Paths::CachePath().empty()) return std::nullopt;
    return Platform::Paths::SafeJoin(Platform::Paths::CachePath(),
                                     std::string(StoredFolder) + "/" + projectName + StoredExtension);
}

std::vector<uint8_t> ProjectPreviewCache::EncodeStoredCopy(const Key& key, const Platform::Texture2D& copy) {
    const auto& pixels = copy.GetPixels32();
    const auto* data = reinterpret_cast<const uint8_t*>(pixels.data());
    const size_t bytes = pixels.size() * sizeof(Platform::Color32);
    std::vector<uint8_t> out;
    out.reserve(HeaderSize + bytes);
    out.insert(out.end(), Magic, Magic + 8);
    Put(out, key.writtenNs);
    Put(out, key.size);
    Put(out, uint32_t(copy.width()));
    Put(out, uint32_t(copy.height()));
    Put(out, Checksum(data, bytes));
    out.insert(out.end(), data, data + bytes);
    return out;
}

Platform::Texture2D* ProjectPreviewCache::DecodeStoredCopy(std::span<const uint8_t> bytes, const Key& key,
                                                           const std::string& name) {
    // The length test has to come first: the magic and the header fields are read at fixed offsets
    // below.
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, 8) != 0) return nullptr;
    const uint8_t* p = bytes.data() + 8;
    // Offsets count from the end of the magic: time 0, size 8, width 16, height 20, checksum 24.
    const Key stored{Get<int64_t>(p), Get<uint64_t>(p + 8)};
    const uint32_t w = Get<uint32_t>(p + 16), h = Get<uint32_t>(p + 20);
    const uint64_t checksum = Get<uint64_t>(p + 24);
    if (!(stored == key)) return nullptr;
    // A copy is never larger than the screens' copies: this also bounds what a foreign file can make us allocate.
    const uint32_t maxSide = uint32_t(PreviewThumbnails::MaxSide);
    if (w == 0 || h == 0 || w > maxSide || h > maxSide) return nullptr;
    const size_t pixelBytes = size_t(w) * size_t(h) * sizeof(Platform::Color32);
    // An exact match refuses both cut and overlong files, and must precede the checksum, which
    // reads pixelBytes bytes.
    if (bytes.size() != HeaderSize + pixelBytes) return nullptr;
    const uint8_t* pixels = bytes.data() + HeaderSize;
    if (Checksum(pixels, pixelBytes) != checksum) return nullptr;
    // Created only after every check has passed, so no refusal above leaves a texture behind.
    auto* texture = Platform::AssetRegistry::Create<Platform::Texture2D>(int(w), int(h), name);
    std::memcpy(texture->Pixels().data(), pixels, pixelBytes);
    texture->Apply();
    return texture;
}

Platform::Texture2D* ProjectPreviewCache::GetPreviewTexture(const std::string& projectName) {
    Drawings::ProjectLink* link = Drawings::ProjectLink::Current();
    auto path = PreviewPath(projectName);
    if (!link || !path) return nullptr;
    const auto key = KeyOf(*path);
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path != *path) continue;
        if (key && it->key == *key && it->texture) {
            // splice moves the node without invalidating `it`, which is still read on the next
            // line.
            entries.splice(entries.begin(), entries, it);  // most recently used first
            return it->texture.Get();
        }
        // The entry is outdated or its texture is gone. Removing it before a new one is remembered
        // keeps at most one entry per path; `it` is invalid afterwards, hence the break.
        entries.erase(it);
        break;
    }
    const auto stored = StoredCopyPath(projectName);
    if (!key) {
        // No preview file (any more): a copy kept for it is stale.
        if (stored) Platform::File::Delete(*stored);
        // Not remembered, since without a key a later call could not tell whether it still holds.
        return link->GetPreviewTexture(projectName);
    }
    // Reached only with a valid key. A 49th entry pushes out the one at the back, the least
    // recently used.
    const auto remember = [&](Platform::Texture2D* texture) {
        entries.push_front({*path, *key, texture});
        while (entries.size() > Capacity) entries.pop_back();
        return texture;
    };

    // The copy kept from an earlier run, when it was made from this very file.
    if (stored && Platform::File::Exists(*stored)) {
        // The largest size a valid copy can have, at 4 bytes a pixel: a MaxSide of 256 would give
        // 40 + 262144 = 262184 bytes.
        const size_t cap = HeaderSize + size_t(PreviewThumbnails::MaxSide) * PreviewThumbnails::MaxSide * 4;
        if (auto bytes = Platform::File::ReadAllBytes(*stored, cap))
            if (auto* texture = DecodeStoredCopy(*bytes, *key, projectName)) {
                ++storedReads;
                return remember(texture);
            }
        // Older, damaged or foreign: made again below and replaced.
    }

    Platform::Texture2D* full = link->GetPreviewTexture(projectName);
    ++decodes;
    if (!full) return nullptr;
    Platform::Texture2D* copy = full;
    // The longer side decides. A preview already within the limit serves as the copy itself, so it
    // must not be deleted.
    if (std::max(full->width(), full->height()) > PreviewThumbnails::MaxSide) {
        copy = PreviewThumbnails::MakeCopy(*full, PreviewThumbnails::MaxSide);
        // The decoded painting was made for this call alone.
        Platform::AssetRegistry::Delete(full);
    }
    if (stored) {
        const std::string folder = std::filesystem::path(*stored).parent_path().string();
        // A failure to keep the copy costs the next run a decode, nothing more (the file layer logs it).
        if (Platform::File::CreateDirectory(folder))
            Platform::File::WriteAllBytes(*stored, EncodeStoredCopy(*key, *copy));
    }
    return remember(copy);
}

// Stored files stay, so the next request can read them back instead of decoding.
void ProjectPreviewCache::Clear() { Entries().clear(); }

void ProjectPreviewCache::SetStoredCopiesEnabled(bool enabled) { storedCopiesEnabled = enabled; }

uint64_t ProjectPreviewCache::Decodes() { return decodes; }

uint64_t ProjectPreviewCache::StoredCopiesRead() { return storedReads; }

}  // namespace Tivolanti::UI
