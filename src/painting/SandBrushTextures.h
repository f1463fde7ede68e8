#pragma once
#include <cstdint>
#include <vector>

namespace Platform {
class Texture2D;
}

// Procedural sand textures, the same for the same seed:
//   brushes  white with a grainy alpha: a dense core, a wobbly soft edge and
//            loose grains scattered around it; the border pixels are empty,
//            so a stamp never smears its edge texels;
//   grain    a repeating grain map for the display (red: fine grains, green:
//            a coarser clustering).
class SandBrushTextures {
public:
    static Platform::Texture2D* CreateBrush(int size, uint32_t seed);
    static std::vector<Platform::Texture2D*> CreateBrushSet(int count, int size, uint32_t seed);
    static Platform::Texture2D* CreateGrainTexture(int size, uint32_t seed);
};
