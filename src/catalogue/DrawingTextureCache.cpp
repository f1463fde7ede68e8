#include "catalogue/DrawingTextureCache.h"

#include "catalogue/ProjectLink.h"
#include "foundation/GraphicsUtilities.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Assets.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace Tivolanti::Drawings {
namespace {
constexpr const char* AssetBundleLoadedHandler = "AssetBundleLoaded";

// Resource paths come from names read out of files: one path part only.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos && name != "." && name != "..";
}
}  // namespace

DrawingTextureCache::DrawingTextureCache() {
    RegisterMessage(AssetBundleLoadedHandler, &DrawingTextureCache::AssetBundleLoaded);
}

DrawingTextureCache* DrawingTextureCache::SharedCache() {
    if (sharedCache) return sharedCache.Get();
    auto* found = Mervanta::Utilities::SingletonUtility::LoadSingleton<DrawingTextureCache>(SharedCacheName);
    if (!found) {
        Platform::SceneObject& object = Platform::SceneObject::Create(SharedCacheName);
        Platform::DontDestroyOnLoad(object);
        found = &object.AddComponent<DrawingTextureCache>();
    }
    sharedCache = found;
    return found;
}

bool DrawingTextureCache::IsSharedCacheCreated() { return static_cast<bool>(sharedCache); }

void DrawingTextureCache::Awake() {
    if (auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter())
        center->AddSubscriber(this, AssetBundleLoadedNotificationName, AssetBundleLoadedHandler);
}

void DrawingTextureCache::OnDestroy() {
    if (Mervanta::Utilities::NotificationCenter::DefaultCenterCreated())
        Mervanta::Utilities::NotificationCenter::DefaultCenter()->RemoveSubscriber(
            this, AssetBundleLoadedNotificationName, AssetBundleLoadedHandler);
}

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
    textures[textureName] = texture;
    return true;
}

bool DrawingTextureCache::TryLoadingTextureFromBundlesTextures(const std::string& textureName,
                                                               Platform::Texture2D*& texture) {
    auto it = managedAssetBundlesTextures.find(textureName);
    texture = it == managedAssetBundlesTextures.end() ? nullptr : it->second.Get();
    return it != managedAssetBundlesTextures.end();
}

bool DrawingTextureCache::TryLoadingTextureFromAssetBundles(const std::string& textureName,
                                                            Platform::Texture2D*& texture) {
    texture = nullptr;
    if (!bundleTextureLookup || !bundleTextureLookup(textureName, texture)) return false;
    if (texture) AddTexture(texture);
    return true;
}

void DrawingTextureCache::AddTexture(Platform::Texture2D* texture) {
    if (!texture) return;
    managedAssetBundlesTextures[texture->Name()] = texture;
    Platform::AssetRegistry::SetPinned(texture, true);
}

void DrawingTextureCache::ClearManagedAssetBundleTextures() {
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
    if (auto dot = key.rfind('.'); dot != std::string::npos) key.erase(dot, 4);
    if (auto slash = key.rfind('/'); slash != std::string::npos) key.erase(0, slash + 1);
    if (Platform::File::Exists(path)) {
        Platform::Texture2D* picture = Mervanta::Utilities::GraphicsUtilities::LoadImage(path);
        if (picture) {
            picture->SetName(key);
            Platform::AssetRegistry::SetPinned(picture, true);
        }
        userDrawingsTextures[key] = picture;
    }
    co_await Platform::NextFrame{};
}

void DrawingTextureCache::AssetBundleLoaded(Mervanta::Utilities::Notification* notification) {
    if (!notification || !bundleNotificationNames) return;
    Platform::Texture2D* texture = nullptr;
    for (const std::string& name : bundleNotificationNames(notification)) TryLoadingTextureFromAssetBundles(name, texture);
}

}  // namespace Tivolanti::Drawings
