#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "regions/RegionLabeling.h"

// The working record of one labelling run: the picture's pixels in, the
// region index of every pixel and the region sizes out.
class ImageRegionProcessingData {
public:
    const std::vector<Platform::Color32>& ImagePixels() const { return imagePixels_; }
    void SetImagePixels(std::vector<Platform::Color32> pixels) {
        imagePixels_ = std::move(pixels);
        hasPixels_ = true;
        result_.Clear();
    }
    bool HasImagePixels() const { return hasPixels_; }

    // Empty until a run has labelled the pixels.
    std::span<const int32_t> PixelRegions() const { return result_.PixelRegions(); }
    // Pixel count by region index; an index no pixel carries counts 0.
    std::span<const int32_t> RegionSizes() const { return result_.RegionSizes(); }
    int LastRegionIndex() const { return result_.LastRegionIndex(); }

    const RegionLabeling& Result() const { return result_; }
    RegionLabeling& MutableResult() { return result_; }

private:
    std::vector<Platform::Color32> imagePixels_;
    bool hasPixels_ = false;
    RegionLabeling result_;
};
