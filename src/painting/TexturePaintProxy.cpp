#include "painting/TexturePaintProxy.h"

#include "painting/TexturePaintScript.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

void TexturePaintProxy::ApplyTexture() {
    TexturePaintScript* surface = texturePaint.Get();
    auto* renderer = GetComponent<Platform::MeshRenderer>();
    if (!surface || !renderer) return;
    Platform::Material* material = renderer->material();
    if (!material) return;
    // The source target, or the CPU texture when the surface paints on the CPU.
    material->SetTexture(shaderTextureProperty, surface->PaintTexture());
}
