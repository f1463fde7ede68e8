/*
 * Computes and parses the 128-bit hashes that identify bundles, derives bundle names from
 * addresses, and reads the collection document. ParseManifestHash relies on FromHex for its
 * checks, and ParseCollection takes each entry's name from BundleNameFromUrl, which accepts only
 * what IsValidBundleName allows. The functions share no state, and the parsers report bad input
 * through an empty optional.
 */
#include "platform/bundles/BundleHash.h"

#include <openssl/sha.h>

#include <nlohmann/json.hpp>

namespace Platform {

namespace {
// Gives 0 to 15, or -1 for a non-hexadecimal character; FromHex tests the sign before combining
// digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool BundleHash::IsValid() const {
    for (uint8_t b : bytes)
        if (b) return true;
    return false;
}

std::string BundleHash::ToHex() const {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::optional<BundleHash> BundleHash::FromHex(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    BundleHash h;
    for (size_t i = 0; i < 16; ++i) {
        int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit of a pair is the high half: "af" gives 10 << 4 | 15 = 175.
        h.bytes[i] = uint8_t(hi << 4 | lo);
    }
    if (!h.IsValid()) return std::nullopt;
    return h;
}

BundleHash BundleHash::Of(std::span<const uint8_t> data) {
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(data.data(), data.size(), digest);
    BundleHash h;
    // SHA-256 yields 32 bytes; the first half is kept, so ToHex gives 32 digits rather than 64.
    std::copy(digest, digest + 16, h.bytes.begin());
    return h;
}

std::optional<BundleHash> ParseManifestHash(std::string_view manifest) {
    constexpr std::string_view marker = "Hash: ";
    size_t at = manifest.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = manifest.substr(at + marker.size());
    if (rest.size() < 32) return std::nullopt;
    // Only the 32 characters straight after the first marker count. Text behind them is ignored,
    // and a bad hash there does not start a search for a later marker.
    return BundleHash::FromHex(rest.substr(0, 32));
}

// With '/' outside the allowed set and a leading '.' refused, a name can be neither a path of
// several parts nor "." or "..".
bool IsValidBundleName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> BundleNameFromUrl(std::string_view url) {
    // Cut before looking for the last slash, since a query may contain one: "a/b.bundle?x=/1"
    // gives "b.bundle". A missing mark yields npos, the largest value, so min picks whichever mark
    // comes first, and substr keeps everything when there is neither.
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    size_t slash = url.rfind('/');
    std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (!IsValidBundleName(last)) return std::nullopt;
    return std::string(last);
}

std::optional<Collection> ParseCollection(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Collection> {
        if (error) *error = "collection document: " + why;
        return std::nullopt;
    };
    if (text.size() > MaxCollectionBytes) return fail("larger than " + std::to_string(MaxCollectionBytes) + " bytes");
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check rejects.
    auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer() || format->get<int64_t>() != 1)
        return fail("unknown format (expected \"format\": 1)");
    auto bundles = doc.find("bundles");
    if (bundles == doc.end() || !bundles->is_array()) return fail("no \"bundles\" list");
    if (bundles->size() > MaxCollectionEntries)
        return fail("more than " + std::to_string(MaxCollectionEntries) + " bundles");
    Collection out;
    for (const auto& b : *bundles) {
        if (!b.is_object()) return fail("a bundle entry is not an object");
        auto url = b.find("url");
        auto version = b.find("version");
        if (url == b.end() || !url->is_string() || url->get_ref<const std::string&>().empty() ||
            url->get_ref<const std::string&>().size() > 2048)
            return fail("a bundle entry has no usable \"url\"");
        CollectionEntry e;
        e.url = url->get<std::string>();
        auto name = BundleNameFromUrl(e.url);
        if (!name) return fail("the bundle address '" + e.url + "' does not end in a usable bundle name");
        e.name = *name;
        if (version != b.end()) {
            if (!version->is_number_integer() || version->get<int64_t>() < INT32_MIN ||
                version->get<int64_t>() > INT32_MAX)
                return fail("bundle '" + e.name + "' has a \"version\" that is not a 32-bit integer");
            e.version = int32_t(version->get<int64_t>());
        }
        // Entries are compared by derived name, so two addresses differing only in folder or query
        // count as duplicates. The scan over earlier entries stays small because
        // MaxCollectionEntries bounds the list.
        for (const auto& other : out.bundles)
            if (other.name == e.name) return fail("bundle '" + e.name + "' is listed twice");
        out.bundles.push_back(std::move(e));
    }
    return out;
}

}  // namespace Platform
