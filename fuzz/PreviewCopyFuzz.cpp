// The small preview copies a previous run left in the cache folder, as a
// broken disk or another program could leave them. The first 16 bytes are the
// key asked for (the preview file's time and size); the rest is the file.
//
// Checked: a copy is made only when the bytes are exactly a header for that key,
// a size within the screens' copies and its pixels with a matching checksum;
// what is made reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectPreviewCache.h"
#include "platform/core/Assets.h"

using Tivolanti::UI::ProjectPreviewCache;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    ProjectPreviewCache::Key key;
    std::memcpy(&key.writtenNs, data, 8);
    std::memcpy(&key.size, data + 8, 8);
    const std::span<const uint8_t> file(data + 16, size - 16);
    if (auto* copy = ProjectPreviewCache::DecodeStoredCopy(file, key, "fuzz")) {
        const int side = Tivolanti::UI::PreviewThumbnails::MaxSide;
        if (copy->width() < 1 || copy->height() < 1 || copy->width() > side || copy->height() > side) std::abort();
        const auto again = ProjectPreviewCache::EncodeStoredCopy(key, *copy);
        if (again.size() != file.size() || std::memcmp(again.data(), file.data(), file.size()) != 0) std::abort();
        Platform::AssetRegistry::Delete(copy);
    }
    return 0;
}
