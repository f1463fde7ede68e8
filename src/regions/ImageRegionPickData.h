#pragma once
#include <cstdint>

// One candidate of a touch query: a region and the fraction of its pixels
// that lie in the touch window.
class ImageRegionPickData {
public:
    ImageRegionPickData() = default;
    explicit ImageRegionPickData(int32_t pixelRegion, float weight = 0.0f)
        : pixelRegion_(pixelRegion), weight_(weight) {}

    int32_t PixelRegion() const { return pixelRegion_; }
    void SetPixelRegion(int32_t value) { pixelRegion_ = value; }
    float Weight() const { return weight_; }
    void SetWeight(float value) { weight_ = value; }

    friend bool operator==(const ImageRegionPickData& a, const ImageRegionPickData& b) {
        return a.pixelRegion_ == b.pixelRegion_ && a.weight_ == b.weight_;
    }

private:
    int32_t pixelRegion_ = 0;
    float weight_ = 0.0f;
};
