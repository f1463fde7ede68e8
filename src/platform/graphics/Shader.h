#pragma once
// Shaders are C++ kernels registered by name. A shader may have
//   - full-target passes, run by Graphics::Blit: each pass writes the
//     destination pixels of a rectangle (the whole target, or the part a
//     caller asks for) from the material's properties and the source texture;
//   - a fragment function, run by the mesh renderer (and by Blit for shaders
//     without passes): colours for a span of pixels from their UVs, vertex
//     colours and the material, blended with the shader's blend mode.
// Properties are looked up by name once per draw or pass, never per pixel.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Raster.h"

namespace Platform {

class Material;
class Texture;

// Render queues: lower draws first; Transparent and above are
// sorted back to front.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

enum class ShaderPropertyType { Texture, Color, Float, Vector, Matrix };

// A property the shader reads, with the value it has on a fresh material.
// Colours, floats (x) and vectors share `defaultValue`; textures default to
// none, which the built-in kernels read as white.
struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 defaultValue{0, 0, 0, 0};
};

// Samples one texture property of a material: the property's texture with
// its offset and scale, filtered and wrapped as the texture says. Without a
// texture (or with a render target that is not created) it reads `fallback`.
struct TextureSampler {
    RasterImage image;
    SampleMode mode = SampleMode::Bilinear;
    Vector2 offset{0, 0}, scale{1, 1};
    Color32 fallback{255, 255, 255, 255};

    static TextureSampler For(const Texture* texture);
    static TextureSampler For(const Material& material, std::string_view property);
    // "_MainTex" of the material, with `source` standing in for its texture when given.
    static TextureSampler Main(const Material& material, const Texture* source);

    bool HasImage() const { return image.Valid(); }
    Color32 Sample(Vector2 uv) const;
    void SampleSpan(const Vector2* uv, int n, Color32* out) const;
};

// What a full-target pass works on.
struct BlitContext {
    const Material& material;
    const Texture* sourceTexture;  // the Blit source (may be null)
    // The source with "_MainTex" offset and scale: what "_MainTex" reads in
    // a pass. When source and destination are one target it reads a copy.
    TextureSampler source;
    RasterTarget target;  // the destination pixels
    RectInt rect;         // the pixels to write, inside the target
    // Normalised coordinate of a destination pixel's centre.
    Vector2 UV(int x, int y) const {
        return {(static_cast<float>(x) + 0.5f) / static_cast<float>(target.width),
                (static_cast<float>(y) + 0.5f) / static_cast<float>(target.height)};
    }
};
using BlitPass = std::function<void(const BlitContext&)>;

// A fragment function bound to one material for one draw.
using FragmentProgram = std::function<void(const FragmentSpan&, Color32* out)>;
// Binds a material (and, for Blit, the source that stands for "_MainTex").
using FragmentBinder = std::function<FragmentProgram(const Material& material, const Texture* source)>;

// A shader whose fragment is "texture x colour" can say so, and axis-aligned
// quads are then drawn by Raster::DrawQuad instead of per-pixel UVs.
struct TexturedQuad {
    RasterImage image;  // not Valid(): a solid quad of `tint`
    SampleMode sample = SampleMode::Bilinear;
    Vector2 offset{0, 0}, scale{1, 1};  // uv' = uv x scale + offset
    Color tint = Color::White();
    bool useVertexColor = false;
};
using QuadBinder = std::function<TexturedQuad(const Material& material, const Texture* source)>;

struct ShaderDescription {
    std::string name;
    std::vector<ShaderProperty> properties;
    std::vector<BlitPass> passes;
    FragmentBinder fragment;
    QuadBinder quad;  // optional, see TexturedQuad
    BlendMode blend = BlendMode::Copy;
    int renderQueue = RenderQueue::Geometry;
    // Texture properties read only at the fragment's own UV (through the
    // property's offset and scale), with how many texels around it a sample
    // reaches. A write to such a texture redraws only the screen pixels that
    // show the written texels; a write to any other texture redraws the whole
    // drawable. A shader with a quad binder reads "_MainTex" so (1 texel).
    std::vector<std::pair<std::string, float>> uvTextures;
    // The fragment's colours depend only on the material, the mesh, the
    // textures and the pixel (no time, no counters): the renderer then keeps
    // them per drawable and shades again only where a texture changed, also
    // when something above or below the drawable makes it draw again.
    bool cacheFragments = false;
};

class Shader : public Object {
public:
    // The registered shader of that name, or none (no log: callers report
    // what is missing in their own words).
    static Shader* Find(std::string_view name);
    // Registers or replaces a shader; a replaced shader keeps its identity,
    // so materials that use it pick up the new kernels.
    static Shader& Register(ShaderDescription description);
    static std::vector<std::string> RegisteredNames();

    explicit Shader(ShaderDescription description);

    int passCount() const { return static_cast<int>(desc_.passes.size()); }
    const BlitPass* Pass(int index) const;
    const FragmentBinder& Fragment() const { return desc_.fragment; }
    const QuadBinder& Quad() const { return desc_.quad; }
    BlendMode Blend() const { return desc_.blend; }
    bool CachesFragments() const { return desc_.cacheFragments; }
    int renderQueue() const { return desc_.renderQueue; }
    const std::vector<ShaderProperty>& Properties() const { return desc_.properties; }
    const ShaderProperty* FindProperty(std::string_view name) const;
    // How far around its UV a fragment reads the texture property; negative
    // when the shader does not say it reads the texture at its UV.
    float UVTextureMargin(std::string_view property) const;
    bool HasProperty(std::string_view name) const { return FindProperty(name) != nullptr; }

private:
    ShaderDescription desc_;
};

// Registers the engine's own shaders; idempotent, and run by Shader::Find.
void RegisterBuiltinShaders();

}  // namespace Platform
