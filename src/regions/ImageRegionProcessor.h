#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "regions/ImageRegionPickData.h"
#include "regions/ImageRegionProcessingData.h"
#include "regions/RegionLabeling.h"

// Cuts the drawing's line art into numbered regions and answers which region
// lies at a pixel and which regions lie under a touch. Labelling runs on the
// first question after the image was set and is kept until the image changes.
class ImageRegionProcessor : public Platform::Component {
public:
    static constexpr int BorderRegionIndex = RegionLabeling::BorderRegionIndex;

    Platform::Event<ImageRegionProcessor*> ImageChanged;

    Platform::Texture2D* Image() const { return image_.Get(); }
    // Drops the labels (even for the same texture) and raises ImageChanged.
    void SetImage(Platform::Texture2D* image);

    int MinRegionSize() const { return minRegionSize; }
    // The region index of every pixel, labelling first when needed; empty
    // without an image.
    std::span<const int32_t> PixelRegions();
    // Pixel count by region index of the last labelling (no labelling here);
    // an index that no pixel carries counts 0.
    std::span<const int32_t> RegionSizes() const { return labeling_.RegionSizes(); }
    // The whole labelling, labelling first when needed; null without labels.
    const RegionLabeling* Labeling();
    bool IsLabelled() const { return labelled_; }

    void Process();
    // The labelling run on prepared pixels; imageSize is rounded to whole
    // pixels and must match the number of pixels. Results stay in `data`.
    void Process(ImageRegionProcessingData& data, Platform::Vector2 imageSize) const;

    int GetPixelIndex(int pixelX, int pixelY) const;
    // No check per axis: an x past the row's end reads the following row.
    int GetPixelRegion(int pixelX, int pixelY);
    // Candidates around a pixel, best first (see RegionLabeling::TouchCandidates).
    std::vector<ImageRegionPickData> GetPixelRegions(int pickedPixelX, int pickedPixelY, int size);
    static ImageRegionPickData* GetPickData(int pixelRegion, std::map<int, ImageRegionPickData>* dataSet);

    // Neighbour scans over a region array with rows of `width`, used by the
    // labelling's merge and by the fillers. maxIterations below 1 still looks
    // at one pixel.
    static int GetWestPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width, int maxIterations);
    static int GetNorthPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width, int maxIterations);
    static int GetSouthPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width, int maxIterations);
    static int GetEastPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width, int maxIterations);

    // Scene values.
    int minRegionSize = 0;

private:
    Platform::Ref<Platform::Texture2D> image_;
    RegionLabeling labeling_;
    bool labelled_ = false;
};
