#pragma once
#include "platform/core/Math.h"

namespace Platform {
class Material;
}

// The paint surface's shaders, as kernels of the engine's shader registry.
//
//   stamps      add the brush (texture stamp: "colorTexMask" placed by
//               "textureData" and "rotationMatrix"; batch stamps: up to 4, 8
//               or 16 soft discs read from "tempStorageBuffer") tinted with
//               the brush colour, times "globalStrength", only where
//               "stickyMask" (with its offset and scale) is set. Sand is
//               deposited "over" the painting, so repeated pouring converges
//               on the pen's own colour, and every grain of coverage is
//               jittered by a per-stamp noise.
//   fades       move every channel towards "dissipationColor" by
//               "dissipation" (times "dissipationTex" red for the texture fade).
//   initialise  "initialValue" or "initialTexture" everywhere.
//   blit        an exact copy.
//
// Every pass writes each pixel of the rectangle it is given and reads the
// painting only at that pixel, so a stamp limited to StampBounds gives the
// same pixels as the full-target pass and may run in place.
class TexturePaintShaders {
public:
    static constexpr const char* ImpulseLocationShader = "TexturePaint/TexturePaintImpulseLocationShader";
    static constexpr const char* ImpulseLocation4Shader = "TexturePaint/TexturePaintImpulseLocation4Shader";
    static constexpr const char* ImpulseLocation8Shader = "TexturePaint/TexturePaintImpulseLocation8Shader";
    static constexpr const char* ImpulseLocationTexShader = "TexturePaint/TexturePaintImpulseLocationTexShader";
    static constexpr const char* InitializeToValueShader = "TexturePaint/TexturePaintInitializeToValueShader";
    static constexpr const char* InitializeToTextureShader = "TexturePaint/TexturePaintInitializeToTextureShader";
    static constexpr const char* ColorDissipationShader = "TexturePaint/TexturePaintColorDissipationShader";
    static constexpr const char* ColorDissipationTexShader = "TexturePaint/TexturePaintColorDissipationTexShader";
    static constexpr const char* BlitShader = "TexturePaint/BlitShader";
    // How the painting is shown: sand grains, grainy edges and glitter.
    static constexpr const char* SandSurfaceShader = "TexturePaint/SandSurfaceShader";
    // The moving glitter drawn over the sand display (see SandGlitterOverlay).
    static constexpr const char* SandGlitterShader = "TexturePaint/SandGlitterShader";

    // Registers every shader above; idempotent.
    static void Register();

    // The pixels of a width x height target that one pass of this material
    // can change (stamps), the whole target for the other shaders; empty
    // when the pass leaves every pixel as it is.
    static Platform::RectInt StampBounds(const Platform::Material& material, int width, int height);

    // Target coordinate of a stamp coordinate (see TexturePaintScript).
    static Platform::Vector2 StampToTarget(Platform::Vector2 stamp) { return (stamp - 0.25f) * 2.0f; }
};
