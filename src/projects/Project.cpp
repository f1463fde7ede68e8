/*
 * Supplies the pictures of the drawing being painted to the region processor and to the outline
 * preview. Both setup methods get the drawing through OriginalDrawing and leave their targets
 * untouched when the drawing, the picture or the target is missing.
 */
#include "projects/Project.h"

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Sprite.h"
#include "regions/ImageRegionProcessor.h"

namespace Tivolanti::Drawings {

Drawing* Project::OriginalDrawing() {
    // The coordinator is asked once, even if it had no drawing to give. A drawing chosen there
    // later is not picked up; SetOriginalDrawing still replaces the value.
    if (!originalDrawing && !originalDrawingRead) {
        originalDrawingRead = true;
        if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
            originalDrawing = coordinator->CurrentDrawing();
    }
    return originalDrawing.Get();
}

void Project::SetupProcessor() {
    ImageRegionProcessor* p = processor.Get();
    Drawing* drawing = OriginalDrawing();
    if (!p || !drawing) return;
    if (Platform::Texture2D* image = drawing->ImageForProcessing()) p->SetImage(image);
}

void Project::SetupPreview() {
    Drawing* drawing = OriginalDrawing();
    Platform::Texture2D* picture = drawing ? drawing->HighDefDrawing() : nullptr;
    if (!picture) return;
    if (Platform::UI::Image* image = originalDrawingOutlineImage.Get())
        image->sprite = Platform::Sprite::Create(
            picture, Platform::Rect(0, 0, float(picture->width()), float(picture->height())), {0.5f, 0.5f});
    // The picture goes into the shared material, so other renderers using that material show it
    // too.
    if (Platform::MeshRenderer* renderer = originalDrawingOutlineRenderer.Get())
        if (Platform::Material* material = renderer->sharedMaterial()) material->SetMainTexture(picture);
}

}  // namespace Tivolanti::Drawings
