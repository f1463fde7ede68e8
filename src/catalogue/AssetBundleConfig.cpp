/*
 * Holds one bundle and fetches it back from the bundle cache on demand. AssetBundle starts the
 * LoadAssetBundle coroutine when nothing is held, and the coroutine passes its result to
 * SetAssetBundle, which drops the previous bundle first. Two flags gate this: one is set while a
 * reload runs, the other after a reload failed, and the second stays set until SetHash brings a
 * different hash.
 */
#include "catalogue/AssetBundleConfig.h"

#include "catalogue/AlbumAssetBundleLoader.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

using namespace Platform;

namespace Tivolanti::Drawings {

void AssetBundleConfig::SetHash(const BundleHash& value, bool fromManifest) {
    if (value != hash) reloadFailed = false;
    hash = value;
    hashFromManifest = fromManifest && value.IsValid();
}

std::string AssetBundleConfig::Name() const { return BundleNameFromUrl(url).value_or(""); }

std::shared_ptr<Bundle> AssetBundleConfig::AssetBundle(AlbumAssetBundleLoader& loader) {
    if (!assetBundle && !loadAssetBundleRoutine && !reloadFailed)
        loader.StartRoutine(LoadAssetBundle(shared_from_this(), &loader.Cache()));
    return assetBundle;
}

void AssetBundleConfig::SetAssetBundle(std::shared_ptr<Bundle> bundle) {
    UnloadAssetBundle(true);
    assetBundle = std::move(bundle);
}

void AssetBundleConfig::UnloadAssetBundle(bool unloadAllAssets) {
    if (!assetBundle) return;
    // Another holder (a picture still being decoded) keeps the archive alive.
    assetBundle.reset();
    if (unloadAllAssets) SceneManager::UnloadUnusedAssets();
}

// The self parameter lives in the coroutine frame, so the config outlives the co_await even if its
// owner drops it meanwhile.
Routine AssetBundleConfig::LoadAssetBundle(std::shared_ptr<AssetBundleConfig> self, BundleCache* cache) {
    loadAssetBundleRoutine = true;
    auto request = cache ? BundleRequest::FromCache(*cache, url, hash) : nullptr;
    if (request) co_await request;
    if (request && request->Succeeded()) {
        SetAssetBundle(request->GetBundle());
        ++reloadCount;
    } else {
        reloadFailed = true;
        if (!request || !request->ErrorLogged())
            LogError("[Content] " + (request ? request->Error() : url + ": no bundle cache"));
    }
    loadAssetBundleRoutine = false;
    (void)self;
}

}  // namespace Tivolanti::Drawings
