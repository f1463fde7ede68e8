#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/Notification.h"
#include "platform/bundles/Bundle.h"
#include "platform/graphics/ImageCodec.h"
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
    // Takes the complete pictures of the album an arriving bundle carries,
    // decoded a few rows at a time within decodeBudgetSeconds per frame, so an
    // arriving album never holds a frame up.
    void AssetBundleLoaded(Mervanta::Utilities::Notification* notification);
    // Queues one picture of a bundle for the spread decoding (nothing when it
    // is held already or the bundle lacks it).
    void TakeBundleTexture(std::shared_ptr<Platform::Bundle> bundle, const std::string& textureName);
    bool DecodingBundleTextures() const { return !pendingDecodes.empty(); }
    // The most time one frame spent decoding arriving pictures (figures).
    double WorstDecodeFrameSeconds() const { return worstDecodeFrameSeconds; }

    // Scene values.
    std::string texturePath = "Textures/Drawings/";
    std::string tilesPath = "Textures/Memory/";
    BundleTextureLookup bundleTextureLookup;
    // Time an arriving album's pictures may take of one frame.
    double decodeBudgetSeconds = 0.004;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct PendingDecode {
        std::shared_ptr<Platform::Bundle> bundle;
        std::string name;
        std::shared_ptr<Platform::ImageDecoder> decoder;
        std::shared_ptr<Platform::Image> decoded;  // done, its texture made at the next frame's start
    };
    Platform::Routine DecodeBundleTextures();
    // One step of the front job within the deadline; true when that job is over.
    bool StepPendingDecode(PendingDecode& job, std::chrono::steady_clock::time_point deadline);

    static inline Platform::Ref<DrawingTextureCache> sharedCache;
    std::deque<PendingDecode> pendingDecodes;
    bool decodeRunning = false;
    double worstDecodeFrameSeconds = 0;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> textures;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> managedAssetBundlesTextures;
    std::unordered_map<std::string, Platform::Ref<Platform::Texture2D>> userDrawingsTextures;
};

}  // namespace Tivolanti::Drawings
