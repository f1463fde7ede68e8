#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/Album.h"
#include "catalogue/AssetBundleConfig.h"
#include "platform/scene/Component.h"
#include "shell/AlbumContentLink.h"

namespace Tivolanti::Drawings {

class AlbumAssetBundleLoader;

// The album bundles of one fetched collection document, and their loading
// one after another. A bundle that fails is logged and passed over: the
// chain always reaches its end, so a later update can run.
class AssetBundleCollection : public Platform::Component, public UI::AlbumContentCollection {
public:
    static inline const std::string AssetBundleLoadedNotificationName = "AssetBundleCollectionAssetBundleLoaded";
    using ConfigPtr = std::shared_ptr<AssetBundleConfig>;

    const std::vector<ConfigPtr>& Configs() const { return configs; }
    const std::vector<std::pair<Platform::Ref<Album>, ConfigPtr>>& AlbumBundles() const { return albumBundles; }
    bool DownloadAllowed() const override { return downloadAllowed; }
    void SetDownloadAllowed(bool value) override { downloadAllowed = value; }
    bool AutomaticUpdateAlreadyDone() const override { return automaticUpdateAlreadyDone; }
    void SetAutomaticUpdateAlreadyDone(bool value) override { automaticUpdateAlreadyDone = value; }

    int NumberOfAssetBundleConfigs() const { return int(configs.size()); }
    // All of them when no loading runs; otherwise the index of the one loading now.
    int NumberOfDownloadedAlbumAssets() const;
    bool LoadingAssetBundles() const { return configsEnumerator >= 0; }
    // The cache cannot be used, or some bundle's (address, hash) is not in it.
    bool DownloadRequired() override;
    void StartLoadingAssetBundles() override;
    // The request for one bundle: none for a missing config or address. With
    // the download allowed, through the cache (downloaded, verified and stored
    // when missing) or, when the cache cannot be used or there is no valid
    // hash, downloaded uncached; without it, from the cache only (none when
    // the bundle is not there).
    std::shared_ptr<Platform::BundleRequest> GetDownload(const ConfigPtr& config);
    // Removes the other cached versions of the config's bundle, only when its
    // hash came from this run's manifest and that version is cached.
    int RemovedOutdatedCachedBundles(const AssetBundleConfig& config);
    void UnloadAssetBundles();

    // Scene values.
    std::vector<ConfigPtr> configs;
    Platform::Ref<AlbumAssetBundleLoader> loader;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Platform::Routine LoadAssetBundles();
    Platform::Routine LoadAssetBundle(ConfigPtr config);
    void AlbumsFromBundle(const ConfigPtr& config, const std::shared_ptr<Platform::Bundle>& bundle);
    void LoadingFinished();

    bool downloadAllowed = false;
    bool automaticUpdateAlreadyDone = false;
    std::vector<std::pair<Platform::Ref<Album>, ConfigPtr>> albumBundles;
    int configsEnumerator = -1;
};

}  // namespace Tivolanti::Drawings
