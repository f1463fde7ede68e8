#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

// Sets the offset and scale of one texture property of its renderer's
// material, and hands them to the surface on the same object as the sticky
// mask's offset and scale.
class TextureOffsetScaleConfig : public Platform::Component {
public:
    std::string texturePropertyName;
    Platform::Vector2 textureOffset{0, 0};
    Platform::Vector2 textureScale{1, 1};

    void Apply();

protected:
    void Awake() override { Apply(); }
};
