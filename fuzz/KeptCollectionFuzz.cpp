// The copy of the last fetched collection that the content loader keeps in the
// cache folder for runs without a connection: read back from disk, so as
// untrusted as the server's own answers. Feeds arbitrary bytes to its reader.
//
// Checked: the reader answers none or a copy whose document is a collection
// and whose hashes are all valid, and a copy written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/AlbumAssetBundleLoader.h"
#include "platform/bundles/BundleHash.h"
#include "platform/core/Log.h"

using Tivolanti::Drawings::AlbumAssetBundleLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Platform::SetLogSink([](Platform::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto kept =
        AlbumAssetBundleLoader::ParseKeptCollection(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!kept) return 0;
    if (!Platform::ParseCollection(kept->document)) std::abort();
    for (const auto& [url, hex] : kept->hashes)
        if (!Platform::BundleHash::FromHex(hex)) std::abort();
    auto again = AlbumAssetBundleLoader::ParseKeptCollection(AlbumAssetBundleLoader::KeptCollectionText(*kept));
    if (!again || again->source != kept->source || again->document != kept->document || again->hashes != kept->hashes)
        std::abort();
    return 0;
}
