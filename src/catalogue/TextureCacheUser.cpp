/*
 * Switches a component between its default picture and one fetched by address. SetCachedTextureUrl
 * stores the address and registers with the shared cache, which calls SetCachedTexture back,
 * either at once or when the download ends. Separately, a flag toggles two opposite groups of
 * scene objects.
 */
#include "catalogue/TextureCacheUser.h"

#include "catalogue/TextureCache.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"

namespace Mervanta::Utilities {

void TextureCacheUser::SetCachedTextureUrl(const std::string& url) {
    // Copied before the member is overwritten, since DidLoadTexture compares the two: setting the
    // same address again neither reloads nor returns to the defaults.
    const std::string previous = cachedTextureUrl;
    cachedTextureUrl = url;
    if (DidLoadTexture(previous)) return;
    SetCachedTexture(DefaultTexture(), DefaultSprite());
    // Nothing to show by address any more: the previous picture need not be kept for this user.
    if (!previous.empty() && TextureCache::DefaultCacheCreated()) TextureCache::DefaultCache()->RemoveUser(this);
}

bool TextureCacheUser::DidLoadTexture(const std::string& previousCachedTextureUrl) {
    if (cachedTextureUrl.empty()) return false;
    if (cachedTextureUrl != previousCachedTextureUrl) {
        // Must come before LoadTexture, which may deliver a finished picture immediately; the
        // other way round the defaults would cover it.
        SetCachedTexture(DefaultTexture(), DefaultSprite());
        if (auto* cache = TextureCache::DefaultCache()) cache->LoadTexture(cachedTextureUrl, this);
    }
    return true;
}

void TextureCacheUser::SetUsingPrimaryConfig(bool value) {
    usingPrimaryConfig = value;
    UpdateCurrentConfig();
}

void TextureCacheUser::UpdateCurrentConfig() {
    for (auto& o : primaryConfigSceneObjects)
        if (o) o->SetActive(usingPrimaryConfig);
    for (auto& o : alternateConfigSceneObjects)
        if (o) o->SetActive(!usingPrimaryConfig);
}

void TextureCacheUser::SetCachedTexture(Platform::Texture2D* texture, Platform::Sprite* sprite) {
    if (auto* renderer = CachedTextureRenderer())
        if (auto* material = renderer->material()) material->SetTexture("_MainTex", texture);
    if (auto* image = CachedImage()) image->sprite = sprite;
}

void TextureCacheUser::OnDestroy() {
    // Checked first so that destroying a user never creates the cache.
    if (TextureCache::DefaultCacheCreated()) TextureCache::DefaultCache()->RemoveUser(this);
}

}  // namespace Mervanta::Utilities
