/*
 * Lists the renderer in a shared registry while it is enabled and manages which material it draws
 * with. instance_ marks a copy this renderer owns and must destroy; after material() has made one,
 * sharedMaterial_ points to it too.
 */
#include "platform/graphics/MeshRenderer.h"

#include "platform/core/Assets.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/RenderRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

// instance_ stays empty in the clone, so the original remains the sole owner and the copy is not
// destroyed twice.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      sharedMaterial_(other.instance_ ? other.instance_ : other.sharedMaterial_) {}

MeshRenderer::~MeshRenderer() { Detail::EnabledMeshRenderers().Remove(this); }

void MeshRenderer::SetSharedMaterial(Material* material) {
    // Passing the renderer's own copy back in must not destroy it; it then counts as shared, and
    // OnDestroy leaves it alone.
    if (Material* own = instance_.Get(); own && own != material) Object::Destroy(own);
    instance_.Reset();
    sharedMaterial_ = material;
}

Material* MeshRenderer::material() {
    if (Material* own = instance_.Get()) return own;
    Material* shared = sharedMaterial_.Get();
    if (!shared) return nullptr;
    Material* copy = AssetRegistry::Create<Material>(*shared);
    copy->SetName(shared->Name() + " (Instance)");
    instance_ = copy;
    sharedMaterial_ = copy;
    return copy;
}

Bounds MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    Mesh* mesh = filter ? filter->mesh.Get() : nullptr;
    if (!mesh) return Bounds(transform().position(), {0, 0, 0});
    return mesh->bounds().Transformed(transform().LocalToWorldMatrix());
}

void MeshRenderer::OnEnable() { Detail::EnabledMeshRenderers().Add(this); }
void MeshRenderer::OnDisable() { Detail::EnabledMeshRenderers().Remove(this); }

void MeshRenderer::OnDestroy() {
    if (Material* own = instance_.Get()) Object::Destroy(own);
    instance_.Reset();
}

}  // namespace Platform
