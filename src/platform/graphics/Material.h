#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

namespace Platform {

// A shader plus named properties: textures (each with an offset and a scale),
// colours, floats, vectors and matrices. A property that was never set reads
// the shader's default (zero, white texture, identity matrix when the shader
// does not declare it). Colours, floats and vectors of one name share a
// value, as they share a register in a GPU shader.
//
// Made through AssetRegistry::Create<Material>(shader) or a copy of another
// material (which copies the shader and every property).
class Material : public Object {
public:
    explicit Material(Shader* shader, std::string name = {});
    Material(const Material& other);

    Shader* shader() const { return shader_.Get(); }
    void SetShader(Shader* shader);

    void SetTexture(std::string_view name, Texture* texture);
    Texture* GetTexture(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 offset);
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 scale);
    Vector2 GetTextureScale(std::string_view name) const;

    void SetColor(std::string_view name, Color color);
    Color GetColor(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetVector(std::string_view name, Vector4 value);
    Vector4 GetVector(std::string_view name) const;
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    Matrix4x4 GetMatrix(std::string_view name) const;

    // True when the shader declares the property or a value was set on this material.
    bool HasProperty(std::string_view name) const;
    // Names of the properties set on this material, in name order.
    std::vector<std::string> PropertyNames() const;

    // "_MainTex" and "_Color".
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* texture) { SetTexture("_MainTex", texture); }
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }
    Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }

    // The shader's queue unless overridden (-1 = the shader's).
    int renderQueue() const;
    void SetRenderQueue(int queue) {
        if (queue != renderQueue_) ++version_;
        renderQueue_ = queue;
    }

    void CopyPropertiesFromMaterial(const Material& other) {
        properties_ = other.properties_;
        ++version_;
    }

    // Changes whenever the shader, a property or the queue does (not when
    // the pixels of a texture do: see Texture::Version).
    uint64_t Version() const { return version_; }
    // Every bound texture with its offset and scale.
    void ForEachTexture(const std::function<void(std::string_view, Texture*, Vector2, Vector2)>& visit) const;

private:
    struct Property {
        Ref<Texture> texture;
        Vector2 offset{0, 0}, scale{1, 1};
        Vector4 value{0, 0, 0, 0};
        Matrix4x4 matrix{1.0f};
        bool hasTexture = false, hasValue = false, hasMatrix = false, hasTransform = false;
    };
    const Property* Find(std::string_view name) const;
    Property& Slot(std::string_view name);
    Vector4 DefaultValue(std::string_view name) const;

    Ref<Shader> shader_;
    std::map<std::string, Property, std::less<>> properties_;
    int renderQueue_ = -1;
    uint64_t version_ = 1;
};

}  // namespace Platform
