#pragma once
#include "platform/core/Math.h"
#include "platform/graphics/Raster.h"

namespace Platform {

class Material;
class RenderTexture;
class Texture;
class Texture2D;

// Full-target operations on render targets. A null destination is the
// screen target (Renderer::ScreenTarget). Like a GPU blit, every Blit makes
// its destination the active render target.
// Pixels of a 2D texture or a created render target for the rasteriser
// (not Valid() otherwise), with the texture's wrap mode; and the sampling
// its filter mode asks for.
RasterImage ImageOf(const Texture* texture);
SampleMode SampleModeOf(const Texture* texture);

class Graphics {
public:
    // Copies source into dest, scaled to fill it, sampled by the source's filter mode.
    static void Blit(Texture* source, RenderTexture* dest);
    // Runs pass `pass` of the material's shader over dest (-1: every pass in
    // order). The source stands for "_MainTex". A shader without passes draws
    // its fragment function over the target, blended by its blend mode.
    static void Blit(Texture* source, RenderTexture* dest, Material* material, int pass = -1);
    // The same, limited to `rect` of dest; pixels outside it are not touched.
    static void Blit(Texture* source, RenderTexture* dest, Material* material, int pass, const RectInt& rect);

    // Exact copy of all pixels between textures of the same size (2D textures
    // and render targets in any mix). False, with a log line, otherwise.
    static bool CopyTexture(Texture* source, Texture* dest);

    // Writable pixels of a target (created on the way) or of a 2D texture
    // (call Apply on it afterwards).
    static RasterTarget TargetOf(RenderTexture& target);
    static RasterTarget TargetOf(Texture2D& texture);
};

}  // namespace Platform
