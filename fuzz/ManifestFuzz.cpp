// libFuzzer target for the texts a content server sends: a manifest's hash
// line and the collection document. Any text must give none or a valid hash
// that the text really holds, and none or a collection within its limits whose
// every bundle name is a safe cache name. Build and run: see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bundles/BundleHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto hash = Platform::ParseManifestHash(text)) {
        if (!hash->IsValid()) std::abort();
        size_t at = text.find("Hash: ");
        if (at == std::string_view::npos) std::abort();
        std::string digits(text.substr(at + 6, 32));
        for (char& c : digits) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (digits != hash->ToHex()) std::abort();
    }
    std::string error;
    if (auto collection = Platform::ParseCollection(text, &error)) {
        if (collection->bundles.size() > Platform::MaxCollectionEntries) std::abort();
        for (const auto& b : collection->bundles)
            if (!Platform::IsValidBundleName(b.name) || b.url.empty()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
