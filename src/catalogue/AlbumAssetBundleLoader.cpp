/*
 * Downloads a collection document, makes one AssetBundleConfig for each usable entry, and then
 * asks for each bundle's manifest to learn its hash. StartLoadingCollectionAssetBundle starts this
 * work as a routine, and SetLoadingFinished tells subscribers about the end, whether or not a
 * collection came of it. A good document is kept in a file together with the hashes that
 * BundleLoaded reports. When a fetch fails, that file supplies the collection instead, cut down to
 * what the bundle cache still holds. Textures are found through an index from name to config,
 * which the drawing texture cache queries through the lookup set in Awake.
 */
#include "catalogue/AlbumAssetBundleLoader.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/DrawingTextureCache.h"
#include "foundation/AppSettings.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PrefsSerializer.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "shell/AppController.h"

using namespace Platform;

namespace Tivolanti::Drawings {

namespace {
// The kept file holds the document as a JSON string, where a quote, backslash or newline takes two
// bytes, hence twice the document limit. The 64 KiB on top are room for the hashes and the other
// fields.
constexpr size_t MaxSavedCollectionBytes = 2 * MaxCollectionBytes + (64u << 10);

// Asks the controller only when one exists already, so choosing a loader does not create it.
// Otherwise the flag comes from the stored environment variables, starting from false.
bool SandboxSwitch() {
    if (Application::AppController::IsSharedControllerCreated())
        return Application::AppController::SharedController()->IsSandbox();
    PrefsSerializer environment;
    environment.SetKey(Application::AppController::EnvironmentVariablesSerializerKey);
    environment.Deserialize();
    bool sandbox = false;
    environment.GetValue(Application::AppController::IsSandboxKey, sandbox);
    return sandbox;
}
}  // namespace

// Takes over the scene values only. The loading flags, the collection, the bundle cache, the
// texture index and the kept copy start fresh, so a new member that is a scene value must be added
// here by hand. The client pointer is shared, not owned.
AlbumAssetBundleLoader::AlbumAssetBundleLoader(const AlbumAssetBundleLoader& other)
    : Component(other),
      standaloneAssetBundleUrl(other.standaloneAssetBundleUrl),
      androidAssetBundleUrl(other.androidAssetBundleUrl),
      iosAssetBundleUrl(other.iosAssetBundleUrl),
      collectionLimits(other.collectionLimits),
      manifestLimits(other.manifestLimits),
      bundleHttpLimits(other.bundleHttpLimits),
      bundleLimits(other.bundleLimits),
      cacheRoot(other.cacheRoot),
      httpClient(other.httpClient) {}

HttpLimits AlbumAssetBundleLoader::DocumentLimits(uint64_t maxBytes) {
    HttpLimits l;
    l.maxBytes = maxBytes;
    // 30 seconds for a collection document or a manifest. The bundles themselves use
    // bundleHttpLimits, which does not pass through here.
    l.totalTimeoutMs = 30'000;
    return l;
}

std::string AlbumAssetBundleLoader::DefaultLoaderName() { return SandboxSwitch() ? SandboxTemplateName : TemplateName; }

// The templates must be registered before LoadSingleton looks for one by name. Sandbox or not is
// decided only while no loader is held: a later change of the switch has no effect on a living
// one.
AlbumAssetBundleLoader* AlbumAssetBundleLoader::DefaultLoader() {
    if (defaultLoader) return defaultLoader.Get();
    RegisterAlbumContentDelivery();
    defaultLoader = Mervanta::Utilities::SingletonUtility::LoadSingleton<AlbumAssetBundleLoader>(DefaultLoaderName());
    return defaultLoader.Get();
}

bool AlbumAssetBundleLoader::DefaultLoaderCreated() { return static_cast<bool>(defaultLoader); }

void AlbumAssetBundleLoader::Awake() {
    // The first loader to wake becomes the default; a later one does not displace it.
    if (!defaultLoader) defaultLoader = this;
    if (!sceneObject().Parent()) DontDestroyOnLoad(sceneObject());
    // Subscribed here, ahead of the fetch that Start begins, so that albums arriving in bundles
    // are heard when they announce themselves.
    if (auto* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
        coordinator->RegisterToAlbumCreationNotifications();
    if (auto* textures = DrawingTextureCache::SharedCache()) {
        // The texture cache can outlive this loader, so the lookup holds a Ref and not a bare
        // pointer. Once the loader is gone it answers false with no texture.
        Ref<AlbumAssetBundleLoader> self(this);
        textures->bundleTextureLookup = [self](const std::string& name, Texture2D*& texture) {
            texture = nullptr;
            return self && self->LookupBundleTexture(name, texture);
        };
    }
}

void AlbumAssetBundleLoader::OnDestroy() {
    // A loader that is not the default must not clear the reference to the one that is.
    if (defaultLoader.Get() == this) defaultLoader = {};
}

// Built on first use because cacheRoot is filled in after construction. Changing cacheRoot later
// does not move a cache that exists.
BundleCache& AlbumAssetBundleLoader::Cache() {
    if (!cache_) cache_ = std::make_unique<BundleCache>(cacheRoot);
    return *cache_;
}

HttpClient& AlbumAssetBundleLoader::Client() { return httpClient ? *httpClient : HttpClient::Shared(); }

// The share of configs already downloaded: 3 of 4 gives 0.75. It is 1 when nothing loads, and also
// while the document itself is being fetched, since there is no collection to count yet. The test
// for zero configs avoids dividing by zero.
float AlbumAssetBundleLoader::LoadingProgress() const {
    AssetBundleCollection* c = collection.Get();
    if (!Loading() || !c || c->NumberOfAssetBundleConfigs() == 0) return 1;
    return float(c->NumberOfDownloadedAlbumAssets()) / float(c->NumberOfAssetBundleConfigs());
}

std::string AlbumAssetBundleLoader::WithTime(const std::string& url) {
    char buffer[32];
    // to_chars writes a point as the decimal sign whatever the locale. At 12.5 seconds "list.json"
    // becomes "list.json?t=12.5" and "list.json?v=2" becomes "list.json?v=2&t=12.5".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, float(Time::realtimeSinceStartup()));
    const std::string seconds = ec == std::errc() ? std::string(buffer, end) : "0";
    return url + (url.find('?') == std::string::npos ? "?t=" : "&t=") + seconds;
}

std::string AlbumAssetBundleLoader::ManifestUrl(const std::string& bundleUrl) {
    // The suffix belongs to the path, so it goes in front of a query or fragment: "cats?v=2"
    // becomes "cats.manifest?v=2", to which WithTime can still add its "&t=".
    const size_t query = bundleUrl.find_first_of("?#");
    if (query == std::string::npos) return bundleUrl + ".manifest";
    return bundleUrl.substr(0, query) + ".manifest" + bundleUrl.substr(query);
}

void AlbumAssetBundleLoader::StartLoadingCollectionAssetBundle() {
    if (Loading()) {
        Log("[Content] albums are loading already; the new look for albums waits until they are done");
        return;
    }
    // The bundles are unloaded through the collection, so this has to come before the collection
    // is destroyed and forgotten.
    UnloadCollectionAssetBundles();
    if (AssetBundleCollection* c = collection.Get()) Object::Destroy(&c->sceneObject());
    collection = {};
    StartRoutine(LoadCollectionAssetBundle());
}

void AlbumAssetBundleLoader::UnloadCollectionAssetBundles() {
    if (AssetBundleCollection* c = collection.Get()) c->UnloadAssetBundles();
}

// Called on success, on failure and when no address is set, so a subscriber must be ready for
// Collection() to be null. The flag for album bundles is left alone; it belongs to whoever set it.
void AlbumAssetBundleLoader::SetLoadingFinished() {
    // Lowered before publishing, so that a subscriber that reacts by loading something does not
    // find this fetch still running.
    loadingCollectionAssetBundle = false;
    // The notification lives on the stack and is gone after this call; subscribers must not keep
    // its address.
    Mervanta::Utilities::Notification notification(this, CollectionCreatedNotificationName);
    if (auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter())
        center->PublishNotification(&notification);
}

Routine AlbumAssetBundleLoader::LoadCollectionAssetBundle() {
    if (loadingCollectionAssetBundle || loadingAlbumAssetBundle) co_return;
    // Raised before the first co_await, so a second start during the request ends at the check
    // above.
    loadingCollectionAssetBundle = true;
    collectionFetchFailed = false;
    const std::string base = AssetBundleUrl();
    // Without an address the run ends with no collection, but collectionFetchFailed stays false:
    // nothing was tried.
    if (base.empty()) {
        SetLoadingFinished();
        co_return;
    }
    auto request = Client().Get(WithTime(base), collectionLimits);
    co_await request;
    std::optional<Platform::Collection> document;
    std::string text;
    if (!request->Succeeded()) {
        LogError(sceneObject().Name() + ".LoadCollectionAssetBundle() error - " + request->Error());
    } else {
        text = request->Text();
        std::string why;
        // A reply that arrives but does not parse leaves the document empty and is then treated
        // like a server that cannot be reached.
        document = ParseCollection(text, &why);
        if (!document)
            LogError(sceneObject().Name() + ".LoadCollectionAssetBundle() error - " + base + ": not a collection (" +
                     why + ")");
    }
    if (document) {
        // Saved first, because BundleLoaded records a hash only when the kept copy belongs to the
        // current address.
        SaveCollection(base, text);
        CreateCollection(*document, base, nullptr);
        // Waited for before the end is announced, so that the configs have their hashes by the
        // time subscribers start on the bundles.
        co_await LoadCollectionManifests(collection);
        SetLoadingFinished();
        co_return;
    }
    // Stays true even when the kept collection steps in, so the two outcomes can be told apart. No
    // manifests are requested on this path; the hashes come from the kept copy.
    collectionFetchFailed = true;
    std::unordered_map<std::string, BundleHash> hashes;
    if (auto saved = SavedCollection(base, text, hashes)) {
        AssetBundleCollection& made = CreateCollection(*saved, base, &hashes);
        Log("[Content] the content server cannot be reached: " + std::to_string(made.NumberOfAssetBundleConfigs()) +
            " album bundle(s) of the last collection come from the cache");
    }
    SetLoadingFinished();
}

AssetBundleCollection& AlbumAssetBundleLoader::CreateCollection(
    const Platform::Collection& document, const std::string& base,
    const std::unordered_map<std::string, BundleHash>* savedHashes) {
    SceneObject& object = SceneObject::Create("AssetBundleCollection");
    auto& made = object.AddComponent<AssetBundleCollection>();
    made.loader = this;
    for (const CollectionEntry& entry : document.bundles) {
        // Entries may be relative to the collection's own address. CheckUrl gives a value when it
        // objects, so a true result means the entry is skipped while the others go on.
        auto url = HttpClient::ResolveUrl(base, entry.url);
        if (!url || HttpClient::CheckUrl(*url)) {
            LogWarning("[Content] the collection's bundle address '" + entry.url + "' is not usable; passed over");
            continue;
        }
        auto config = std::make_shared<AssetBundleConfig>();
        config->SetUrl(*url);
        config->version = entry.version;
        if (savedHashes) {
            // Without a connection only what is verified and cached can arrive.
            auto it = savedHashes->find(*url);
            // Both are needed: a hash recorded for this resolved address, and that very version
            // still in the cache. A bundle that was listed but never cached is left out.
            if (it == savedHashes->end() || !Cache().Contains(config->Name(), it->second)) continue;
            config->SetHash(it->second, false);
        }
        made.configs.push_back(std::move(config));
    }
    // Set after the loop, so the member does not point to a half-filled collection.
    collection = &made;
    return made;
}

Routine AlbumAssetBundleLoader::LoadCollectionManifests(Ref<AssetBundleCollection> target) {
    if (!target) co_return;
    // A copy of the list, whose shared pointers keep the configs alive even if the collection is
    // destroyed while this routine waits.
    const auto configs = target->Configs();
    for (const auto& config : configs) {
        if (!config || config->Url().empty()) continue;
        auto manifest = Client().Get(WithTime(ManifestUrl(config->Url())), manifestLimits);
        co_await manifest;
        // The collection may have been destroyed during the wait; the remaining manifests are then
        // of no use.
        if (!target) co_return;
        // One missing manifest costs only its own bundle the caching; the loop goes on with the
        // next.
        if (!manifest->Succeeded()) {
            LogWarning("[Content] " + manifest->Error() + " (no manifest: the bundle is not cached)");
            continue;
        }
        const std::string text = manifest->Text();
        if (text.empty()) continue;
        if (auto hash = ParseManifestHash(text))
            config->SetHash(*hash, true);
        else
            LogWarning("[Content] " + ManifestUrl(config->Url()) +
                       ": no valid \"Hash: \" line (the bundle is not cached)");
    }
}

void AlbumAssetBundleLoader::IndexBundleTextures(const std::shared_ptr<AssetBundleConfig>& config,
                                                 const Bundle& bundle) {
    // When two bundles hold the same texture name, the one indexed last answers for it. The index
    // shares ownership of the config.
    for (const auto& texture : bundle.Textures()) textureIndex_[texture.name] = config;
}

std::shared_ptr<AssetBundleConfig> AlbumAssetBundleLoader::IndexedConfig(const std::string& textureName) const {
    auto it = textureIndex_.find(textureName);
    return it == textureIndex_.end() ? nullptr : it->second;
}

bool AlbumAssetBundleLoader::LookupBundleTexture(const std::string& textureName, Texture2D*& texture) {
    texture = nullptr;
    auto config = IndexedConfig(textureName);
    if (!config) return false;
    // The local pointer keeps the bundle alive while the texture is read from it.
    std::shared_ptr<Bundle> bundle = config->AssetBundle(*this);
    if (!bundle) return false;
    texture = bundle->LoadTexture(textureName);
    return true;
}

// ---- the copy of the last good fetch ---------------------------------------------------

std::string AlbumAssetBundleLoader::SavedCollectionPath() const {
    return Paths::CachePath() + "/" + SavedCollectionFileName;
}

void AlbumAssetBundleLoader::SaveCollection(const std::string& base, const std::string& document) {
    std::string ignored;
    std::unordered_map<std::string, BundleHash> previous;
    // Called for its side effects; the results are dropped. It reads the file if that has not
    // happened yet, so hashes from earlier runs survive the write below, and it clears them when
    // they belong to another address. It must run before savedBase_ changes, or that comparison
    // would always match.
    SavedCollection(base, ignored, previous);
    savedBase_ = base;
    savedDocument_ = document;
    savedLoaded_ = true;
    WriteSavedCollection();
}

void AlbumAssetBundleLoader::BundleLoaded(const AssetBundleConfig& config, bool cached) {
    // A hash is worth keeping only if the bundle really is in the cache and the kept copy
    // describes the current address.
    if (!cached || !config.Hash().IsValid() || !savedLoaded_ || savedBase_ != AssetBundleUrl()) return;
    // A new address gets an empty entry here, which differs from a valid hash and so leads to a
    // write. An unchanged hash returns without touching the file.
    std::string& hex = savedHashes_[config.Url()];
    if (hex == config.Hash().ToHex()) return;
    hex = config.Hash().ToHex();
    WriteSavedCollection();
}

std::string AlbumAssetBundleLoader::KeptCollectionText(const KeptCollection& kept) {
    nlohmann::json hashes = nlohmann::json::object();
    for (const auto& [url, hex] : kept.hashes) hashes[url] = hex;
    const nlohmann::json state = {
        {"format", 1}, {"source", kept.source}, {"document", kept.document}, {"hashes", hashes}};
    // Writes compact JSON. With the default handler, dump would throw on bytes that are not UTF-8;
    // this one puts U+FFFD in their place.
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<AlbumAssetBundleLoader::KeptCollection> AlbumAssetBundleLoader::ParseKeptCollection(
    std::string_view text) {
    if (text.size() > MaxSavedCollectionBytes) return std::nullopt;
    // With exceptions switched off, broken text yields a discarded value, which the object test
    // below turns away.
    const auto state = nlohmann::json::parse(text, nullptr, false);
    if (!state.is_object()) return std::nullopt;
    const auto format = state.find("format"), source = state.find("source"), document = state.find("document"),
               hashes = state.find("hashes");
    // Each type is checked before it is read, because get throws on a mismatch. Any format other
    // than 1 is refused as a whole.
    if (format == state.end() || !format->is_number_integer() || *format != 1 || source == state.end() ||
        !source->is_string() || document == state.end() || !document->is_string() || hashes == state.end() ||
        !hashes->is_object())
        return std::nullopt;
    KeptCollection kept;
    kept.source = source->get<std::string>();
    kept.document = document->get<std::string>();
    if (!ParseCollection(kept.document)) return std::nullopt;
    // A bad hash drops only its own entry; that bundle then counts as not cached.
    for (const auto& [url, hex] : hashes->items())
        if (hex.is_string() && BundleHash::FromHex(hex.get<std::string>())) kept.hashes[url] = hex.get<std::string>();
    return kept;
}

void AlbumAssetBundleLoader::WriteSavedCollection() {
    const std::string text = KeptCollectionText({savedBase_, savedDocument_, savedHashes_});
    // A failed write only warns. The state stays in memory, and the next changed hash writes the
    // whole file again.
    if (!File::CreateDirectory(Paths::CachePath()) || !File::WriteAllText(SavedCollectionPath(), text))
        LogWarning("[Content] the collection cannot be kept for runs without a connection");
}

std::optional<Collection> AlbumAssetBundleLoader::SavedCollection(const std::string& base, std::string& text,
                                                                  std::unordered_map<std::string, BundleHash>& hashes) {
    if (!savedLoaded_) {
        // Set before reading, so a missing or unusable file is looked at once and not on every
        // call.
        savedLoaded_ = true;
        const std::string path = SavedCollectionPath();
        auto raw = File::Exists(path) ? File::ReadAllText(path, MaxSavedCollectionBytes) : std::nullopt;
        if (auto kept = raw ? ParseKeptCollection(*raw) : std::nullopt) {
            savedBase_ = kept->source;
            savedDocument_ = kept->document;
            savedHashes_ = kept->hashes;
        } else if (raw) {
            LogWarning("[Content] " + path + " is not a kept collection; ignored");
        }
    }
    if (savedBase_ != base || savedDocument_.empty()) {
        // Another server's copy says nothing about this one.
        if (savedBase_ != base) savedHashes_.clear();
        return std::nullopt;
    }
    auto document = ParseCollection(savedDocument_);
    if (!document) return std::nullopt;
    text = savedDocument_;
    // The hashes are held as hex text and turned back into BundleHash values for the caller.
    for (const auto& [url, hex] : savedHashes_)
        if (auto h = BundleHash::FromHex(hex)) hashes[url] = *h;
    return document;
}

// ---- templates and the link ------------------------------------------------------------

void RegisterAlbumContentDelivery() {
    using Mervanta::Utilities::SingletonUtility;
    auto registerLoader = [](const std::string& name, bool sandbox) {
        const std::string path = SingletonUtility::TemplatePath(name);
        // Makes repeated calls harmless for the templates: DefaultLoader comes through here
        // whenever no loader is held.
        if (Templates::Exists(path)) return;
        // The flag is captured by value because the builder is stored and runs after this
        // function's locals are gone.
        Templates::Register(path, [sandbox](SceneObject& root) {
            auto& loader = root.AddComponent<AlbumAssetBundleLoader>();
            const auto& settings = Application::AppSettings::Current();
            const std::string& url = sandbox ? settings.contentSandboxUrl : settings.contentUrl;
            loader.standaloneAssetBundleUrl = url;
            loader.androidAssetBundleUrl = url;
            loader.iosAssetBundleUrl = url;
        });
    };
    registerLoader(AlbumAssetBundleLoader::TemplateName, false);
    registerLoader(AlbumAssetBundleLoader::SandboxTemplateName, true);
    // The first function creates the loader when needed; the second only reports whether there is
    // one, so asking has no side effect.
    UI::AlbumContentLink::Install([]() -> UI::AlbumContentLink* { return AlbumAssetBundleLoader::DefaultLoader(); },
                                  [] { return AlbumAssetBundleLoader::DefaultLoaderCreated(); });
}

}  // namespace Tivolanti::Drawings
