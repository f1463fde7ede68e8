#pragma once
#include <string>

#include "platform/scene/Component.h"

class TexturePaintScript;

// Shows a surface's painting on another renderer (the project previews).
class TexturePaintProxy : public Platform::Component {
public:
    Platform::Ref<TexturePaintScript> texturePaint;
    std::string shaderTextureProperty;

    // Binds the surface's painting to that property of this object's renderer material.
    void ApplyTexture();
};
