/*
 * Keeps bundles on disk as root/name/hash.bundle and answers bundle requests from there or over
 * HTTP. The hash is both file name and checksum: Store verifies it before writing, Load after
 * reading. A request ends in Finish, either before FromCache or Start returns or later, in the
 * download's completion callback. That callback checks the hash, opens the bundle and only then
 * stores it. It holds the cache as a plain pointer, so the cache must outlive pending downloads.
 */
#include "platform/bundles/BundleCache.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {

namespace {
// Versions repeats this suffix in its search pattern; the two must change together.
constexpr std::string_view Suffix = ".bundle";
// A cached bundle is read whole; the cap is that of the downloads it came from.
constexpr size_t MaxCachedBytes = 256u << 20;

std::string FileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Only settles the path; the directory itself is made by Ready.
BundleCache::BundleCache(std::string root) : root_(root.empty() ? Paths::CachePath() + "/bundles" : std::move(root)) {}

bool BundleCache::Ready() { return File::CreateDirectory(root_); }

// Store, Contains, Load and Remove all get their path here, so an invalid name or hash stops them
// before they touch a file.
std::optional<std::string> BundleCache::PathOf(std::string_view name, const BundleHash& hash) const {
    if (!IsValidBundleName(name) || !hash.IsValid()) return std::nullopt;
    return Paths::SafeJoin(root_, std::string(name) + "/" + hash.ToHex() + std::string(Suffix));
}

bool BundleCache::Store(std::string_view name, const BundleHash& hash, std::span<const uint8_t> bytes) {
    auto path = PathOf(name, hash);
    if (!path) {
        LogWarning("Bundle cache: '" + std::string(name) + "' not cached: no valid name and hash");
        return false;
    }
    // Checked before writing, so a file is not stored under a hash its data lacks.
    if (BundleHash::Of(bytes) != hash) {
        LogError("Bundle cache: '" + std::string(name) + "' not cached: its data does not match the hash " +
                 hash.ToHex());
        return false;
    }
    // PathOf has already accepted the name, which is why it can be joined to the root by hand
    // here.
    if (!File::CreateDirectory(root_ + "/" + std::string(name))) return false;
    return File::WriteAllBytes(*path, bytes);
}

bool BundleCache::Contains(std::string_view name, const BundleHash& hash) const {
    auto path = PathOf(name, hash);
    // Tests existence only; a damaged file counts as present until Load hashes it.
    return path && File::Exists(*path);
}

std::optional<std::vector<uint8_t>> BundleCache::Load(std::string_view name, const BundleHash& hash) {
    auto path = PathOf(name, hash);
    if (!path || !File::Exists(*path)) return std::nullopt;
    auto bytes = File::ReadAllBytes(*path, MaxCachedBytes);
    // A failed read and a wrong hash end alike: the file is deleted, so a later Start downloads it
    // afresh instead of meeting it again.
    if (bytes && BundleHash::Of(*bytes) == hash) return bytes;
    LogError("Bundle cache: '" + *path + "' is damaged (its data does not match its hash) and was removed");
    File::Delete(*path);
    return std::nullopt;
}

std::vector<BundleHash> BundleCache::Versions(std::string_view name) const {
    std::vector<BundleHash> out;
    if (!IsValidBundleName(name)) return out;
    for (const auto& file : File::List(root_ + "/" + std::string(name), "*.bundle")) {
        std::string base = FileName(file);
        // A version's file name has 32 hex digits plus the 7 characters of the suffix, 39 in all.
        if (base.size() != 32 + Suffix.size()) continue;  // temporaries and strangers are not versions
        if (auto h = BundleHash::FromHex(std::string_view(base).substr(0, 32))) out.push_back(*h);
    }
    // Sorted by hash bytes for a repeatable order, which says nothing about age.
    std::sort(out.begin(), out.end(), [](const BundleHash& a, const BundleHash& b) { return a.bytes < b.bytes; });
    return out;
}

std::vector<std::string> BundleCache::Names() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code overload a missing root gives an empty list instead of an exception. A
    // directory counts even when it holds no version.
    for (const auto& e : std::filesystem::directory_iterator(root_, ec))
        if (e.is_directory(ec) && IsValidBundleName(e.path().filename().string()))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool BundleCache::Remove(std::string_view name, const BundleHash& hash) {
    auto path = PathOf(name, hash);
    return path && File::Delete(*path);
}

int BundleCache::RemoveOtherVersions(std::string_view name, const BundleHash& keep) {
    // Without the version to keep on disk nothing is removed, so a name is not left with no
    // version at all. With A, B and C stored and B kept, the result is 2.
    if (!keep.IsValid() || !Contains(name, keep)) return 0;
    int removed = 0;
    for (const auto& h : Versions(name))
        if (h != keep && Remove(name, h)) ++removed;
    return removed;
}

bool BundleCache::Clear() {
    // A root that does not exist counts as cleared.
    if (!File::DirectoryExists(root_)) return true;
    return File::DeleteDirectory(root_);
}

// --- requests ---------------------------------------------------------------

void BundleRequest::Finish(std::shared_ptr<Bundle> bundle, std::string error) {
    // Result and error are set before Complete, so anything reacting to completion finds them in
    // place.
    bundle_ = std::move(bundle);
    error_ = std::move(error);
    Complete();
}

std::shared_ptr<BundleRequest> BundleRequest::FromCache(BundleCache& cache, const std::string& url,
                                                        const BundleHash& hash, const BundleLimits& bundleLimits) {
    auto r = std::make_shared<BundleRequest>();
    auto name = BundleNameFromUrl(url);
    if (!name || !hash.IsValid()) {
        r->Finish(nullptr, url + ": no usable bundle name and hash to look up in the cache");
        return r;
    }
    // Asked before Load, because Load deletes a damaged file and afterwards missing and damaged
    // look the same.
    const bool present = cache.Contains(*name, hash);
    auto bytes = cache.Load(*name, hash);
    if (!bytes) {
        r->errorLogged_ = present;  // the cache named the damaged file
        r->Finish(nullptr, url + ": version " + hash.ToHex() + " is not in the cache");
        return r;
    }
    std::string why;
    auto bundle = Bundle::Open(std::move(*bytes), *name, bundleLimits, &why);
    if (!bundle) {
        // The data matched its hash, yet Open refused it under these limits; keeping it would
        // repeat the failure on each lookup with them.
        cache.Remove(*name, hash);
        r->Finish(nullptr, url + ": " + why);
        return r;
    }
    r->fromCache_ = true;
    r->cached_ = true;
    r->Finish(std::move(bundle), {});
    return r;
}

// The request may already be finished on return, after a bad address or a cache hit, so callers
// must not count on a later completion.
std::shared_ptr<BundleRequest> BundleRequest::Start(HttpClient& client, BundleCache* cache, const std::string& url,
                                                    std::optional<BundleHash> hash, const HttpLimits& httpLimits,
                                                    const BundleLimits& bundleLimits) {
    auto r = std::make_shared<BundleRequest>();
    auto name = BundleNameFromUrl(url);
    if (!name) {
        r->Finish(nullptr, url + ": the address does not end in a usable bundle name");
        return r;
    }
    // An invalid hash is treated as none: the cache is neither read nor written, and the download
    // goes unverified.
    if (hash && !hash->IsValid()) hash.reset();
    if (cache && hash) {
        if (auto bytes = cache->Load(*name, *hash)) {
            std::string why;
            auto bundle = Bundle::Open(std::move(*bytes), *name, bundleLimits, &why);
            if (bundle) {
                r->fromCache_ = true;
                r->cached_ = true;
                r->Finish(std::move(bundle), {});
                return r;
            }
            // Verified yet unusable: a bundle made under other limits. Fetch it again.
            LogWarning(why);
            cache->Remove(*name, *hash);
        }
    }
    r->http_ = client.Get(url, httpLimits);
    // The request holds the download, whose callback would hold the request; a weak pointer breaks
    // that cycle. If the caller drops the request early, the callback does nothing.
    std::weak_ptr<BundleRequest> weak = r;
    std::string bundleName = *name;
    r->http_->OnCompleted([weak, cache, hash, bundleName, bundleLimits] {
        auto self = weak.lock();
        if (!self) return;
        auto http = self->http_;
        if (!http->Succeeded()) return self->Finish(nullptr, http->Error());
        // Compared before Open, so data with the wrong hash is never parsed.
        if (hash && BundleHash::Of(http->Bytes()) != *hash)
            return self->Finish(nullptr, http->Url() + ": the download does not match its hash " + hash->ToHex() +
                                             " and was dropped");
        std::string why;
        std::vector<uint8_t> bytes = http->Bytes();
        // Open consumes the vector it is given, so it gets a copy; Store needs the same bytes
        // afterwards.
        auto bundle = Bundle::Open(bytes, bundleName, bundleLimits, &why);
        if (!bundle) return self->Finish(nullptr, http->Url() + ": " + why);
        // Stored only once Open has accepted it. A failed store leaves cached_ false, but the
        // request still succeeds.
        if (cache && hash && cache->Ready()) self->cached_ = cache->Store(bundleName, *hash, bytes);
        self->Finish(std::move(bundle), {});
    });
    return r;
}

}  // namespace Platform
