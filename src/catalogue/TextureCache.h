#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/net/Http.h"
#include "platform/scene/Component.h"

namespace Mervanta::Utilities {

class TextureCacheUser;

// One picture by address: its download, its texture and sprite once there,
// and the users showing it.
struct TextureCacheHelper {
    std::string Url;
    Platform::Ref<Platform::Texture2D> Texture;
    Platform::Ref<Platform::Sprite> Sprite;
    std::shared_ptr<Platform::HttpRequest> TextureDownload;
    Platform::RoutineHandle TextureDownloadRoutine;
    std::vector<Platform::Ref<TextureCacheUser>> Users;
};

// Pictures fetched by address (https; plain http to loopback only), one
// download per address however many users show it. A user shows one address
// at a time; a picture nobody shows any more is let go (texture, sprite and a
// download still under way). A failed download (an HTTP error, a stalled or
// cut connection, a body that is not a picture or is over the picture limits)
// writes one log line and leaves its users on their defaults.
class TextureCache : public Platform::Component {
public:
    static inline const std::string DefaultCacheName = "DefaultTextureCache";

    static TextureCache* DefaultCache();
    static bool DefaultCacheCreated();

    // Registers the user with the address's record (taking it off any other)
    // and starts the download when the record has neither picture nor download.
    void LoadTexture(const std::string& url, TextureCacheUser* user);
    // Takes the user off every record; records left without users are let go.
    void RemoveUser(TextureCacheUser* user);
    // Drops every record; their users go back to their defaults.
    void UnloadCachedTextures();

    // The record of an address, made when there is none.
    TextureCacheHelper& GetHelper(const std::string& url);
    // The record of an address, or none.
    const TextureCacheHelper* FindHelper(const std::string& url) const;
    size_t Count() const { return cachedTextureHelpers.size(); }
    // Downloads started so far (for tests and measurements).
    uint64_t DownloadsStarted() const { return downloadsStarted; }

    // Scene values: how often a running download is looked at, and the limits
    // every download runs under (the picture's pixels and bytes included).
    float pollInterval = 0.1f;
    Platform::HttpLimits limits;

protected:
    void OnDestroy() override;

private:
    void AddUser(TextureCacheHelper& helper, TextureCacheUser* user);
    void Release(size_t index);
    Platform::Routine LoadTextureRoutine(std::string url, std::shared_ptr<Platform::HttpRequest> request);

    static inline Platform::Ref<TextureCache> defaultCache;
    std::vector<std::shared_ptr<TextureCacheHelper>> cachedTextureHelpers;
    uint64_t downloadsStarted = 0;
};

}  // namespace Mervanta::Utilities
