#pragma once
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

#include "catalogue/Drawing.h"
#include "regions/ImageRegionProcessor.h"

namespace Tivolanti::Drawings {

// The drawing being painted in the drawing scene: hands its line art to the
// region processor and shows its picture in the outline image and renderer.
class Project : public Platform::Component {
public:
    // Defaults to the album coordinator's current drawing on first read.
    Drawing* OriginalDrawing();
    void SetOriginalDrawing(Drawing* drawing) { originalDrawing = drawing; }
    Platform::UI::Image* OriginalDrawingOutlineImage() const { return originalDrawingOutlineImage.Get(); }
    Platform::MeshRenderer* OriginalDrawingOutlineRenderer() const { return originalDrawingOutlineRenderer.Get(); }
    ImageRegionProcessor* Processor() const { return processor.Get(); }

    void SetupProcessor();
    void SetupPreview();

    // Scene values.
    Platform::Ref<Platform::UI::Image> originalDrawingOutlineImage;
    Platform::Ref<Platform::MeshRenderer> originalDrawingOutlineRenderer;
    Platform::Ref<ImageRegionProcessor> processor;

protected:
    void Start() override {
        SetupProcessor();
        SetupPreview();
    }

private:
    Platform::Ref<Drawing> originalDrawing;
    bool originalDrawingRead = false;
};

}  // namespace Tivolanti::Drawings
