/*
 * Draws normally hidden child objects into a camera's render texture. LateUpdate renders only when
 * a refresh is pending or the target was lost, while SaveImage renders every time. Both go through
 * Render, which needs its order: children on, aspect and textures set by the subclass, target made
 * if missing, camera drawn, children off again.
 */
#include "projects/TextureRenderer.h"

#include "foundation/GraphicsUtilities.h"
#include "platform/core/Assets.h"
#include "platform/scene/SceneObject.h"

namespace Tivolanti::Graphics {

void TextureRenderer::LateUpdate() {
    RefreshIfNeeded();
    SetChildSceneObjectsActive(false);
}

void TextureRenderer::RefreshIfNeeded() {
    if (!needsRefresh && IsRenderTextureValid()) return;
    Render();
    needsRefresh = false;
}

bool TextureRenderer::IsRenderTextureValid() const {
    Platform::Camera* camera = textureCamera.Get();
    // Nothing to lose counts as valid; otherwise a renderer without a camera or target would
    // render again in every LateUpdate.
    if (!camera || !camera->targetTexture) return true;
    return camera->targetTexture->IsCreated();
}

void TextureRenderer::Render() {
    Platform::Camera* camera = textureCamera.Get();
    SetChildSceneObjectsActive(true);
    SetupAspectRatio();
    SetupTexturesIfNeeded();
    SetupRenderTextureIfNeeded();
    if (camera && camera->targetTexture) {
        // Called for an existing target too, since a lost one is what may have led here.
        camera->targetTexture->Create();
        camera->Render();
    }
    SetChildSceneObjectsActive(false);
}

void TextureRenderer::SetupRenderTextureIfNeeded() {
    Platform::Camera* camera = textureCamera.Get();
    // An existing target is kept, so a later reference texture of another size does not resize it.
    if (camera && !camera->targetTexture) camera->targetTexture = CreateRenderTexture();
}

Platform::RenderTexture* TextureRenderer::CreateRenderTexture() {
    Platform::Texture2D* reference = ReferenceTexture();
    if (!reference) return nullptr;
    // A reference of 800 by 600 that is rotated gives a target of 600 by 800.
    const bool rotated = IsReferenceTextureRotated();
    const int w = rotated ? reference->height() : reference->width();
    const int h = rotated ? reference->width() : reference->height();
    return Platform::AssetRegistry::Create<Platform::RenderTexture>(w, h, sceneObject().Name() + " Target");
}

void TextureRenderer::SetChildSceneObjectsActive(bool active) {
    if (!HasOwner()) return;
    for (auto& child : sceneObject().Children())
        if (child->ActiveSelf() != active) child->SetActive(active);
}

Platform::Texture2D* TextureRenderer::SaveImage(const std::string& path) {
    Render();
    Platform::Camera* camera = textureCamera.Get();
    Platform::RenderTexture* target = camera ? camera->targetTexture.Get() : nullptr;
    if (!target) return nullptr;
    if (!Mervanta::Utilities::GraphicsUtilities::SaveImage(target, path)) return nullptr;
    return Mervanta::Utilities::GraphicsUtilities::GetImageTexture2D(target);
}

}  // namespace Tivolanti::Graphics
