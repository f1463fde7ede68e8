#pragma once
// Textures and scene objects for the region component tests.
#include <cstring>

#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "regions/LineArt.h"

namespace RegionTest {

// A texture holding the picture's rows in the same order (row 0 first).
inline Platform::Texture2D* MakeTexture(const LineArt::Picture& picture) {
    auto* texture = Platform::AssetRegistry::Create<Platform::Texture2D>(picture.width, picture.height);
    std::memcpy(texture->Pixels().data(), picture.rgba.data(), picture.rgba.size());
    texture->Apply();
    return texture;
}

inline Platform::Texture2D* MakeMask(int width = 1, int height = 1) {
    return Platform::AssetRegistry::Create<Platform::Texture2D>(width, height);
}

}  // namespace RegionTest
