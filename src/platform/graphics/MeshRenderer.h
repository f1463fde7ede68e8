#pragma once
#include "platform/core/Object.h"
#include "platform/graphics/Bounds.h"
#include "platform/graphics/Material.h"
#include "platform/scene/Component.h"

namespace Platform {

// Draws the mesh of the object's MeshFilter with a material, for every
// camera whose culling mask holds the object's layer.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    // A clone shares the material the original currently draws with.
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    // The material as set, shared with everyone who set it.
    Material* sharedMaterial() const { return sharedMaterial_.Get(); }
    void SetSharedMaterial(Material* material);
    // This renderer's own copy of the shared material, made on first use and
    // destroyed with the renderer; changing it changes only this renderer.
    Material* material();
    // Sets the shared material (and drops the own copy).
    void SetMaterial(Material* material) { SetSharedMaterial(material); }

    // Among renderers of one render queue, lower orders draw first.
    int sortingOrder = 0;

    // The mesh bounds in world space (empty without a mesh).
    Bounds bounds() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Ref<Material> sharedMaterial_;
    Ref<Material> instance_;
};

}  // namespace Platform
