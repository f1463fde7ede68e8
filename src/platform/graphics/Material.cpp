/*
 * Keeps a material's named values in a map of slots and counts the changes made to them. Each
 * property setter fetches or creates the slot, compares the new value with the stored one, raises
 * version_ if something differs, then stores the value and sets the matching has flag. Getters
 * look up without creating a slot and fall back to the shader's default or a fixed value.
 */
#include "platform/graphics/Material.h"

#include <cstring>

namespace Platform {

Material::Material(Shader* shader, std::string name) : Object(std::move(name)), shader_(shader) {}

// version_ is not copied: the new material counts from 1 again, so version numbers can be compared
// only within one material.
Material::Material(const Material& other)
    : Object(other), shader_(other.shader_), properties_(other.properties_), renderQueue_(other.renderQueue_) {}

void Material::SetShader(Shader* shader) {
    if (shader_.Get() != shader) ++version_;
    shader_ = shader;
}

const Material::Property* Material::Find(std::string_view name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

// A new slot starts with its has flags false, so the caller can tell a first set from a repeat.
// The reference stays valid while more names are added, because std::map does not move its nodes.
Material::Property& Material::Slot(std::string_view name) {
    auto it = properties_.find(name);
    if (it == properties_.end()) it = properties_.emplace(std::string(name), Property{}).first;
    return it->second;
}

Vector4 Material::DefaultValue(std::string_view name) const {
    if (Shader* s = shader())
        if (const ShaderProperty* p = s->FindProperty(name)) return p->defaultValue;
    return {0, 0, 0, 0};
}

void Material::SetTexture(std::string_view name, Texture* texture) {
    Property& p = Slot(name);
    if (!p.hasTexture || p.texture.Get() != texture) ++version_;
    p.texture = texture;
    p.hasTexture = true;
}

Texture* Material::GetTexture(std::string_view name) const {
    const Property* p = Find(name);
    return p ? p->texture.Get() : nullptr;
}

void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    Property& p = Slot(name);
    // Offset and scale share hasTransform: after a first SetTextureOffset, setting the scale to
    // its default (1, 1) leaves version_ alone.
    if (!p.hasTransform || p.offset != offset) ++version_;
    p.offset = offset;
    p.hasTransform = true;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
    const Property* p = Find(name);
    return p ? p->offset : Vector2{0, 0};
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    Property& p = Slot(name);
    if (!p.hasTransform || p.scale != scale) ++version_;
    p.scale = scale;
    p.hasTransform = true;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
    const Property* p = Find(name);
    return p ? p->scale : Vector2{1, 1};
}

void Material::SetColor(std::string_view name, Color color) { SetVector(name, {color.r, color.g, color.b, color.a}); }

Color Material::GetColor(std::string_view name) const {
    const Vector4 v = GetVector(name);
    return {v.x, v.y, v.z, v.w};
}

void Material::SetFloat(std::string_view name, float value) {
    Property& p = Slot(name);
    const Vector4 v{value, value, value, value};
    // Bytes are compared rather than floats, so storing the same NaN again is no change, while
    // going from 0 to -0 is one.
    if (!p.hasValue || std::memcmp(&p.value, &v, sizeof v) != 0) ++version_;
    p.value = v;
    p.hasValue = true;
}

float Material::GetFloat(std::string_view name) const { return GetVector(name).x; }

void Material::SetVector(std::string_view name, Vector4 value) {
    Property& p = Slot(name);
    if (!p.hasValue || std::memcmp(&p.value, &value, sizeof value) != 0) ++version_;
    p.value = value;
    p.hasValue = true;
}

Vector4 Material::GetVector(std::string_view name) const {
    const Property* p = Find(name);
    // A slot made by SetTexture alone holds a zero vector; without the hasValue check it would
    // hide the shader's default.
    return p && p->hasValue ? p->value : DefaultValue(name);
}

void Material::SetMatrix(std::string_view name, const Matrix4x4& value) {
    Property& p = Slot(name);
    if (!p.hasMatrix || std::memcmp(&p.matrix, &value, sizeof value) != 0) ++version_;
    p.matrix = value;
    p.hasMatrix = true;
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
    const Property* p = Find(name);
    return p && p->hasMatrix ? p->matrix : Matrix4x4(1.0f);
}

bool Material::HasProperty(std::string_view name) const {
    if (Find(name)) return true;
    Shader* s = shader();
    return s && s->HasProperty(name);
}

std::vector<std::string> Material::PropertyNames() const {
    std::vector<std::string> names;
    for (auto& [name, p] : properties_) names.push_back(name);
    return names;
}

void Material::ForEachTexture(const std::function<void(std::string_view, Texture*, Vector2, Vector2)>& visit) const {
    for (auto& [name, p] : properties_)
        if (p.hasTexture)
            if (Texture* t = p.texture.Get()) visit(name, t, p.offset, p.scale);
}

int Material::renderQueue() const {
    // Any negative number, not just -1, means no override.
    if (renderQueue_ >= 0) return renderQueue_;
    Shader* s = shader();
    return s ? s->renderQueue() : RenderQueue::Geometry;
}

}  // namespace Platform
