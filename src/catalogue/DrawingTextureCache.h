#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/Notification.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

namespace Tivolanti::Drawings {

// Turns a drawing's texture name into a texture: built-in drawings, built-in
// tiles, the child's own pictures, then textures taken from content bundles.
class DrawingTextureCache : public Platform::Component {
public:
    static inline const std::string SharedCacheName = "DrawingTextureCache";
    static inline const std::string AssetBundleLoadedNotificationName = "AssetBundleCollectionAssetBundleLoaded";

    // Content delivery's part: look a name up in the loaded album bundles.
    // It must answer from what is loaded (starting a reload of an unloaded
    // bundle is its own business) and never block. Unset: bundles hold nothing.
    using BundleTextureLookup = std::function<bool(const std::string& textureName, Platform::Texture2D*& texture)>;
    // Content delivery's part: the complete-picture names of the album a
    // loaded-bundle notification carries, to take at once.
    using BundleNotificationNames = std::function<std::vector<std::string>(Mervanta::Utilities::Notification*)>;

    DrawingTextureCache();

    static DrawingTextureCache* SharedCache();
    static bool IsSharedCacheCreated();

    const std::string& TexturePath() const { return texturePath; }
    const std::string& TilesPath() const { return tilesPath; }
    const std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>>& Textures() const { return textures; }
    const std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>>& ManagedAssetBundlesTextures() const {
        return managedAssetBundlesTextures;
    }
    const std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>>& UserDrawingsTextures() const {
        return userDrawingsTextures;
    }

    Platform::Texture2D* GetTexture(const std::string& textureName);
    bool TryLoadingTextureFromResources(const std::string& path, const std::string& textureName,
                                        Platform::Texture2D*& texture);
    bool TryLoadingTextureFromBundlesTextures(const std::string& textureName, Platform::Texture2D*& texture);
    bool TryLoadingTextureFromAssetBundles(const std::string& textureName, Platform::Texture2D*& texture);
    void AddTexture(Platform::Texture2D* texture);
    void ClearManagedAssetBundleTextures();
    // Drops built-in and bundle textures; the child's pictures stay.
    void Clear();
    void LoadUserDrawingsTextures();
    Platform::Routine LoadUserDrawingTexture(std::string path);
    void AssetBundleLoaded(Mervanta::Utilities::Notification* notification);

    // Scene values.
    std::string texturePath = "Textures/Drawings/";
    std::string tilesPath = "Textures/Memory/";
    BundleTextureLookup bundleTextureLookup;
    BundleNotificationNames bundleNotificationNames;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline Platform::Ref<DrawingTextureCache> sharedCache;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> textures;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> managedAssetBundlesTextures;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> userDrawingsTextures;
};

}  // namespace Tivolanti::Drawings
