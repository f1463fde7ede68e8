#pragma once
#include <map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

class ImageRegionProcessor;

// Shows the labelling as a picture on its object's renderer, every region in
// one of a few base colours, for inspecting drawings.
class ImageRegionPreviewer : public Platform::Component {
public:
    // A new texture of the image's size (point filtering, clamped), or null
    // without a processor, an image or base colours.
    Platform::Texture2D* GetImageRegionPreviewTexture();
    // Base colour (index modulo their number, channels clamped to 0..1), cached.
    Platform::Color GetRegionColor(int regionIndex);

    // Scene values.
    Platform::Ref<ImageRegionProcessor> processor;
    std::vector<Platform::Color> regionBaseColors;

protected:
    // Shows the preview on this object's renderer.
    void Start() override;

private:
    std::map<int, Platform::Color> regionColors;
};
