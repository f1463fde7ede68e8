#include "regions/RegionLabeling.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One bit per pixel for 64 pixels from `pixels` on: set where paintable.
inline uint64_t PaintableBits(const uint8_t* pixels, int n) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i redMask = _mm_set1_epi32(0xFF);
        for (int k = 0; k < 4; ++k, pixels += 64) {
            __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
            __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32));
            __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 48));
            v0 = _mm_cmpeq_epi32(_mm_and_si128(v0, redMask), redMask);
            v1 = _mm_cmpeq_epi32(_mm_and_si128(v1, redMask), redMask);
            v2 = _mm_cmpeq_epi32(_mm_and_si128(v2, redMask), redMask);
            v3 = _mm_cmpeq_epi32(_mm_and_si128(v3, redMask), redMask);
            const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
            bits |= uint64_t(uint16_t(_mm_movemask_epi8(packed))) << (16 * k);
        }
        return bits;
    }
#endif
    for (int i = 0; i < n; ++i) bits |= uint64_t(pixels[4 * i] == 255) << i;
    return bits;
}

inline int LowestBit(uint64_t bits) { return __builtin_ctzll(bits); }

// Writes one index over [begin, end) of a row; long stretches 4 at a time.
inline void FillIndex(int32_t* row, int32_t begin, int32_t end, int32_t value) {
    int32_t x = begin;
#if defined(__SSE2__)
    if (end - begin >= 8) {
        const __m128i four = _mm_set1_epi32(value);
        for (; x + 4 <= end; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
    }
#endif
    for (; x < end; ++x) row[x] = value;
}

}  // namespace

void RegionLabeling::Clear() {
    width_ = height_ = minRegionSize_ = pixelCount_ = 0;
    lastRegionIndex_ = regionCount_ = borderPixelRegion_ = 0;
    borderCount_ = 0;
    regionSizes_.clear();
    firstPixel_.clear();
    lastRow_.clear();
    runs_.Clear();
    rowStart_.assign(1, 0);
}

bool RegionLabeling::Label(const uint8_t* rgba, int width, int height, int minRegionSize) {
    Clear();
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (!rgba || width <= 0 || height <= 0 || pixels > std::numeric_limits<int32_t>::max()) return false;
    width_ = width;
    height_ = height;
    minRegionSize_ = minRegionSize;
    pixelCount_ = int(pixels);

    parent_.Clear();
    labels_.Clear();
    parent_.Reserve(1024);
    labels_.Reserve(1024);
    parent_.PushUnchecked(0);
    labels_.PushUnchecked(LabelInfo{-1, -1, 0, 0, -1});
    rowStart_.assign(size_t(height) + 1, 0);

    // Runs from the paintable bits, 64 pixels at a time: a run starts where a
    // paintable pixel follows a line pixel (or the row's start) and ends where
    // a line pixel follows a paintable one (or the row's end).
    const int wordCount = (width + 63) / 64;
    const size_t maxRowRuns = size_t(width) / 2 + 1;
    int32_t prevBegin = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        const int32_t begin = int32_t(runs_.Size());
        rowStart_[size_t(y)] = begin;
        runs_.Reserve(runs_.Size() + maxRowRuns);
        RegionRun* runs = runs_.Data();
        int32_t started = begin, ended = begin;
        uint64_t carry = 0;
        for (int w = 0; w < wordCount; ++w) {
            const int base = w * 64;
            const uint64_t bits = PaintableBits(row + size_t(base) * 4, std::min(64, width - base));
            const uint64_t west = (bits << 1) | carry;
            carry = bits >> 63;
            for (uint64_t starts = bits & ~west; starts; starts &= starts - 1)
                runs[started++] = RegionRun{base + LowestBit(starts), width, 0};
            for (uint64_t ends = ~bits & west; ends; ends &= ends - 1) runs[ended++].end = base + LowestBit(ends);
        }
        runs_.Resize(size_t(started));
        // Each run opens at most one provisional index.
        parent_.Reserve(parent_.Size() + size_t(started - begin));
        labels_.Reserve(labels_.Size() + size_t(started - begin));
        ConnectRow(y, prevBegin, begin);
        prevBegin = begin;
    }
    rowStart_[size_t(height)] = int32_t(runs_.Size());

    ResolveRoots();
    MergeSmallRegions();
    WritePixels();
    return true;
}

// Parents always have lower indices than their children, so the root of a set
// is its lowest index: the one opened by the set's first pixel.
inline int32_t RegionLabeling::Find(int32_t label) {
    int32_t* parent = parent_.Data();
    while (parent[label] != label) {
        parent[label] = parent[parent[label]];
        label = parent[label];
    }
    return label;
}

// Joins the runs of row y (from `begin` on) to those of the row above
// ([prevBegin, begin)), four-connected.
void RegionLabeling::ConnectRow(int y, int32_t prevBegin, int32_t begin) {
    const int32_t prevEnd = begin;
    const int32_t end = int32_t(runs_.Size());
    RegionRun* runs = runs_.Data();
    int32_t* parent = parent_.Data();
    int32_t j = prevBegin;
    for (int32_t i = begin; i < end; ++i) {
        const int32_t a = runs[i].start, b = runs[i].end;
        while (j < prevEnd && runs[j].end <= a) ++j;
        int32_t k = j;
        int32_t c;
        // The run's first pixel takes the north index when it has one, and
        // opens a new provisional region otherwise.
        if (j < prevEnd && runs[j].start <= a) {
            c = Find(runs[j].region);
            ++k;
        } else {
            c = ++lastRegionIndex_;
            parent_.PushUnchecked(c);
            const bool west = i > begin;
            labels_.PushUnchecked(
                LabelInfo{y * width_ + a, west ? i - 1 : -1, west ? a - (runs[i - 1].end - 1) : 0, 0, y});
        }
        for (; k < prevEnd && runs[k].start < b; ++k) {
            const int32_t r = Find(runs[k].region);
            if (r == c) continue;
            if (r < c) {
                parent[c] = r;
                c = r;
            } else {
                parent[r] = c;
            }
        }
        runs[i].region = c;
        LabelInfo& info = labels_[size_t(c)];
        info.count += b - a;
        info.lastRow = y;
        // The last run overlapped may reach under the next run of this row.
        if (k - 1 > j) j = k - 1;
    }
}

void RegionLabeling::ResolveRoots() {
    int32_t* parent = parent_.Data();
    LabelInfo* labels = labels_.Data();
    int64_t paintable = 0;
    for (int32_t k = 1; k <= lastRegionIndex_; ++k) {
        const int32_t root = parent[k] = parent[parent[k]];
        paintable += labels[k].count;
        if (root != k) {
            labels[root].count += labels[k].count;
            labels[root].lastRow = std::max(labels[root].lastRow, labels[k].lastRow);
        }
    }
    borderCount_ = int64_t(pixelCount_) - paintable;
}

// The west scan from the first pixel of a small region: the first region met
// within as many pixels as the region has (at least one) to the west, not past
// the row's start. Only line pixels lie between a run and the one before it.
inline int32_t RegionLabeling::WestRegionOf(const LabelInfo& label) const {
    if (label.westRun < 0 || label.westGap > std::max(label.count, 1)) return 0;
    return parent_[size_t(runs_[size_t(label.westRun)].region)];
}

// Pixel index of the first line pixel in scan order, or -1.
int32_t RegionLabeling::FirstBorderPixel() const {
    for (int y = 0; y < height_; ++y) {
        const int32_t begin = rowStart_[size_t(y)];
        if (begin == rowStart_[size_t(y) + 1] || runs_[size_t(begin)].start > 0) return y * width_;
        if (runs_[size_t(begin)].end < width_) return y * width_ + runs_[size_t(begin)].end;
    }
    return -1;
}

int RegionLabeling::LastBorderRow() const {
    for (int y = height_ - 1; y >= 0; --y) {
        const int32_t begin = rowStart_[size_t(y)];
        const bool full = rowStart_[size_t(y) + 1] == begin + 1 && runs_[size_t(begin)].start == 0 &&
                          runs_[size_t(begin)].end == width_;
        if (!full) return y;
    }
    return -1;
}

// Decides the final index of every provisional one, and gathers the sizes,
// first pixels and last rows of the final indices from the roots.
void RegionLabeling::MergeSmallRegions() {
    const size_t n = size_t(lastRegionIndex_) + 1;
    final_.Resize(n);
    regionSizes_.assign(n, 0);
    firstPixel_.assign(n, -1);
    lastRow_.assign(n, -1);
    const int32_t* parent = parent_.Data();
    const LabelInfo* labels = labels_.Data();
    int32_t* final = final_.Data();
    const int64_t minSize = minRegionSize_;

    // Every pixel before the first line pixel is paintable, so the border's
    // target is the region holding pixel (0, 0). When that region is small too
    // it merges into the border (its first pixel is in column 0): a loop, which
    // resolves to the border.
    int32_t border = 0;
    const int32_t firstBorderPixel = borderCount_ > 0 ? FirstBorderPixel() : -1;
    if (borderCount_ > 0 && borderCount_ < minSize && firstBorderPixel % width_ != 0) {
        // The first line pixel ends the first run of its row.
        const int32_t t = parent[runs_[size_t(rowStart_[size_t(firstBorderPixel / width_)])].region];
        if (labels[t].count >= minSize) border = t;
    }
    borderPixelRegion_ = border;
    final[0] = border;

    int32_t* sizes = regionSizes_.data();
    int32_t* firstPixels = firstPixel_.data();
    int32_t* lastRows = lastRow_.data();
    auto add = [=](int32_t region, int64_t count, int32_t firstPixel, int32_t lastRow) {
        sizes[region] += int32_t(count);
        if (firstPixels[region] < 0 || firstPixel < firstPixels[region]) firstPixels[region] = firstPixel;
        lastRows[region] = std::max(lastRows[region], lastRow);
    };
    // Targets lie west of a region's first pixel, so they have lower indices
    // and are resolved before the regions that merge into them.
    for (int32_t k = 1; k < int32_t(n); ++k) {
        const int32_t root = parent[k];
        if (root != k) {
            final[k] = final[root];
            continue;
        }
        const LabelInfo& info = labels[k];
        if (info.count >= minSize) {
            final[k] = k;
        } else {
            final[k] = final[WestRegionOf(info)];
        }
        add(final[k], info.count, info.firstPixel, info.lastRow);
    }
    if (borderCount_ > 0) add(border, borderCount_, firstBorderPixel, LastBorderRow());
    regionCount_ = int(std::count_if(regionSizes_.begin(), regionSizes_.end(), [](int32_t s) { return s > 0; }));
}

void RegionLabeling::WritePixels() {
    pixelRegions_.Resize(size_t(pixelCount_));
    int32_t* out = pixelRegions_.Data();
    RegionRun* runs = runs_.Data();
    const int32_t* final = final_.Data();
    const int32_t* rowStart = rowStart_.data();
    const int32_t border = borderPixelRegion_, width = width_;
    for (int y = 0; y < height_; ++y) {
        int32_t* row = out + size_t(y) * size_t(width);
        int32_t x = 0;
        // Run fields are read before the row is written: the stores could
        // otherwise be taken for changes to the runs.
        for (int32_t i = rowStart[y], end = rowStart[y + 1]; i < end; ++i) {
            const int32_t start = runs[i].start, stop = runs[i].end;
            const int32_t region = final[runs[i].region];
            runs[i].region = region;
            FillIndex(row, x, start, border);
            FillIndex(row, start, stop, region);
            x = stop;
        }
        FillIndex(row, x, width, border);
    }
}

int RegionLabeling::RegionSize(int regionIndex) const {
    if (regionIndex < 0 || size_t(regionIndex) >= regionSizes_.size()) return 0;
    return regionSizes_[size_t(regionIndex)];
}

int RegionLabeling::FirstPixel(int regionIndex) const {
    if (regionIndex < 0 || size_t(regionIndex) >= firstPixel_.size()) return -1;
    return firstPixel_[size_t(regionIndex)];
}

int RegionLabeling::LastRow(int regionIndex) const {
    if (regionIndex < 0 || size_t(regionIndex) >= lastRow_.size()) return -1;
    return lastRow_[size_t(regionIndex)];
}

void RegionLabeling::TouchCandidates(int pixelX, int pixelY, int size, std::vector<ImageRegionPickData>& out) const {
    out.clear();
    if (pixelCount_ == 0) return;
    auto clamp = [](int64_t v, int hi) { return int(std::clamp<int64_t>(v, 0, hi)); };
    const int x0 = clamp(int64_t(pixelX) - size, width_ - 1), x1 = clamp(int64_t(pixelX) + size, width_ - 1);
    const int y0 = clamp(int64_t(pixelY) - size, height_ - 1), y1 = clamp(int64_t(pixelY) + size, height_ - 1);
    if (touchSlot_.size() != regionSizes_.size()) touchSlot_.assign(regionSizes_.size(), -1);

    std::vector<float>& share = touchShare_;  // 1 / size of each candidate, computed once
    share.clear();
    const int32_t* regions = pixelRegions_.Data();
    for (int y = y0; y <= y1; ++y) {
        const int32_t* row = regions + size_t(y) * size_t(width_);
        for (int x = x0; x <= x1; ++x) {
            const int32_t region = row[x];
            int32_t slot = touchSlot_[size_t(region)];
            if (slot < 0) {
                slot = int32_t(out.size());
                touchSlot_[size_t(region)] = slot;
                out.emplace_back(region);
                share.push_back(1.0f / float(regionSizes_[size_t(region)]));
            }
            ImageRegionPickData& candidate = out[size_t(slot)];
            candidate.SetWeight(candidate.Weight() + share[size_t(slot)]);
        }
    }
    for (const ImageRegionPickData& candidate : out) touchSlot_[size_t(candidate.PixelRegion())] = -1;
    std::stable_sort(out.begin(), out.end(), [](const ImageRegionPickData& a, const ImageRegionPickData& b) {
        return a.Weight() > b.Weight();
    });
}
