#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "catalogue/AssetBundleCollection.h"
#include "catalogue/AssetBundleConfig.h"
#include "platform/bundles/BundleCache.h"
#include "platform/graphics/Texture2D.h"
#include "platform/net/Http.h"
#include "platform/scene/Component.h"
#include "shell/AlbumContentLink.h"

namespace Tivolanti::Drawings {

// Fetches the collection document of the content server once per run (and
// again on the update button), builds its collection and reads the bundles'
// manifests. One per run; the sandbox template points at the test server.
//
// When the server cannot be reached, the collection of the last good fetch
// is used again, limited to the bundles whose verified version is in the
// cache: a child without a connection keeps the albums it has.
class AlbumAssetBundleLoader : public Platform::Component, public UI::AlbumContentLink {
public:
    static inline const std::string CollectionCreatedNotificationName = "AssetBundleCollectionCreated";
    static inline const std::string TemplateName = "AlbumAssetBundleLoader";
    static inline const std::string SandboxTemplateName = "AlbumAssetBundleLoaderSandbox";
    // The copy of the last good fetch, in the cache folder.
    static inline const std::string SavedCollectionFileName = "collection-state.json";

    AlbumAssetBundleLoader() = default;
    AlbumAssetBundleLoader(const AlbumAssetBundleLoader& other);

    static std::string DefaultLoaderName();
    static AlbumAssetBundleLoader* DefaultLoader();
    static bool DefaultLoaderCreated();

    const std::string& StandaloneAssetBundleUrl() const { return standaloneAssetBundleUrl; }
    const std::string& AndroidAssetBundleUrl() const { return androidAssetBundleUrl; }
    const std::string& iOSAssetBundleUrl() const { return iosAssetBundleUrl; }
    std::string AssetBundleUrl() const override { return androidAssetBundleUrl; }
    bool LoadingAlbumAssetBundle() const { return loadingAlbumAssetBundle; }
    void SetLoadingAlbumAssetBundle(bool value) { loadingAlbumAssetBundle = value; }
    AssetBundleCollection* Collection() const { return collection.Get(); }
    bool Loading() const override { return loadingCollectionAssetBundle || loadingAlbumAssetBundle; }
    float LoadingProgress() const override;

    // Ignored (with a log line) while a fetch or a chain of bundles runs:
    // replacing the collection then would cut the chain short.
    void StartLoadingCollectionAssetBundle() override;
    void UnloadCollectionAssetBundles();
    void SetLoadingFinished();

    UI::AlbumContentCollection* ContentCollection() override { return collection.Get(); }
    bool CollectionFetchFailed() const override { return collectionFetchFailed; }
    bool CacheReady() override { return Cache().Ready(); }

    Platform::BundleCache& Cache();
    Platform::HttpClient& Client();

    // Texture name -> the bundle that holds it, filled as bundles arrive, so
    // that a picture asked for later loads only its own bundle.
    void IndexBundleTextures(const std::shared_ptr<AssetBundleConfig>& config, const Platform::Bundle& bundle);
    // The drawing texture cache's bundle lookup: false at once for a name no
    // bundle holds; otherwise the picture from its bundle, reloaded from the
    // cache when it is not held (true, with none when it cannot be had).
    bool LookupBundleTexture(const std::string& textureName, Platform::Texture2D*& texture);
    std::shared_ptr<AssetBundleConfig> IndexedConfig(const std::string& textureName) const;
    // Called by the collection after each bundle: remembers a cached one for runs without a connection.
    void BundleLoaded(const AssetBundleConfig& config, bool cached);

    // The kept copy of the last good fetch (read back from the cache folder,
    // so as untrusted as anything from outside).
    struct KeptCollection {
        std::string source;                                   // the collection's address
        std::string document;                                 // its text, a collection document
        std::unordered_map<std::string, std::string> hashes;  // bundle address -> verified hash (hex)
    };
    static std::string KeptCollectionText(const KeptCollection& kept);
    // None for text that is not such a copy, or whose document is not a collection;
    // hashes that are not valid are left out.
    static std::optional<KeptCollection> ParseKeptCollection(std::string_view text);

    // "?t=" (or "&t=") and the seconds since start, past HTTP caches.
    static std::string WithTime(const std::string& url);
    static std::string ManifestUrl(const std::string& bundleUrl);

    // Scene values (addresses from the settings file).
    std::string standaloneAssetBundleUrl, androidAssetBundleUrl, iosAssetBundleUrl;
    Platform::HttpLimits collectionLimits = DocumentLimits(Platform::MaxCollectionBytes);
    Platform::HttpLimits manifestLimits = DocumentLimits(64u << 10);
    Platform::HttpLimits bundleHttpLimits;
    Platform::BundleLimits bundleLimits;
    // Empty: "<cache folder>/bundles".
    std::string cacheRoot;
    // Tests hand in their own client; none: the shared one.
    Platform::HttpClient* httpClient = nullptr;

    static Platform::HttpLimits DocumentLimits(uint64_t maxBytes);

protected:
    void Awake() override;
    void Start() override { StartLoadingCollectionAssetBundle(); }
    void OnDestroy() override;

private:
    Platform::Routine LoadCollectionAssetBundle();
    Platform::Routine LoadCollectionManifests(Platform::Ref<AssetBundleCollection> target);
    AssetBundleCollection& CreateCollection(const Platform::Collection& document, const std::string& base,
                                            const std::unordered_map<std::string, Platform::BundleHash>* savedHashes);
    std::string SavedCollectionPath() const;
    void SaveCollection(const std::string& base, const std::string& document);
    std::optional<Platform::Collection> SavedCollection(const std::string& base, std::string& text,
                                                        std::unordered_map<std::string, Platform::BundleHash>& hashes);
    void WriteSavedCollection();

    static inline Platform::Ref<AlbumAssetBundleLoader> defaultLoader;
    bool loadingCollectionAssetBundle = false;
    bool loadingAlbumAssetBundle = false;
    bool collectionFetchFailed = false;
    Platform::Ref<AssetBundleCollection> collection;
    std::unique_ptr<Platform::BundleCache> cache_;
    std::unordered_map<std::string, std::shared_ptr<AssetBundleConfig>> textureIndex_;
    // What the saved copy holds: the document, and per address the last verified cached version.
    std::string savedBase_, savedDocument_;
    std::unordered_map<std::string, std::string> savedHashes_;
    bool savedLoaded_ = false;
};

// Registers the loader's two templates (addresses from the settings file) and
// hands the navigation bar its link to them. Once per program.
void RegisterAlbumContentDelivery();

}  // namespace Tivolanti::Drawings
