#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "regions/ImageRegionPickData.h"

// A horizontal stretch of one row whose pixels share one region index.
// Columns are half-open: [start, end).
struct RegionRun {
    int32_t start;
    int32_t end;
    int32_t region;
};

// The labelling of one line-art picture into numbered regions, four-connected.
//
// Numbering: a paintable pixel (red 255) whose west and north neighbours are
// not paintable opens a provisional region; provisional indices count those
// pixels in scan order from 1. A region's final index is the provisional
// index of its first pixel in scan order, so indices have gaps. Line pixels
// carry the border index 0. Regions with fewer than minRegionSize pixels are
// merged into the first region found west of their first pixel, within as
// many pixels as they have, or into the border; the border itself takes part.
//
// Besides the per-pixel indices the result keeps the paintable runs of every
// row (with final indices), so that fills and queries need not scan pixels.
class RegionLabeling {
public:
    static constexpr int BorderRegionIndex = 0;

    // Labels an RGBA8 buffer (4 bytes per pixel, row 0 first). Only the red
    // byte is read. False (and an empty result) for sizes that are not
    // positive or do not fit 32-bit pixel indices.
    bool Label(const uint8_t* rgba, int width, int height, int minRegionSize);
    void Clear();

    // The pixels are read eight at a time where the CPU has AVX2, else four
    // at a time. Tests and benchmarks switch the wide reader off to reach the
    // other one; answers whether the wide reader is in use now.
    static bool UseWideRowReader(bool enabled);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int MinRegionSize() const { return minRegionSize_; }
    bool Empty() const { return pixelCount_ == 0; }
    int PixelCount() const { return pixelCount_; }

    // Final region index of every pixel, by pixel index x + y * width.
    std::span<const int32_t> PixelRegions() const { return {pixelRegions_.Data(), size_t(pixelCount_)}; }
    // Pixel count by region index (length LastRegionIndex() + 1); an index
    // that no pixel carries counts 0. Listed on the first call after a
    // labelling; RegionSize answers one index without that.
    std::span<const int32_t> RegionSizes() const;
    int RegionSize(int regionIndex) const;
    // Highest provisional index handed out; indices start at 1.
    int LastRegionIndex() const { return lastRegionIndex_; }
    // Number of distinct indices that some pixel carries (the border included).
    int RegionCount() const { return regionCount_; }

    // Lowest pixel index that carries the region index, or -1.
    int FirstPixel(int regionIndex) const;
    // Last row holding a pixel of the region, or -1.
    int LastRow(int regionIndex) const;

    // The runs of paintable pixels of row y, in column order, carrying final
    // indices. Pixels between runs carry BorderPixelRegion().
    // A row with the same paintable pixels as the row above shares its runs.
    std::span<const RegionRun> RowRuns(int y) const {
        const RowSpan row = rows_[size_t(y)];
        return {runs_.Data() + row.begin, size_t(row.end - row.begin)};
    }
    // Final index of line pixels: 0 unless the border was merged away.
    int BorderPixelRegion() const { return borderPixelRegion_; }

    // The regions under a square window of half-size `size` around a pixel,
    // clamped to the picture: each region weighs the fraction of its pixels
    // inside the window (summed pixel by pixel, rows then columns). Heaviest
    // first; equal weights keep the order in which the visit met them. The
    // border is a candidate like any other. Replaces the contents of `out`.
    void TouchCandidates(int pixelX, int pixelY, int size, std::vector<ImageRegionPickData>& out) const;

private:
    // Storage for the large working arrays. Blocks of 512 KiB or more are
    // mapped on their own, aligned to 2 MiB and offered to the kernel for
    // transparent huge pages, so a first labelling faults in a few large pages
    // instead of thousands of small ones; they go back to the system when
    // freed. Smaller blocks, and any block when mapping fails, come from
    // malloc.
    class LargeBlock {
    public:
        LargeBlock() = default;
        explicit LargeBlock(size_t bytes);
        ~LargeBlock();
        LargeBlock(LargeBlock&& other) noexcept { Swap(other); }
        LargeBlock& operator=(LargeBlock&& other) noexcept {
            LargeBlock(std::move(other)).Swap(*this);
            return *this;
        }
        void* Get() const { return data_; }

    private:
        void Swap(LargeBlock& other) noexcept {
            std::swap(data_, other.data_);
            std::swap(mappedBytes_, other.mappedBytes_);
        }
        void* data_ = nullptr;
        size_t mappedBytes_ = 0;  // 0 when the block came from malloc
    };

    // A growable array of plain values that is not initialised on growth; the
    // passes write every element they later read.
    template <class T>
    class Buffer {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    public:
        T* Data() { return static_cast<T*>(block_.Get()); }
        const T* Data() const { return static_cast<const T*>(block_.Get()); }
        size_t Size() const { return size_; }
        T& operator[](size_t i) { return Data()[i]; }
        const T& operator[](size_t i) const { return Data()[i]; }
        void Clear() { size_ = 0; }
        void Reserve(size_t n) {
            if (n <= capacity_) return;
            const size_t capacity = std::max(n, capacity_ * 2);
            LargeBlock grown(capacity * sizeof(T));
            if (size_) std::copy(Data(), Data() + size_, static_cast<T*>(grown.Get()));
            block_ = std::move(grown);
            capacity_ = capacity;
        }
        void Resize(size_t n) {
            Reserve(n);
            size_ = n;
        }
        // Room must have been reserved.
        void PushUnchecked(const T& value) { Data()[size_++] = value; }

    private:
        LargeBlock block_;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };

    // A stretch of the working arena laid out for one labelling; it never
    // grows past the room laid out for it.
    template <class T>
    class ArenaArray {
    public:
        void Attach(T* data) {
            data_ = data;
            size_ = 0;
        }
        T* Data() { return data_; }
        const T* Data() const { return data_; }
        size_t Size() const { return size_; }
        T& operator[](size_t i) { return data_[i]; }
        const T& operator[](size_t i) const { return data_[i]; }
        void Clear() { size_ = 0; }
        void Resize(size_t n) { size_ = n; }
        void PushUnchecked(const T& value) { data_[size_++] = value; }

    private:
        T* data_ = nullptr;
        size_t size_ = 0;
    };

    // What the first pass learns about a provisional index. The count is first
    // that of the runs that carried it, then (SumIntoRoots) a root's that of
    // its set, and after merging a final index's that of its pixels.
    struct LabelInfo {
        union {
            int32_t westRegion;  // until the merge: index of the run before the opening run in its row
            int32_t firstPixel;  // after it, of a final index: its first pixel in scan order
        };
        union {
            int32_t westGap;  // until the merge: distance from the opening pixel to that run's last pixel
            int32_t lastRow;  // after it, of a final index: the last row holding one of its pixels
        };
        int32_t count;  // pixels
    };

    // westGap when the opening run is the first of its row: no scan reaches.
    static constexpr int32_t kNoWestRun = std::numeric_limits<int32_t>::max();

    // Where a row's runs are in runs_: [begin, end).
    struct RowSpan {
        int32_t begin;
        int32_t end;
    };

    void ConnectRow(RowSpan above, RowSpan row, int32_t alike);
    void SumIntoRoots();
    void MergeSmallRegions();
    void WritePixels();

    int32_t Find(int32_t label);
    int32_t WestRegionOf(const LabelInfo& label) const;
    int32_t FirstBorderPixel() const;
    int LastBorderRow() const;

    int width_ = 0;
    int height_ = 0;
    int minRegionSize_ = 0;
    int pixelCount_ = 0;
    int lastRegionIndex_ = 0;
    int regionCount_ = 0;
    int borderPixelRegion_ = 0;
    int64_t borderCount_ = 0;
    int64_t paintable_ = 0;

    Buffer<int32_t> pixelRegions_;
    // Sizes by index, listed only when asked for: a final index keeps its size
    // in its record.
    mutable Buffer<int32_t> regionSizes_;
    mutable bool sizesListed_ = false;

    // Runs, records and links of a labelling share one block, sized from the
    // exact run count, so a first labelling maps one block instead of three.
    Buffer<std::byte> arena_;
    ArenaArray<RegionRun> runs_;
    std::vector<RowSpan> rows_;
    // Paintable bits of every row, 64 pixels a word.
    Buffer<uint64_t> rowBits_;
    // Per row: 0 when its paintable bits equal those of the row above (a
    // repeat), else how many rows it stands for (itself and its repeats).
    std::vector<int32_t> rowsAlike_;
    // Working arrays by provisional index; the parent links become the final
    // indices once small regions are merged.
    ArenaArray<int32_t> parent_;
    ArenaArray<LabelInfo> labels_;
    // Candidate slot by region index during a touch query; -1 when none.
    mutable std::vector<int32_t> touchSlot_;
    mutable std::vector<float> touchShare_;
};
