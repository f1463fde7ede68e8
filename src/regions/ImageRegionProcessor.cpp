/*
 * Keeps the labelling of one picture and answers pixel and touch questions from it. Setting an
 * image just marks the labels as out of date; PixelRegions and Labeling, and the queries built on
 * them, run Process when they find them so. The Process overload that takes a data record labels
 * into that record and leaves the component's own labels alone. The neighbour scans are static,
 * work on whatever region array they are given, and answer 0 when they find nothing.
 */
#include "regions/ImageRegionProcessor.h"

#include <string>

#include "platform/core/Log.h"

void ImageRegionProcessor::SetImage(Platform::Texture2D* image) {
    image_ = image;
    labelled_ = false;  // the sizes stay until the next run
    // Raised after the labels are dropped, so a subscriber that asks for regions gets those of the
    // new image.
    Platform::Events::Notify(ImageChanged, this);
}

std::span<const int32_t> ImageRegionProcessor::PixelRegions() {
    if (!labelled_) Process();
    // A failed run leaves labelled_ false: the caller gets an empty span, and the next question
    // tries again.
    return labelled_ ? labeling_.PixelRegions() : std::span<const int32_t>{};
}

const RegionLabeling* ImageRegionProcessor::Labeling() {
    if (!labelled_) Process();
    return labelled_ ? &labeling_ : nullptr;
}

void ImageRegionProcessor::Process() {
    Platform::Texture2D* image = image_.Get();
    if (!image) return;
    // The texture's pixels are read in place: Color32 is the RGBA8 layout.
    const auto& pixels = image->GetPixels32();
    labelled_ = labeling_.Label(reinterpret_cast<const uint8_t*>(pixels.data()), image->width(), image->height(),
                                minRegionSize);
}

void ImageRegionProcessor::Process(ImageRegionProcessingData& data, Platform::Vector2 imageSize) const {
    const int width = Platform::Mathf::RoundToInt(imageSize.x);
    const int height = Platform::Mathf::RoundToInt(imageSize.y);
    if (!data.HasImagePixels()) {
        Platform::LogWarning("[Regions] Nothing to label: the processing data has no pixels");
        return;
    }
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 and match an
    // empty pixel list.
    if (width <= 0 || height <= 0 || int64_t(width) * height != int64_t(data.ImagePixels().size())) {
        Platform::LogError("[Regions] Cannot label " + std::to_string(data.ImagePixels().size()) + " pixels as " +
                           std::to_string(width) + " x " + std::to_string(height));
        // Results of an earlier run must not pass for this one's.
        data.MutableResult().Clear();
        return;
    }
    data.MutableResult().Label(reinterpret_cast<const uint8_t*>(data.ImagePixels().data()), width, height,
                               minRegionSize);
}

int ImageRegionProcessor::GetPixelIndex(int pixelX, int pixelY) const {
    const Platform::Texture2D* image = image_.Get();
    // Rows follow each other without gaps: in a picture 10 wide, (3, 2) is index 23.
    const int width = image ? image->width() : labeling_.Width();
    return pixelX + pixelY * width;
}

int ImageRegionProcessor::GetPixelRegion(int pixelX, int pixelY) {
    // Computed wide so that far-off positions cannot wrap into the picture.
    const Platform::Texture2D* image = image_.Get();
    // Existing labels are indexed by their own width. Without them the image's width is used,
    // which is also the width the run started by PixelRegions below will label with.
    const int64_t width = labelled_ ? labeling_.Width() : image ? image->width() : 0;
    const int64_t index = int64_t(pixelX) + int64_t(pixelY) * width;
    if (index < 0) return BorderRegionIndex;
    std::span<const int32_t> regions = PixelRegions();
    return index < int64_t(regions.size()) ? regions[size_t(index)] : BorderRegionIndex;
}

std::vector<ImageRegionPickData> ImageRegionProcessor::GetPixelRegions(int pickedPixelX, int pickedPixelY, int size) {
    std::vector<ImageRegionPickData> candidates;
    // The window reaches size pixels to each side, clamped to the picture: size 2 covers up to 5 x
    // 5 pixels, size 0 a single one.
    if (const RegionLabeling* labeling = Labeling())
        labeling->TouchCandidates(pickedPixelX, pickedPixelY, size, candidates);
    return candidates;
}

ImageRegionPickData* ImageRegionProcessor::GetPickData(int pixelRegion, std::map<int, ImageRegionPickData>* dataSet) {
    if (!dataSet) return nullptr;
    // A new entry starts with weight 0; an existing one keeps its weight. Map entries do not move,
    // so the pointer stays valid while others are inserted.
    auto it = dataSet->try_emplace(pixelRegion, ImageRegionPickData(pixelRegion)).first;
    return &it->second;
}

int ImageRegionProcessor::GetWestPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width,
                                                  int maxIterations) {
    if (width <= 0 || pixelIndex <= 0 || size_t(pixelIndex) > regions.size() || pixelIndex % width == 0) return 0;
    const int reach = std::max(maxIterations, 1);
    const int rowStart = pixelIndex - pixelIndex % width;
    // The scan stays in its row: with width 10, pixel 23 and 5 steps it reads 22, 21 and 20, not
    // 19.
    const int stop = std::max(rowStart, pixelIndex - reach);
    for (int q = pixelIndex - 1; q >= stop; --q)
        if (regions[size_t(q)] != 0) return regions[size_t(q)];
    return 0;
}

int ImageRegionProcessor::GetNorthPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width,
                                                   int maxIterations) {
    if (width <= 0 || pixelIndex < width || size_t(pixelIndex) >= regions.size()) return 0;
    const int q = pixelIndex - width;
    const int region = regions[size_t(q)];
    if (region != 0 || maxIterations <= 1) return region;
    // The pixel above used one step; the rest go west along its row. With width 10, pixel 23 and 3
    // steps, the order is 13, 12, 11.
    return GetWestPixelRegionIndex(regions, q, width, maxIterations - 1);
}

int ImageRegionProcessor::GetSouthPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width,
                                                   int maxIterations) {
    // Tested by subtraction so that pixelIndex + width cannot overflow. With 30 pixels in rows of
    // 10, 19 is the last index that has a south neighbour.
    if (width <= 0 || pixelIndex < 0 || int64_t(pixelIndex) > int64_t(regions.size()) - width - 1) return 0;
    const int q = pixelIndex + width;
    const int region = regions[size_t(q)];
    if (region != 0 || maxIterations <= 1) return region;
    return GetWestPixelRegionIndex(regions, q, width, maxIterations - 1);
}

int ImageRegionProcessor::GetEastPixelRegionIndex(std::span<const int32_t> regions, int pixelIndex, int width,
                                                  int maxIterations) {
    (void)maxIterations;  // only the immediate neighbour decides
    // The last column has no east neighbour: with width 10, the index after 19 is 20, the start of
    // the next row.
    if (width <= 0 || pixelIndex < 0 || pixelIndex % width == width - 1 || size_t(pixelIndex) + 1 >= regions.size())
        return 0;
    return regions[size_t(pixelIndex) + 1];
}
