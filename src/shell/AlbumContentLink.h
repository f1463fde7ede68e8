#pragma once
#include <functional>
#include <string>

namespace Tivolanti::UI {

// One collection of album bundles, as the navigation bar sees it.
class AlbumContentCollection {
public:
    virtual ~AlbumContentCollection() = default;
    virtual bool AutomaticUpdateAlreadyDone() const = 0;
    virtual void SetAutomaticUpdateAlreadyDone(bool value) = 0;
    // Some bundle is not in the cache (or the cache cannot be used).
    virtual bool DownloadRequired() = 0;
    virtual bool DownloadAllowed() const = 0;
    virtual void SetDownloadAllowed(bool value) = 0;
    // Loads the album bundles one after another; without DownloadAllowed only
    // the ones already in the cache.
    virtual void StartLoadingAssetBundles() = 0;
};

// What the navigation bar asks of album content delivery, which is built on
// top of the shell. The catalogue installs it; without it the bar's update
// button stays inert.
class AlbumContentLink {
public:
    virtual ~AlbumContentLink() = default;
    virtual std::string AssetBundleUrl() const = 0;
    virtual bool Loading() const = 0;
    virtual float LoadingProgress() const = 0;
    virtual void StartLoadingCollectionAssetBundle() = 0;
    // The collection of the last fetch; none before one ends or when it failed
    // without a usable copy from an earlier run.
    virtual AlbumContentCollection* ContentCollection() = 0;
    // The last fetch of the collection failed (the server could not be reached
    // or answered nothing usable).
    virtual bool CollectionFetchFailed() const = 0;
    // The bundle cache can be written.
    virtual bool CacheReady() = 0;

    // The installed loader, created on first use; none when nothing is installed.
    static AlbumContentLink* Current();
    // Never creates the loader.
    static bool Created();
    static void Install(std::function<AlbumContentLink*()> factory, std::function<bool()> created);
};

}  // namespace Tivolanti::UI
