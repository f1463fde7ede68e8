/*
 * Loads the album bundles in configs one after another and turns their templates into albums.
 * StartLoadingAssetBundles marks the loader busy and starts the chain; LoadAssetBundle requests a
 * bundle, builds its albums, clears old cached versions and reports to the loader.
 * configsEnumerator is both the position and the running flag: -1 means idle. The busy mark is
 * taken back in LoadingFinished, or in OnDestroy if the chain is cut short.
 */
#include "catalogue/AssetBundleCollection.h"

#include "catalogue/AlbumAssetBundleLoader.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/AssetBundleLoadNotification.h"
#include "catalogue/BuiltinAlbumsReader.h"
#include "foundation/NotificationCenter.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Tivolanti::Drawings {

void AssetBundleCollection::Awake() {
    // Only a root object is marked to outlive scene changes; a child depends on its parent's
    // lifetime.
    if (!sceneObject().Parent()) DontDestroyOnLoad(sceneObject());
}

void AssetBundleCollection::OnDestroy() {
    // A chain cut short by the collection's end must not leave the loader busy.
    if (configsEnumerator >= 0)
        if (auto* l = loader.Get()) l->SetLoadingAlbumAssetBundle(false);
    configsEnumerator = -1;
}

int AssetBundleCollection::NumberOfDownloadedAlbumAssets() const {
    // This is a position, not a count of successes: with 5 configs and index 2 loading it gives 2,
    // even if one of the first two failed.
    return configsEnumerator < 0 ? int(configs.size()) : configsEnumerator;
}

bool AssetBundleCollection::DownloadRequired() {
    auto* l = loader.Get();
    if (!l || !l->Cache().Ready()) return true;
    for (const ConfigPtr& config : configs) {
        // A config without an address can never be downloaded, so it must not keep the answer at
        // true.
        if (!config || config->Url().empty()) continue;
        if (!l->Cache().Contains(config->Name(), config->Hash())) return true;
    }
    return false;
}

void AssetBundleCollection::StartLoadingAssetBundles() {
    // A second chain would share configsEnumerator with the first and release the loader while the
    // other still runs.
    if (configs.empty() || configsEnumerator >= 0) return;
    if (auto* l = loader.Get()) l->SetLoadingAlbumAssetBundle(true);
    configsEnumerator = 0;
    StartRoutine(LoadAssetBundles());
}

std::shared_ptr<BundleRequest> AssetBundleCollection::GetDownload(const ConfigPtr& config) {
    auto* l = loader.Get();
    if (!config || config->Url().empty() || !l) return nullptr;
    BundleCache& cache = l->Cache();
    if (!downloadAllowed) {
        // Not allowed to download: what is cached still arrives, and a cached
        // file that turns out damaged is not fetched again unasked.
        if (!cache.Contains(config->Name(), config->Hash())) return nullptr;
        return BundleRequest::FromCache(cache, config->Url(), config->Hash(), l->bundleLimits);
    }
    // With a null cache the bundle is not stored, so LoadAssetBundle later finds it uncached and
    // keeps it held.
    if (!cache.Ready())
        return BundleRequest::Start(l->Client(), nullptr, AlbumAssetBundleLoader::WithTime(config->Url()), std::nullopt,
                                    l->bundleHttpLimits, l->bundleLimits);
    if (!config->Hash().IsValid())
        // Nothing to verify against: fetched past HTTP caches, never stored.
        return BundleRequest::Start(l->Client(), nullptr, AlbumAssetBundleLoader::WithTime(config->Url()), std::nullopt,
                                    l->bundleHttpLimits, l->bundleLimits);
    // The address goes in unchanged here, as the hash tells the versions apart.
    return BundleRequest::Start(l->Client(), &cache, config->Url(), config->Hash(), l->bundleHttpLimits,
                                l->bundleLimits);
}

int AssetBundleCollection::RemovedOutdatedCachedBundles(const AssetBundleConfig& config) {
    auto* l = loader.Get();
    if (!l || !config.HashFromManifest()) return 0;
    const std::string name = config.Name();
    // The current version must be in the cache before the others go; otherwise a bundle that could
    // not be stored would leave no cached version at all.
    if (name.empty() || !l->Cache().Contains(name, config.Hash())) return 0;
    const int removed = l->Cache().RemoveOtherVersions(name, config.Hash());
    if (removed > 0)
        Log("[Content] " + name + ": removed " + std::to_string(removed) + " older cached version" +
            (removed == 1 ? "" : "s"));
    return removed;
}

void AssetBundleCollection::UnloadAssetBundles() {
    // Albums keep their own share of a config, which may no longer be in configs, so both lists
    // are walked. A config found in both is called more than once.
    for (auto& [album, config] : albumBundles)
        if (config) config->UnloadAssetBundle(false);
    for (const ConfigPtr& config : configs)
        if (config) config->UnloadAssetBundle(false);
}

Routine AssetBundleCollection::LoadAssetBundles() {
    for (size_t i = 0; i < configs.size(); ++i) {
        configsEnumerator = int(i);
        // A failed bundle just ends its own coroutine, so the loop moves on to the next and still
        // reaches LoadingFinished.
        co_await LoadAssetBundle(configs[i]);
        // One bundle a frame: reading and checking one from the cache takes a few milliseconds.
        co_await NextFrame{};
    }
    LoadingFinished();
}

// The config is taken by value, so the coroutine keeps its own share across the wait even if
// configs changes meanwhile.
Routine AssetBundleCollection::LoadAssetBundle(ConfigPtr config) {
    auto request = GetDownload(config);
    if (!request) {
        if (config && !config->Url().empty())
            Log("[Content] " + config->Url() + ": not downloaded (not allowed yet) and not in the cache");
        co_return;
    }
    co_await request;
    if (!request->Succeeded()) {
        // The request may have logged its error already; this avoids a second line for it.
        if (!request->ErrorLogged()) LogError("[Content] " + request->Error());
        co_return;
    }
    config->SetAssetBundle(request->GetBundle());
    std::shared_ptr<Bundle> bundle = config->LoadedBundle();
    if (!bundle) co_return;
    AlbumsFromBundle(config, bundle);
    RemovedOutdatedCachedBundles(*config);
    auto* l = loader.Get();
    // Asked after the cleanup and against the cache itself, because the answer decides whether the
    // bundle may be let go.
    const bool cached = l && request->Cached() && l->Cache().Contains(config->Name(), config->Hash());
    if (l) l->BundleLoaded(*config, cached);
    // A bundle that is not in the cache could not be reloaded later: it stays held.
    if (cached) config->UnloadAssetBundle(false);
}

void AssetBundleCollection::AlbumsFromBundle(const ConfigPtr& config, const std::shared_ptr<Bundle>& bundle) {
    auto* l = loader.Get();
    // Textures are indexed before the albums are announced, so listeners can already look them up.
    if (l) l->IndexBundleTextures(config, *bundle);
    int made = 0;
    for (const nlohmann::json& t : bundle->Templates()) {
        auto album = t.contains("album") ? BuiltinAlbumsReader::ParseAlbum(t["album"]) : std::nullopt;
        // Templates without a readable album are passed over: 3 templates of which one has none
        // give 2 albums and no warning.
        if (!album) continue;
        Album& created = BuiltinAlbumsReader::BuildAlbum(*album, sceneObject());
        ++made;
        albumBundles.emplace_back(&created, config);
        // The pair is in albumBundles before listeners hear of the album. The notification lives
        // on the stack for this one pass, so a listener must not keep its address.
        AssetBundleLoadNotification notification(this, &created, bundle, AssetBundleLoadedNotificationName);
        if (auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter())
            center->PublishNotification(&notification);
    }
    if (made == 0) LogWarning("[Content] " + bundle->Name() + ": the bundle holds no album");
}

void AssetBundleCollection::LoadingFinished() {
    // Reset before the loader is released, so whatever reacts to that sees the collection idle and
    // can start a new run.
    configsEnumerator = -1;
    if (auto* l = loader.Get()) l->SetLoadingAlbumAssetBundle(false);
    // Saved paintings of drawings that just arrived show in the child's album.
    if (AlbumCoordinator::IsSharedAlbumCoordinatorCreated())
        if (Album* user = AlbumCoordinator::SharedAlbumCoordinator()->UserDrawingsAlbum())
            user->Invoke("ReloadDrawings", 0.5f);
}

}  // namespace Tivolanti::Drawings
