// The engine's own shaders. Each is "texture x colour" in some form, so each
// also offers the quad binder that lets axis-aligned quads skip per-pixel UVs.
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"

namespace Platform {

namespace {

// The default of a colour property, neutral in the multiply.
const Vector4 White{1, 1, 1, 1};

ShaderProperty TextureProperty(const char* name) { return {name, ShaderPropertyType::Texture, {0, 0, 0, 0}}; }
ShaderProperty ColorProperty(const char* name, Vector4 value = White) {
    return {name, ShaderPropertyType::Color, value};
}

Color ColorOf(const Material& m, const char* name) { return m.GetColor(name); }

// colour = texture(_MainTex) x colorProperty (when given) x vertex colour (when used).
FragmentBinder TextureFragment(const char* colorProperty, bool vertexColor) {
    // Works in two stages: binding reads the sampler and tint from the material once, and the
    // program it returns then runs for each span with those copies. A material changed after
    // binding therefore needs a new bind. The property name is kept as a pointer, so it must
    // outlive the binder; string literals do.
    return [colorProperty, vertexColor](const Material& material, const Texture* source) -> FragmentProgram {
        TextureSampler sampler = TextureSampler::Main(material, source);
        const Color tint = colorProperty ? ColorOf(material, colorProperty) : Color::White();
        return [sampler, tint, vertexColor](const FragmentSpan& span, Color32* out) {
            // Sampling fills the output first, since both multiplies work on it in place.
            sampler.SampleSpan(span.uv, span.count, out);
            Raster::MultiplyColors(out, span.count, tint);
            if (vertexColor) Raster::MultiplyColors(out, span.color, span.count);
        };
    };
}

QuadBinder TextureQuad(const char* colorProperty, bool vertexColor) {
    // Must describe the same picture as TextureFragment: same sampler, same tint, same use of
    // vertex colours. A change to one belongs in the other too, or a quad would look different
    // depending on the path that draws it.
    return [colorProperty, vertexColor](const Material& material, const Texture* source) {
        TexturedQuad q;
        TextureSampler sampler = TextureSampler::Main(material, source);
        q.image = sampler.image;
        q.sample = sampler.mode;
        q.offset = sampler.offset;
        q.scale = sampler.scale;
        q.tint = colorProperty ? ColorOf(material, colorProperty) : Color::White();
        q.useVertexColor = vertexColor;
        return q;
    };
}

// Copies the source, scaled to the target, into the pass rectangle.
void BlitCopyPass(const BlitContext& ctx) {
    // With no source image the target keeps its pixels.
    if (!ctx.source.HasImage()) return;
    DrawState state;
    state.blend = BlendMode::Copy;
    state.sample = ctx.source.mode;
    state.clip = ctx.rect;
    // The quad spans the whole target and only the clip narrows it to the pass rectangle, so the
    // source is scaled to the target and not to the rectangle. With offset 0 and scale 1, a pass
    // over x 50 to 100 of a target 200 wide shows the source from u 0.25 to 0.5.
    const Rect full(0, 0, static_cast<float>(ctx.target.width), static_cast<float>(ctx.target.height));
    const Rect uv(ctx.source.offset.x, ctx.source.offset.y, ctx.source.scale.x, ctx.source.scale.y);
    Raster::DrawQuad(ctx.target, full, ctx.source.image, uv, state);
}

// A null colorProperty declares no colour and leaves the tint white. Both binders get the same
// arguments, which keeps them in step.
ShaderDescription Textured(const char* name, BlendMode blend, int queue, const char* colorProperty, bool vertexColor) {
    ShaderDescription d;
    d.name = name;
    d.properties.push_back(TextureProperty("_MainTex"));
    if (colorProperty) d.properties.push_back(ColorProperty(colorProperty));
    d.fragment = TextureFragment(colorProperty, vertexColor);
    d.quad = TextureQuad(colorProperty, vertexColor);
    d.blend = blend;
    d.renderQueue = queue;
    return d;
}

}  // namespace

void RegisterBuiltinShaders() {
    static bool done = false;
    if (done) return;
    done = true;
    // A shader registered by the program under one of these names wins.
    auto add = [](ShaderDescription d) {
        // Only names registered before this call are noticed here, so the program's own shaders
        // have to come first.
        if (!Shader::Find(d.name)) Shader::Register(std::move(d));
    };

    // The opaque shader copies in the geometry queue; the blended ones below go to the transparent
    // queue.
    add(Textured("Unlit/Texture", BlendMode::Copy, RenderQueue::Geometry, nullptr, false));
    add(Textured("Unlit/Transparent", BlendMode::Alpha, RenderQueue::Transparent, nullptr, false));
    add(Textured("UI/Default", BlendMode::Alpha, RenderQueue::Transparent, "_Color", true));
    add(Textured("Particles/Unlit", BlendMode::Alpha, RenderQueue::Transparent, "_Color", true));
    add(Textured("Particles/Additive", BlendMode::Additive, RenderQueue::Transparent, "_Color", true));

    ShaderDescription color;
    color.name = "Unlit/Color";
    color.properties.push_back(ColorProperty("_Color"));
    // No texture is read, so the colour is converted once per bind and each span is a plain fill.
    color.fragment = [](const Material& material, const Texture*) -> FragmentProgram {
        const Color32 c = material.GetColor("_Color").ToColor32();
        return [c](const FragmentSpan& span, Color32* out) { std::fill_n(out, span.count, c); };
    };
    color.quad = [](const Material& material, const Texture*) {
        // The image is left at its default, and the tint alone gives the colour.
        TexturedQuad q;
        q.tint = material.GetColor("_Color");
        return q;
    };
    color.blend = BlendMode::Copy;
    add(std::move(color));

    ShaderDescription copy = Textured("Hidden/BlitCopy", BlendMode::Copy, RenderQueue::Geometry, nullptr, false);
    // The pass is added to the usual fragment and quad binders, which stay in the description.
    copy.passes.push_back(BlitCopyPass);
    add(std::move(copy));
}

}  // namespace Platform
