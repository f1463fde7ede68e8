/*
 * Supplies the preview renderer with the reference picture, the scale and the paint textures of a
 * project. Picture and scale come from the project's drawing, the textures from paint proxies
 * whose list is built on first use.
 */
#include "projects/ProjectTextureRenderer.h"

#include "catalogue/Drawing.h"
#include "projects/Project.h"

namespace Tivolanti::Drawings {

std::vector<TexturePaintProxy*> ProjectTextureRenderer::Proxies() {
    if (!proxies)
        proxies = std::make_shared<Mervanta::Utilities::Collections::ChildComponentList<TexturePaintProxy>>(
            &sceneObject(), false, false);
    return proxies->Components();
}

Platform::Texture2D* ProjectTextureRenderer::ReferenceTexture() {
    Tivolanti::Drawings::Project* p = project.Get();
    Drawing* drawing = p ? p->OriginalDrawing() : nullptr;
    return drawing ? drawing->ImageForProcessing() : nullptr;
}

void ProjectTextureRenderer::SetupAspectRatio() {
    Platform::Transform* t = AspectRatioTransform();
    Tivolanti::Drawings::Project* p = project.Get();
    Drawing* drawing = p ? p->OriginalDrawing() : nullptr;
    if (!t || !drawing) return;
    // A ratio of 2 narrows x to 0.5, and a ratio of 0.5 widens it to 2.
    t->SetLocalScale({1 / drawing->AspectRatio(), 1, 1});
}

void ProjectTextureRenderer::SetupTexturesIfNeeded() {
    for (TexturePaintProxy* proxy : Proxies()) proxy->ApplyTexture();
}

}  // namespace Tivolanti::Drawings
