/*
 * Holds the process-wide table that maps a name to one Shader object, and reads textures on behalf
 * of the kernels. Find and RegisteredNames run RegisterBuiltinShaders before they look at the
 * table, while Register writes to it directly. The TextureSampler factories gather image, sample
 * mode, offset and scale once; Sample and SampleSpan then map each UV through scale and offset, or
 * give the fallback colour when there is no valid image.
 */
#include "platform/graphics/Shader.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/graphics/Material.h"

namespace Platform {

namespace {
// Shaders are code, not assets: they live for the whole process.
std::map<std::string, std::unique_ptr<Shader>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<Shader>, std::less<>> registry;
    return registry;
}
}  // namespace

// The Object base is built before desc_, so the name is read before the description is moved from.
Shader::Shader(ShaderDescription description) : Object(description.name), desc_(std::move(description)) {}

Shader* Shader::Find(std::string_view name) {
    RegisterBuiltinShaders();
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second.get();
}

Shader& Shader::Register(ShaderDescription description) {
    auto& r = Registry();
    auto it = r.find(description.name);
    if (it != r.end()) {
        // Assigning in place keeps Shader pointers valid, but pointers obtained earlier from Pass
        // or FindProperty refer into the replaced description and must be fetched again.
        it->second->desc_ = std::move(description);
        return *it->second;
    }
    std::string name = description.name;
    auto shader = std::make_unique<Shader>(std::move(description));
    // The reference outlives the move below: only the unique_ptr moves, the Shader stays where it
    // is.
    Shader& ref = *shader;
    r.emplace(std::move(name), std::move(shader));
    return ref;
}

std::vector<std::string> Shader::RegisteredNames() {
    RegisterBuiltinShaders();
    std::vector<std::string> names;
    for (auto& [name, s] : Registry()) names.push_back(name);
    return names;
}

const BlitPass* Shader::Pass(int index) const {
    if (index < 0 || index >= passCount()) return nullptr;
    return &desc_.passes[static_cast<size_t>(index)];
}

const ShaderProperty* Shader::FindProperty(std::string_view name) const {
    for (auto& p : desc_.properties)
        if (p.name == name) return &p;
    return nullptr;
}

TextureSampler TextureSampler::For(const Texture* texture) {
    TextureSampler s;
    s.image = ImageOf(texture);
    s.mode = SampleModeOf(texture);
    return s;
}

TextureSampler TextureSampler::For(const Material& material, std::string_view property) {
    TextureSampler s = For(material.GetTexture(property));
    s.offset = material.GetTextureOffset(property);
    s.scale = material.GetTextureScale(property);
    return s;
}

TextureSampler TextureSampler::Main(const Material& material, const Texture* source) {
    TextureSampler s = For(source ? source : material.GetTexture("_MainTex"));
    s.offset = material.GetTextureOffset("_MainTex");
    s.scale = material.GetTextureScale("_MainTex");
    return s;
}

Color32 TextureSampler::Sample(Vector2 uv) const {
    if (!image.Valid()) return fallback;
    return Raster::Sample(image, uv * scale + offset, mode);
}

void TextureSampler::SampleSpan(const Vector2* uv, int n, Color32* out) const {
    if (!image.Valid()) {
        std::fill_n(out, n, fallback);
        return;
    }
    if (scale == Vector2{1, 1} && offset == Vector2{0, 0}) {
        Raster::SampleSpan(image, uv, n, mode, out);
        return;
    }
    // Spans longer than this buffer go in runs: n = 2 * MaxSpan + 5 gives MaxSpan, MaxSpan and 5.
    Vector2 tmp[Raster::MaxSpan];
    for (int i = 0; i < n; i += Raster::MaxSpan) {
        const int k = std::min(Raster::MaxSpan, n - i);
        for (int j = 0; j < k; ++j) tmp[j] = uv[i + j] * scale + offset;
        Raster::SampleSpan(image, tmp, k, mode, out + i);
    }
}

}  // namespace Platform

namespace Platform {
// An entry in uvTextures wins over the quad default: "_MainTex" listed with 2 gives 2, not 1.
float Shader::UVTextureMargin(std::string_view property) const {
    for (auto& [name, margin] : desc_.uvTextures)
        if (name == property) return margin;
    if (desc_.quad && property == "_MainTex") return 1.0f;
    return -1.0f;
}
}  // namespace Platform
