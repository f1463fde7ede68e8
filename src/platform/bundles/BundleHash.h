#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// A bundle's 128-bit content hash: the first 16 bytes of the SHA-256 of the
// bundle file, written as 32 lowercase hexadecimal digits. All zeros means
// "no hash" and is never valid: a bundle is cached, looked up and pruned
// only under a valid hash.
struct BundleHash {
    std::array<uint8_t, 16> bytes{};

    bool IsValid() const;
    std::string ToHex() const;
    // Exactly 32 hexadecimal digits (either case); none otherwise or when all zero.
    static std::optional<BundleHash> FromHex(std::string_view hex);
    static BundleHash Of(std::span<const uint8_t> data);
    friend bool operator==(const BundleHash&, const BundleHash&) = default;
};

// The manifest served next to a bundle: its hash is the 32 hexadecimal digits
// that follow the first "Hash: ". None when the marker is missing, fewer than
// 32 characters follow, they are not all hexadecimal, or they are all zero.
std::optional<BundleHash> ParseManifestHash(std::string_view manifest);

// One album bundle of the collection document.
struct CollectionEntry {
    std::string name;  // the bundle's name (its file name on the server)
    std::string url;   // as written: absolute, or relative to the collection's address
    int32_t version = 0;
};

// The collection document (collection.json, see docs/delivery.md). None, with
// the reason in `error`, when it is not such a document or breaks a limit.
struct Collection {
    std::vector<CollectionEntry> bundles;
};
inline constexpr size_t MaxCollectionBytes = 1u << 20;
inline constexpr size_t MaxCollectionEntries = 256;
std::optional<Collection> ParseCollection(std::string_view text, std::string* error = nullptr);

// The last path segment of a bundle address (query and fragment dropped), when
// it is a usable cache name: 1..128 characters of letters, digits, '.', '_'
// and '-', not starting with '.'.
std::optional<std::string> BundleNameFromUrl(std::string_view url);
bool IsValidBundleName(std::string_view name);

}  // namespace Platform
