#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundles/Bundle.h"
#include "platform/bundles/BundleHash.h"
#include "platform/net/Http.h"
#include "platform/scene/AsyncOperation.h"

namespace Platform {

// Verified bundles kept on disk by name and hash:
//   <root>/<name>/<32 hex digits>.bundle
// Only bytes whose hash matches are stored, only valid hashes are used, and a
// file that no longer matches its name when loaded is deleted. Every failure is
// one log line and false or none.
class BundleCache {
public:
    // The default root is "<cache folder>/bundles".
    explicit BundleCache(std::string root = {});

    const std::string& Root() const { return root_; }
    // The folder exists or could be made.
    bool Ready();

    // Writes atomically (temporary file, rename). False when the name or hash
    // is not valid, the bytes do not hash to `hash`, or the write fails (a full
    // disk leaves no partial file behind).
    bool Store(std::string_view name, const BundleHash& hash, std::span<const uint8_t> bytes);
    bool Contains(std::string_view name, const BundleHash& hash) const;
    // The cached bytes, checked against the hash; a mismatching (corrupt) file
    // is removed and none returned.
    std::optional<std::vector<uint8_t>> Load(std::string_view name, const BundleHash& hash);
    // The cached versions of a name, in hex order.
    std::vector<BundleHash> Versions(std::string_view name) const;
    // Every cached bundle name.
    std::vector<std::string> Names() const;
    // Removes every version of `name` other than `keep`, and only when `keep`
    // is valid and cached: a bundle whose hash is unknown never loses its good
    // version. Returns how many were removed.
    int RemoveOtherVersions(std::string_view name, const BundleHash& keep);
    bool Remove(std::string_view name, const BundleHash& hash);
    // Removes everything cached.
    bool Clear();

private:
    std::optional<std::string> PathOf(std::string_view name, const BundleHash& hash) const;
    std::string root_;
};

// A bundle wanted by address: from the cache when (name, hash) is there,
// otherwise downloaded, checked against the hash, stored and opened. Without a
// valid hash the download is opened but neither verified against anything
// nor cached.
class BundleRequest : public AsyncOperation {
public:
    bool Succeeded() const { return IsDone() && bundle_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::shared_ptr<Bundle>& GetBundle() const { return bundle_; }
    bool FromCache() const { return fromCache_; }
    bool Cached() const { return cached_; }
    // The failure was logged already (the cache reported a damaged file), so
    // the caller need not log it again.
    bool ErrorLogged() const { return errorLogged_; }
    // Bytes so far and in all of the download (0 and -1 from the cache).
    uint64_t BytesReceived() const { return http_ ? http_->BytesReceived() : 0; }
    int64_t BytesTotal() const { return http_ ? http_->BytesTotal() : -1; }

    // `url` is fetched as given (a caller may add a query to defeat HTTP caches);
    // the cache name is the last segment of its path.
    static std::shared_ptr<BundleRequest> Start(HttpClient& client, BundleCache* cache, const std::string& url,
                                                std::optional<BundleHash> hash, const HttpLimits& httpLimits = {},
                                                const BundleLimits& bundleLimits = {});

    // From the cache only, never the network: completes at once, with the
    // bundle or with an error (not cached, damaged, no valid name and hash).
    static std::shared_ptr<BundleRequest> FromCache(BundleCache& cache, const std::string& url, const BundleHash& hash,
                                                    const BundleLimits& bundleLimits = {});

private:
    void Finish(std::shared_ptr<Bundle> bundle, std::string error);
    std::shared_ptr<HttpRequest> http_;
    std::shared_ptr<Bundle> bundle_;
    std::string error_;
    bool fromCache_ = false;
    bool cached_ = false;
    bool errorLogged_ = false;
};

}  // namespace Platform
