#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bundles/BundleCache.h"
#include "platform/scene/Routine.h"

namespace Tivolanti::Drawings {

class AlbumAssetBundleLoader;

// One album bundle of a collection: its address, its hash from the manifest
// and, while it is held, the loaded bundle.
class AssetBundleConfig : public std::enable_shared_from_this<AssetBundleConfig> {
public:
    const std::string& Url() const { return url; }
    void SetUrl(std::string value) { url = std::move(value); }
    const Platform::BundleHash& Hash() const { return hash; }
    void SetHash(const Platform::BundleHash& value, bool fromManifest);
    // The hash came from this run's manifest (not from the copy of an earlier
    // run): only then may other versions be pruned.
    bool HashFromManifest() const { return hashFromManifest; }
    // The cache name: the last path segment of the address; empty when unusable.
    std::string Name() const;

    // The bundle held now, without starting anything.
    const std::shared_ptr<Platform::Bundle>& LoadedBundle() const { return assetBundle; }
    // The bundle held now; when none is held and no reload runs, starts one
    // from the bundle cache on the loader (never from the network). A reload
    // from the cache completes at once, so the answer is there at once when
    // the bundle is cached.
    std::shared_ptr<Platform::Bundle> AssetBundle(AlbumAssetBundleLoader& loader);
    // UnloadAssetBundle(true), then holds the new bundle.
    void SetAssetBundle(std::shared_ptr<Platform::Bundle> bundle);
    // Drops the held bundle and asks for unreferenced assets to be released.
    // Pictures the drawing cache took stay; with `unloadAllAssets` the ones
    // nobody holds go at once.
    void UnloadAssetBundle(bool unloadAllAssets);
    // How often the bundle was reloaded from the cache (tests, figures).
    int ReloadCount() const { return reloadCount; }

    Platform::Routine LoadAssetBundle(std::shared_ptr<AssetBundleConfig> self, Platform::BundleCache* cache);

    // Values from the collection document.
    std::string url;
    int32_t version = 0;

private:
    Platform::BundleHash hash;
    bool hashFromManifest = false;
    std::shared_ptr<Platform::Bundle> assetBundle;
    bool loadAssetBundleRoutine = false;
    bool reloadFailed = false;  // not retried on every picture asked for
    int reloadCount = 0;
};

}  // namespace Tivolanti::Drawings
