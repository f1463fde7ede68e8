#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace Platform {
class MeshRenderer;
class Sprite;
class Texture2D;
class SceneObject;
namespace UI {
class Image;
}
}  // namespace Platform

namespace Mervanta::Utilities {

// The base of components that show a picture fetched by address through the
// shared TextureCache. While the picture is on its way, or when it cannot be
// had, the defaults (the placeholder) are shown.
class TextureCacheUser : public Platform::Component {
public:
    // What shows the picture and what stands in for it; none in the base.
    virtual Platform::MeshRenderer* CachedTextureRenderer() const { return nullptr; }
    virtual Platform::Texture2D* DefaultTexture() const { return nullptr; }
    virtual Platform::UI::Image* CachedImage() const { return nullptr; }
    virtual Platform::Sprite* DefaultSprite() const { return nullptr; }
    // Activates the primary objects and deactivates the alternate ones, or the reverse.
    virtual void UpdateCurrentConfig();
    // The texture on the renderer's material (main texture), the sprite on the image.
    virtual void SetCachedTexture(Platform::Texture2D* texture, Platform::Sprite* sprite);

    const std::string& CachedTextureUrl() const { return cachedTextureUrl; }
    // An empty address shows the defaults and lets go of the previous picture.
    void SetCachedTextureUrl(const std::string& url);
    bool UsingPrimaryConfig() const { return usingPrimaryConfig; }
    void SetUsingPrimaryConfig(bool value);
    // Starts loading the current address when it is not empty and differs from
    // the previous one; answers whether the address is not empty.
    bool DidLoadTexture(const std::string& previousCachedTextureUrl);

    const std::vector<Platform::Ref<Platform::SceneObject>>& PrimaryConfigSceneObjects() const {
        return primaryConfigSceneObjects;
    }
    const std::vector<Platform::Ref<Platform::SceneObject>>& AlternateConfigSceneObjects() const {
        return alternateConfigSceneObjects;
    }

    // Scene values.
    std::vector<Platform::Ref<Platform::SceneObject>> primaryConfigSceneObjects;
    std::vector<Platform::Ref<Platform::SceneObject>> alternateConfigSceneObjects;

protected:
    // A user that goes away is taken off the cache, which lets go of a picture nobody shows.
    void OnDestroy() override;

private:
    std::string cachedTextureUrl;
    bool usingPrimaryConfig = false;
};

}  // namespace Mervanta::Utilities
