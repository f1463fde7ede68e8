#pragma once
#include <cmath>
#include <cstddef>

#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"

namespace Tivolanti::Scenes {

// A white shape with antialiased edges from a signed distance (pixels, negative inside),
// for the rounded cards, circles and rings the screens tint.
template <class Distance>
Platform::Texture2D* ShapeTexture(const char* name, int size, Distance distance) {
    auto* t = Platform::AssetRegistry::Create<Platform::Texture2D>(size, size, name);
    auto pixels = t->Pixels();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a = Platform::Mathf::Clamp01(0.5f - distance(Platform::Vector2(x + 0.5f, y + 0.5f)));
            pixels[size_t(y) * size + x] = Platform::Color32(255, 255, 255, uint8_t(std::lround(a * 255)));
        }
    t->wrapMode = Platform::TextureWrapMode::Clamp;
    t->Apply();
    return t;
}

}  // namespace Tivolanti::Scenes
