#pragma once
#include <vector>

#include "platform/scene/Component.h"

class ImageRegionFiller;
class TexturePaintScript;

// Wires a region filler's mask as the sticky mask of the listed surfaces'
// brush-texture stamps, 0.2 s after it starts (once the surfaces have
// made their materials).
class TexturePaintStickyMaskController : public Platform::Component {
public:
    static constexpr float SetupDelay = 0.2f;

    TexturePaintStickyMaskController();

    std::vector<Platform::Ref<TexturePaintScript>> texturePaintScripts;
    Platform::Ref<ImageRegionFiller> filler;

    void SetupTexturePaint();

protected:
    void Start() override;
};
