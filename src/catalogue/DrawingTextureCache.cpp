/*
 * Finds a texture by name in several stores and fills those stores from resources, picture files
 * and content bundles. A texture found in the resources or through the bundle lookup is
 * remembered, so a later request answers from a map. Arriving bundles are announced through the
 * notification centre; their pictures are queued, and one routine decodes the queue in slices
 * within a time budget per frame before the results join the bundle map. Textures in the bundle
 * and user maps are pinned when stored and unpinned when their map is cleared.
 */
#include "catalogue/DrawingTextureCache.h"

#include "catalogue/AssetBundleLoadNotification.h"
#include "catalogue/Drawing.h"
#include "catalogue/ProjectLink.h"
#include "foundation/GraphicsUtilities.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace Tivolanti::Drawings {
namespace {
// The same name registers the method and subscribes it, so the two must stay equal for the
// notification to arrive.
constexpr const char* AssetBundleLoadedHandler = "AssetBundleLoaded";

// Resource paths come from names read out of files: one path part only.
bool IsPlainName(const std::string& name) {
    // "cat" passes; "a/b", "..", an empty name and one with an embedded zero do not, so path +
    // name stays inside the given folder.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "." && name != "..";
}
}  // namespace

DrawingTextureCache::DrawingTextureCache() {
    RegisterMessage(AssetBundleLoadedHandler, &DrawingTextureCache::AssetBundleLoaded);
}

DrawingTextureCache* DrawingTextureCache::SharedCache() {
    if (sharedCache) return sharedCache.Get();
    auto* found = Mervanta::Utilities::SingletonUtility::LoadOrCreateSingleton<DrawingTextureCache>(SharedCacheName);
    sharedCache = found;
    return found;
}

bool DrawingTextureCache::IsSharedCacheCreated() { return static_cast<bool>(sharedCache); }

void DrawingTextureCache::Awake() {
    if (auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter())
        center->AddSubscriber(this, AssetBundleLoadedNotificationName, AssetBundleLoadedHandler);
}

void DrawingTextureCache::OnDestroy() {
    // Asks whether the centre exists first, so that teardown does not create one just to
    // unsubscribe.
    if (Mervanta::Utilities::NotificationCenter::DefaultCenterCreated())
        Mervanta::Utilities::NotificationCenter::DefaultCenter()->RemoveSubscriber(
            this, AssetBundleLoadedNotificationName, AssetBundleLoadedHandler);
}

// The order decides which picture wins when a name occurs twice: built-in drawings come before
// tiles, then the child's pictures, then bundles. The bundle lookup is asked last, after the
// textures already taken from bundles.
Platform::Texture2D* DrawingTextureCache::GetTexture(const std::string& textureName) {
    if (auto it = textures.find(textureName); it != textures.end()) return it->second.Get();
    Platform::Texture2D* texture = nullptr;
    if (TryLoadingTextureFromResources(texturePath, textureName, texture)) return texture;
    if (TryLoadingTextureFromResources(tilesPath, textureName, texture)) return texture;
    if (auto it = userDrawingsTextures.find(textureName); it != userDrawingsTextures.end()) return it->second.Get();
    if (TryLoadingTextureFromBundlesTextures(textureName, texture)) return texture;
    if (TryLoadingTextureFromAssetBundles(textureName, texture)) return texture;
    return nullptr;
}

bool DrawingTextureCache::TryLoadingTextureFromResources(const std::string& path, const std::string& textureName,
                                                         Platform::Texture2D*& texture) {
    texture = nullptr;
    if (!IsPlainName(textureName)) return false;
    const std::string resource = path + textureName;
    if (!Platform::Resources::Exists(resource)) return false;
    texture = Platform::Resources::Load<Platform::Texture2D>(resource);
    if (!texture) return false;
    // Stored under the bare name without its folder, so the next GetTexture for it ends at the
    // first map.
    textures[textureName] = texture;
    return true;
}

bool DrawingTextureCache::TryLoadingTextureFromBundlesTextures(const std::string& textureName,
                                                               Platform::Texture2D*& texture) {
    auto it = managedAssetBundlesTextures.find(textureName);
    texture = it == managedAssetBundlesTextures.end() ? nullptr : it->second.Get();
    // The result says whether the name is held.
    return it != managedAssetBundlesTextures.end();
}

bool DrawingTextureCache::TryLoadingTextureFromAssetBundles(const std::string& textureName,
                                                            Platform::Texture2D*& texture) {
    texture = nullptr;
    // The lookup may know a name yet have no texture for it: the answer is then true with a null
    // texture, nothing is stored, and a later request asks again.
    if (!bundleTextureLookup || !bundleTextureLookup(textureName, texture)) return false;
    if (texture) AddTexture(texture);
    return true;
}

void DrawingTextureCache::AddTexture(Platform::Texture2D* texture) {
    if (!texture) return;
    // The key is the texture's own name, not the name that was asked for, so the two have to match
    // for a later lookup to hit.
    managedAssetBundlesTextures[texture->Name()] = texture;
    Platform::AssetRegistry::SetPinned(texture, true);
}

void DrawingTextureCache::ClearManagedAssetBundleTextures() {
    // The pins come off before the map is emptied, while the textures can still be reached, and
    // before the unload, which can then release them.
    for (auto& [name, texture] : managedAssetBundlesTextures)
        if (texture) Platform::AssetRegistry::SetPinned(texture.Get(), false);
    managedAssetBundlesTextures.clear();
    Platform::SceneManager::UnloadUnusedAssets();
}

void DrawingTextureCache::Clear() {
    textures.clear();
    ClearManagedAssetBundleTextures();
}

void DrawingTextureCache::LoadUserDrawingsTextures() {
    // The map is rebuilt from the files on disk, so the old pictures are unpinned and dropped
    // first; without a usable folder it stays empty.
    for (auto& [name, texture] : userDrawingsTextures)
        if (texture) Platform::AssetRegistry::SetPinned(texture.Get(), false);
    userDrawingsTextures.clear();
    const std::string folder = ProjectLink::UserDrawingsPath();
    if (folder.empty() || !Platform::File::DirectoryExists(folder)) return;
    for (const std::string& path : Platform::File::List(folder, ProjectLink::UserDrawingWildcard()))
        StartRoutine(LoadUserDrawingTexture(path));
}

Platform::Routine DrawingTextureCache::LoadUserDrawingTexture(std::string path) {
    std::string key = path;
    // Cuts the four characters of an extension such as ".png", then the folders:
    // "/data/UserDrawings/drawing_7.png" becomes "drawing_7", the name GetTexture is asked for.
    if (auto dot = key.rfind('.'); dot != std::string::npos) key.erase(dot, 4);
    if (auto slash = key.rfind('/'); slash != std::string::npos) key.erase(0, slash + 1);
    if (Platform::File::Exists(path)) {
        Platform::Texture2D* picture = Mervanta::Utilities::GraphicsUtilities::LoadImage(path);
        if (picture) {
            picture->SetName(key);
            Platform::AssetRegistry::SetPinned(picture, true);
        }
        // A file that does not load still gets its key, with a null texture, and GetTexture then
        // stops there instead of going on to the bundles.
        userDrawingsTextures[key] = picture;
    }
    co_await Platform::NextFrame{};
}

void DrawingTextureCache::AssetBundleLoaded(Mervanta::Utilities::Notification* notification) {
    auto* loaded = dynamic_cast<AssetBundleLoadNotification*>(notification);
    if (!loaded || !loaded->Album() || !loaded->AssetBundle()) return;
    for (::Drawing* drawing : loaded->Album()->Drawings())
        if (drawing) TakeBundleTexture(loaded->AssetBundle(), drawing->CompleteDrawingName());
}

void DrawingTextureCache::TakeBundleTexture(std::shared_ptr<Platform::Bundle> bundle, const std::string& textureName) {
    // Together with the loop below this keeps a name from being decoded twice, whether it is
    // already held or still waiting.
    if (!bundle || !bundle->HasTexture(textureName) || managedAssetBundlesTextures.contains(textureName)) return;
    for (const PendingDecode& job : pendingDecodes)
        if (job.name == textureName) return;
    // The job shares ownership of the bundle, which therefore lives until its picture is done.
    pendingDecodes.push_back({std::move(bundle), textureName, nullptr, nullptr});
    if (!decodeRunning) {
        // Set before the routine starts: if it ran to its end at once, setting the flag afterwards
        // would leave it raised with no routine running, and later jobs would never be decoded.
        decodeRunning = true;
        StartRoutine(DecodeBundleTextures());
    }
}

// Moves a job through its stages: read the bytes and start a decoder, decode rows, make the
// texture. What is finished is kept in the job, so after a false the next call resumes there.
// Failures also return true, which drops the job rather than retrying it each frame.
bool DrawingTextureCache::StepPendingDecode(PendingDecode& job, std::chrono::steady_clock::time_point deadline) {
    // Asked for (and decoded whole) in the meantime: nothing left to do.
    if (managedAssetBundlesTextures.contains(job.name)) return true;
    if (!job.decoder) {
        auto bytes = job.bundle->ReadTextureBytes(job.name);
        if (!bytes) return true;  // logged by the bundle
        std::string why;
        job.decoder = Platform::ImageDecoder::Start(std::move(*bytes), &why, job.bundle->Limits().maxPicturePixels);
        if (!job.decoder) {
            Platform::LogError("Bundle '" + job.bundle->Name() + "': texture '" + job.name +
                               "' does not decode: " + why);
            return true;
        }
    }
    if (!job.decoded) {
        // Out of time: the decoder keeps its progress and the job stays at the front of the queue.
        if (!job.decoder->Step(deadline)) return false;
        auto image = job.decoder->Take();
        if (!image) {
            Platform::LogError("Bundle '" + job.bundle->Name() + "': texture '" + job.name +
                               "' does not decode: " + job.decoder->Error());
            return true;
        }
        job.decoded = std::make_shared<Platform::Image>(std::move(*image));
        // Making the texture copies every pixel: past the budget it waits for the next frame.
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    // The 1 x 1 size is only a start, as the decoded image supplies the pixels. The job's name
    // becomes the texture's name and so its key in AddTexture, which the duplicate checks rely on.
    auto* texture = Platform::AssetRegistry::Create<Platform::Texture2D>(1, 1, job.name);
    texture->FromImage(std::move(*job.decoded));
    texture->Apply();
    AddTexture(texture);
    return true;
}

Platform::Routine DrawingTextureCache::DecodeBundleTextures() {
    using Clock = std::chrono::steady_clock;
    while (!pendingDecodes.empty()) {
        const auto start = Clock::now();
        // With the default budget of 0.004 the deadline lies 4 ms after the start of this frame's
        // work.
        const auto deadline =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(decodeBudgetSeconds));
        // At least one step a frame, so that a tiny budget still gets there.
        do {
            // The job is passed by reference and removed only after the step has returned, since
            // popping it destroys it along with its hold on the bundle.
            if (StepPendingDecode(pendingDecodes.front(), deadline)) pendingDecodes.pop_front();
        } while (!pendingDecodes.empty() && Clock::now() < deadline);
        // Measured after the work, so it includes any overrun of a step that went past the
        // deadline.
        worstDecodeFrameSeconds =
            std::max(worstDecodeFrameSeconds, std::chrono::duration<double>(Clock::now() - start).count());
        if (!pendingDecodes.empty()) co_await Platform::NextFrame{};
    }
    // Nothing waits between finding the queue empty and this line, so the next queued picture
    // starts a new routine.
    decodeRunning = false;
}

}  // namespace Tivolanti::Drawings
