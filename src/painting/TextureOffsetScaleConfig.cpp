/*
 * Copies one offset and scale to a material's texture property and to the paint surface beside it,
 * each only where present.
 */
#include "painting/TextureOffsetScaleConfig.h"

#include "painting/TexturePaintScript.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

void TextureOffsetScaleConfig::Apply() {
    if (auto* renderer = GetComponent<Platform::MeshRenderer>())
        if (Platform::Material* material = renderer->material();
            material && material->HasProperty(texturePropertyName)) {
            material->SetTextureOffset(texturePropertyName, textureOffset);
            material->SetTextureScale(texturePropertyName, textureScale);
        }
    // Independent of the material branch, so a missing renderer or property still leaves the
    // sticky mask set.
    if (auto* surface = GetComponent<TexturePaintScript>()) {
        surface->stickyMaskOffset = textureOffset;
        surface->stickyMaskScale = textureScale;
    }
}
