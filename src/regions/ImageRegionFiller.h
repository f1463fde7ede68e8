#pragma once
#include <cstdint>
#include <span>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

class ImageRegionProcessor;
class RegionLabeling;

// Keeps a mask texture of the drawing's size in which chosen regions are
// painted in one colour: a region's own pixels plus the line pixels next to
// it, within maxBorderSize pixels. Unfilled mask pixels are transparent black.
class ImageRegionFiller : public Platform::Component {
public:
    Platform::Event<ImageRegionFiller*> WillResetRegions, DidResetRegions;
    Platform::Event<ImageRegionFiller*, int> WillFillRegion, DidFillRegion;

    Platform::Color FilledRegionColor() const { return filledRegionColor; }
    Platform::Texture2D* TargetTexture() const { return targetTexture.Get(); }
    int MaxBorderSize() const { return maxBorderSize; }

    void ResetRegions();
    void FillRegion(int regionIndex);
    // One mask pixel decides, the region's first in pixel order: fills always
    // cover whole regions.
    bool IsRegionFilled(int regionIndex) const;
    bool IsRegionFilled(int pixelX, int pixelY) const;
    // Filled when the rounded grey level matches the fill colour's.
    bool IsPixelFilled(Platform::Color pixelColor) const;
    bool IsPixelFilled(Platform::Color32 pixelColor) const;

    // The rule for one pixel, with the mask's width as the row length.
    bool PixelRequiresFilling(Platform::Color32 color, std::span<const int32_t> pixelRegions, int pixelIndex,
                              int regionIndex) const;
    bool PixelRegionRequiresFilling(std::span<const int32_t> pixelRegions, int pixelIndex, int regionIndex) const;

    // Scene values: set by the scene builders, never by the component itself.
    Platform::Ref<ImageRegionProcessor> processor;
    Platform::Color filledRegionColor;
    Platform::Ref<Platform::Texture2D> targetTexture;
    int maxBorderSize = 0;

protected:
    void Awake() override;      // ResetRegions, then BeginListeningToProcessorEvents
    void OnDestroy() override;  // EndListeningToProcessorEvents

private:
    void BeginListeningToProcessorEvents();
    void EndListeningToProcessorEvents();
    void ProcessorImageChanged(ImageRegionProcessor* sender);

    void FillFromRuns(const RegionLabeling& labeling, int regionIndex, std::span<Platform::Color32> mask) const;
    void FillPixelByPixel(std::span<const int32_t> regions, int regionIndex, std::span<Platform::Color32> mask) const;

    // The processor whose ImageChanged this filler listens to.
    Platform::Ref<ImageRegionProcessor> listenedProcessor_;
};
