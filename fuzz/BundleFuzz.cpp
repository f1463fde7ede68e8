// libFuzzer target for content bundles: any bytes, read as a zip archive from
// memory with its index, must give none or a bundle whose every listed entry
// reads (or fails) within the limits. Build and run: see docs/fuzzing.md.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bundles/Bundle.h"
#include "platform/core/Log.h"
#include "platform/storage/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        Platform::SetLogSink([](Platform::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    Platform::BundleLimits limits;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 1u << 20;
    limits.maxTotalBytes = 4u << 20;
    limits.maxPicturePixels = 1u << 16;
    std::string error;
    auto bundle = Platform::Bundle::Open(std::vector<uint8_t>(data, data + size), "fuzz", limits, &error);
    if (!bundle) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (bundle->EntryNames().size() > limits.maxEntries) std::abort();
    for (const auto& name : bundle->EntryNames()) {
        if (!Platform::Paths::SafeJoin("/bundle", name)) std::abort();  // never a path outside
        if (auto bytes = bundle->ReadEntry(name); bytes && bytes->size() > limits.maxEntryBytes) std::abort();
    }
    for (const auto& t : bundle->Textures()) {
        if (auto image = bundle->LoadImage(t.name);
            image && uint64_t(image->width) * uint64_t(image->height) > limits.maxPicturePixels)
            std::abort();
    }
    return 0;
}
