#pragma once
#include "catalogue/TextureCacheUser.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Image.h"

namespace Mervanta::Utilities {

// An on-screen image that shows a picture fetched by address, and its default
// sprite while the picture is on its way or when it cannot be had.
class CachedImageComponent : public TextureCacheUser {
public:
    Platform::UI::Image* CachedImage() const override { return cachedImage.Get(); }
    Platform::Sprite* DefaultSprite() const override { return defaultSprite.Get(); }

    // Scene values.
    Platform::Ref<Platform::UI::Image> cachedImage;
    Platform::Ref<Platform::Sprite> defaultSprite;
};

}  // namespace Mervanta::Utilities
