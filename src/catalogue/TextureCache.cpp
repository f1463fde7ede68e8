/*
 * Shares downloaded pictures between components through one record per address. LoadTexture moves
 * a user to the record of its address, then shows the finished picture, joins the running download
 * or starts a new one. LoadTextureRoutine polls the request, fills the record and hands the
 * picture to the users registered by then. Records are dropped through Release, which undoes all
 * of this in a fixed order.
 */
#include "catalogue/TextureCache.h"

#include <algorithm>

#include "catalogue/TextureCacheUser.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities {

namespace {
constexpr const char* LogTag = "[MVTUtilities] [TextureCache] ";
}

TextureCache* TextureCache::DefaultCache() {
    // Once the cache object is destroyed the Ref reads as empty, and the singleton is looked up
    // again.
    if (defaultCache) return defaultCache.Get();
    auto* found = SingletonUtility::LoadOrCreateSingleton<TextureCache>(DefaultCacheName);
    defaultCache = found;
    return found;
}

// Asks without creating, so code that is only cleaning up does not bring a cache into being.
bool TextureCache::DefaultCacheCreated() { return static_cast<bool>(defaultCache); }

TextureCacheHelper& TextureCache::GetHelper(const std::string& url) {
    for (auto& h : cachedTextureHelpers)
        if (h->Url == url) return *h;
    // Records are held by pointer, so a reference to one survives growth of the vector and ends
    // only with Release.
    auto& h = cachedTextureHelpers.emplace_back(std::make_shared<TextureCacheHelper>());
    h->Url = url;
    return *h;
}

const TextureCacheHelper* TextureCache::FindHelper(const std::string& url) const {
    for (auto& h : cachedTextureHelpers)
        if (h->Url == url) return h.get();
    return nullptr;
}

// Repeating the address for its only user drops the record and downloads again; TextureCacheUser
// avoids this by comparing addresses first.
void TextureCache::LoadTexture(const std::string& url, TextureCacheUser* user) {
    if (url.empty() || !user) return;
    // The user leaves its other records first, so GetHelper's record must be looked up after that.
    RemoveUser(user);
    TextureCacheHelper& helper = GetHelper(url);
    AddUser(helper, user);
    if (helper.Texture) {
        user->SetCachedTexture(helper.Texture.Get(), helper.Sprite.Get());
        return;
    }
    // The running routine will serve the user just added.
    if (helper.TextureDownload) return;
    ++downloadsStarted;
    auto request = Platform::HttpClient::Shared().GetPicture(url, limits);
    // Set before the routine starts, because a routine that ends at once resets it, and the
    // comparison below relies on that.
    helper.TextureDownload = request;
    // A request refused at once ends the routine inside StartRoutine: keep the handle only while it runs.
    const Platform::RoutineHandle routine = StartRoutine(LoadTextureRoutine(url, request));
    if (helper.TextureDownload == request) helper.TextureDownloadRoutine = routine;
}

void TextureCache::AddUser(TextureCacheHelper& helper, TextureCacheUser* user) {
    for (auto& u : helper.Users)
        if (u.Get() == user) return;
    helper.Users.emplace_back(user);
}

void TextureCache::RemoveUser(TextureCacheUser* user) {
    // Counts down because Release erases from the vector: dropping record 2 of 0 to 2 leaves 0 and
    // 1 where they were.
    for (size_t i = cachedTextureHelpers.size(); i-- > 0;) {
        auto& users = cachedTextureHelpers[i]->Users;
        // Users destroyed meanwhile read as empty and go too.
        std::erase_if(users, [user](const Platform::Ref<TextureCacheUser>& u) { return !u || u.Get() == user; });
        if (users.empty()) Release(i);
    }
}

void TextureCache::Release(size_t index) {
    // Taken out of the list before users are called, while the local pointer keeps the record
    // alive to the end of the function.
    std::shared_ptr<TextureCacheHelper> helper = std::move(cachedTextureHelpers[index]);
    cachedTextureHelpers.erase(cachedTextureHelpers.begin() + std::ptrdiff_t(index));
    // Stopped first: a routine that woke after the erase would have GetHelper make a fresh record
    // for the address.
    if (helper->TextureDownloadRoutine) StopRoutine(helper->TextureDownloadRoutine);
    if (helper->TextureDownload) helper->TextureDownload->Cancel();
    // Users return to their defaults before the sprite and texture they may be showing are
    // deleted.
    for (auto& u : helper->Users)
        if (u) u->SetCachedTexture(u->DefaultTexture(), u->DefaultSprite());
    if (auto* sprite = helper->Sprite.Get()) Platform::AssetRegistry::Delete(sprite);
    if (auto* texture = helper->Texture.Get()) Platform::AssetRegistry::Delete(texture);
}

void TextureCache::UnloadCachedTextures() {
    while (!cachedTextureHelpers.empty()) Release(cachedTextureHelpers.size() - 1);
}

void TextureCache::OnDestroy() { UnloadCachedTextures(); }

// Both parameters are taken by value so that they live in the coroutine's frame across the waits.
Platform::Routine TextureCache::LoadTextureRoutine(std::string url, std::shared_ptr<Platform::HttpRequest> request) {
    while (!request->IsDone()) co_await Platform::RealSeconds{pollInterval};
    // The record is still there: releasing it stops this routine.
    TextureCacheHelper& helper = GetHelper(url);
    // Cleared before the result is examined, so that a failed record no longer counts as
    // downloading and can be tried again.
    helper.TextureDownload.reset();
    helper.TextureDownloadRoutine = {};
    if (!request->Succeeded() || !request->Picture()) {
        // The users keep their defaults; a later LoadTexture of the address tries again.
        Platform::LogWarning(std::string(LogTag) + "Could not load a picture: " + request->Error());
        co_return;
    }
    const Platform::Image& picture = *request->Picture();
    auto* texture =
        Platform::AssetRegistry::Create<Platform::Texture2D>(picture.width, picture.height, "CachedTexture");
    texture->FromImage(picture);
    texture->Apply();
    // Stored in the record as well, so users who come later get it from LoadTexture without a
    // download.
    helper.Texture = texture;
    helper.Sprite = Platform::Sprite::Create(texture, Platform::Rect(0, 0, float(picture.width), float(picture.height)),
                                             {0.5f, 0.5f});
    for (auto& u : helper.Users)
        if (u) u->SetCachedTexture(helper.Texture.Get(), helper.Sprite.Get());
}

}  // namespace Mervanta::Utilities
