#include "regions/RegionLabeling.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TIVO_REGIONS_ASAN 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TIVO_REGIONS_AVX2 1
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

// The paintable bits of one row, 64 pixels a word, and the number of runs in
// it (a run starts where a paintable pixel follows a line pixel or the row's
// start).
int64_t RowBitsPortable(const uint8_t* row, int width, uint64_t* bits) {
    const int wordCount = (width + 63) / 64;
    uint64_t carry = 0;
    int64_t runs = 0;
    for (int w = 0; w < wordCount; ++w) {
        bits[w] = PaintableBits(row + size_t(w) * 64 * 4, std::min(64, width - w * 64));
        runs += __builtin_popcountll(bits[w] & ~((bits[w] << 1) | carry));
        carry = bits[w] >> 63;
    }
    return runs;
}

#ifdef TIVO_REGIONS_AVX2
// The same with eight pixels a step and the CPU's population count.
__attribute__((target("avx2,popcnt"))) int64_t RowBitsAvx2(const uint8_t* row, int width, uint64_t* bits) {
    const int wordCount = (width + 63) / 64;
    const __m256i redMask = _mm256_set1_epi32(0xFF);
    uint64_t carry = 0;
    int64_t runs = 0;
    for (int w = 0; w < wordCount; ++w) {
        const uint8_t* pixels = row + size_t(w) * 64 * 4;
        uint64_t word = 0;
        if (width - w * 64 >= 64) {
            for (int k = 0; k < 8; ++k) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 32 * k));
                const __m256i red = _mm256_cmpeq_epi32(_mm256_and_si256(v, redMask), redMask);
                word |= uint64_t(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(red)))) << (8 * k);
            }
        } else {
            word = PaintableBits(pixels, width - w * 64);
        }
        bits[w] = word;
        runs += _mm_popcnt_u64(word & ~((word << 1) | carry));
        carry = word >> 63;
    }
    return runs;
}
#endif

using RowBitsKernel = int64_t (*)(const uint8_t*, int, uint64_t*);
bool CpuHasWideRowReader() {
#ifdef TIVO_REGIONS_AVX2
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}
std::atomic<bool> wideRowReader{CpuHasWideRowReader()};
RowBitsKernel RowBitsOf() {
#ifdef TIVO_REGIONS_AVX2
    if (wideRowReader.load(std::memory_order_relaxed)) return RowBitsAvx2;
#endif
    return RowBitsPortable;
}

constexpr size_t kWriteOvershoot = 4;

#if TIVO_REGIONS_ASAN
constexpr size_t kArenaGap = 64;
#else
constexpr size_t kArenaGap = 0;
#endif

// Writes one index over [begin, end) of a row in groups of four, at least one
// group, so up to kWriteOvershoot - 1 pixels past `end` are overwritten too.
inline void FillGroups(int32_t* row, int32_t begin, int32_t end, int32_t value) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(value);
    int32_t x = begin;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
        x += 4;
    } while (x < end);
#else
    for (int32_t x = begin; x < begin + int32_t(kWriteOvershoot) || x < end; ++x) row[x] = value;
#endif
}

}  // namespace

bool RegionLabeling::UseWideRowReader(bool enabled) {
    const bool usable = enabled && CpuHasWideRowReader();
    wideRowReader.store(usable, std::memory_order_relaxed);
    return usable;
}

RegionLabeling::LargeBlock::LargeBlock(size_t bytes) {
    [[maybe_unused]] constexpr size_t kHugePage = size_t(2) << 20;
    // From a quarter of a huge page on, one huge page costs less than the
    // small-page faults it replaces (each small fault costs about as much as
    // zeroing 16 KiB).
    [[maybe_unused]] constexpr size_t kHugePageFrom = kHugePage / 4;
    if (bytes == 0) bytes = 1;
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !TIVO_REGIONS_ASAN
    // (Under the address sanitizer everything comes from malloc, which it
    // watches.)
    if (bytes >= kHugePageFrom) {
        // Whole huge pages, so the tail is not left to small ones; the mapping
        // is trimmed to the aligned part.
        const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
            const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
            if (aligned > start) munmap(mapped, aligned - start);
            if (const size_t tail = kHugePage - (aligned - start); tail > 0)
                munmap(reinterpret_cast<void*>(aligned + rounded), tail);
            data_ = reinterpret_cast<void*>(aligned);
            mappedBytes_ = rounded;
            madvise(data_, rounded, MADV_HUGEPAGE);  // advice only: failure leaves small pages
            return;
        }
    }
#endif
    data_ = std::malloc(bytes);
    if (!data_) throw std::bad_alloc();
}

RegionLabeling::LargeBlock::~LargeBlock() {
#if TIVO_REGIONS_ASAN
    // The poisoned gaps of an arena must not outlive it.
    if (data_) ASAN_UNPOISON_MEMORY_REGION(data_, malloc_usable_size(data_));
#endif
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (mappedBytes_ > 0) {
        munmap(data_, mappedBytes_);
        return;
    }
#endif
    std::free(data_);
}

void RegionLabeling::Clear() {
    width_ = height_ = minRegionSize_ = pixelCount_ = 0;
    lastRegionIndex_ = regionCount_ = borderPixelRegion_ = 0;
    borderCount_ = 0;
    regionSizes_.Clear();
    sizesListed_ = false;
    runs_.Clear();
    rows_.clear();
}

bool RegionLabeling::Label(const uint8_t* rgba, int width, int height, int minRegionSize) {
    Clear();
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (!rgba || width <= 0 || height <= 0 || pixels > std::numeric_limits<int32_t>::max()) return false;
    width_ = width;
    height_ = height;
    minRegionSize_ = minRegionSize;
    pixelCount_ = int(pixels);

    // The paintable bits of every row, 64 pixels a word, and from them the
    // exact number of runs that will be stored: a run starts where a paintable
    // pixel follows a line pixel (or the row's start), and a row with the same
    // bits as the row above stores nothing but shares that row's runs. So the
    // runs, and the provisional indices (each run opens at most one), are
    // sized once.
    const int wordCount = (width + 63) / 64;
    rowBits_.Resize(size_t(wordCount) * size_t(height));
    rowsAlike_.resize(size_t(height));
    const RowBitsKernel rowBitsOf = RowBitsOf();
    int64_t runCount = 0;
    int stored = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        uint64_t* bits = rowBits_.Data() + size_t(y) * size_t(wordCount);
        const int64_t rowRuns = rowBitsOf(row, width, bits);
        if (y > 0 && std::equal(bits, bits + wordCount, bits - wordCount)) {
            rowsAlike_[size_t(y)] = 0;
            ++rowsAlike_[size_t(stored)];
        } else {
            rowsAlike_[size_t(y)] = 1;
            stored = y;
            runCount += rowRuns;
        }
    }

    // Each run opens at most one provisional index; index 0 is spare.
    // Under the address sanitizer a poisoned gap follows each stretch, so an
    // overrun into the next one is still caught.
    auto roundUp = [](size_t bytes) { return (bytes + 63) & ~size_t(63); };
    const size_t records = size_t(runCount) + 1;
    const size_t runBytes = roundUp(size_t(runCount) * sizeof(RegionRun)) + kArenaGap;
    const size_t labelBytes = roundUp(records * sizeof(LabelInfo)) + kArenaGap;
    const size_t parentBytes = records * sizeof(int32_t);
    arena_.Clear();
    arena_.Resize(runBytes + labelBytes + parentBytes + kArenaGap);
    std::byte* arena = arena_.Data();
    runs_.Attach(reinterpret_cast<RegionRun*>(arena));
    labels_.Attach(reinterpret_cast<LabelInfo*>(arena + runBytes));
    parent_.Attach(reinterpret_cast<int32_t*>(arena + runBytes + labelBytes));
#if TIVO_REGIONS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(arena, arena_.Size());
    ASAN_POISON_MEMORY_REGION(arena + size_t(runCount) * sizeof(RegionRun),
                              runBytes - size_t(runCount) * sizeof(RegionRun));
    ASAN_POISON_MEMORY_REGION(arena + runBytes + records * sizeof(LabelInfo),
                              labelBytes - records * sizeof(LabelInfo));
    ASAN_POISON_MEMORY_REGION(arena + runBytes + labelBytes + parentBytes, kArenaGap);
#endif
    parent_.PushUnchecked(0);
    labels_.PushUnchecked(LabelInfo{0, kNoWestRun, 0});
    rows_.resize(size_t(height));
    paintable_ = 0;

    // Runs from the paintable bits: a run ends where a line pixel follows a
    // paintable one (or the row's end). Each run of a repeated row is joined to
    // the run above it alone, so the rows that repeat a row only multiply the
    // pixels of its runs.
    RowSpan above{0, 0};
    for (int y = 0; y < height; ++y) {
        const int32_t alike = rowsAlike_[size_t(y)];
        if (alike == 0) {
            rows_[size_t(y)] = above;
            continue;
        }
        const uint64_t* bits = rowBits_.Data() + size_t(y) * size_t(wordCount);
        RegionRun* runs = runs_.Data();
        const int32_t begin = int32_t(runs_.Size());
        int32_t started = begin, ended = begin;
        uint64_t carry = 0;
        for (int w = 0; w < wordCount; ++w) {
            const int base = w * 64;
            const uint64_t west = (bits[w] << 1) | carry;
            carry = bits[w] >> 63;
            for (uint64_t starts = bits[w] & ~west; starts; starts &= starts - 1)
                runs[started++] = RegionRun{base + LowestBit(starts), width, 0};
            for (uint64_t ends = ~bits[w] & west; ends; ends &= ends - 1) runs[ended++].end = base + LowestBit(ends);
        }
        runs_.Resize(size_t(started));
        const RowSpan row{begin, started};
        ConnectRow(above, row, alike);
        rows_[size_t(y)] = row;
        above = row;
    }

    borderCount_ = int64_t(pixelCount_) - paintable_;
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

// Joins the runs of row y to those of the row above, four-connected. A run
// over exactly one run above takes that run's index as it stands; only a run
// that touches more looks up roots and joins their sets. Pixels and the last
// row are recorded at the index a run carries and summed into roots later
// (SumIntoRoots), so joins move nothing. The row stands for `alike` rows: it
// and the rows after it that repeat it.
void RegionLabeling::ConnectRow(RowSpan above, RowSpan row, int32_t alike) {
    const int32_t prevBegin = above.begin, prevEnd = above.end;
    const int32_t begin = row.begin, end = row.end;
    RegionRun* runs = runs_.Data();
    int32_t* parent = parent_.Data();
    LabelInfo* labels = labels_.Data();
    int64_t paintable = 0;
    if (prevBegin == prevEnd) {
        // Nothing above: every run opens a region of its own pixels, and the
        // west neighbour of each is the run before it.
        const int32_t first = lastRegionIndex_ + 1, count = end - begin;
        int32_t* __restrict newParent = parent + first;
        LabelInfo* __restrict opened = labels + first;
        RegionRun* __restrict rowRuns = runs + begin;
        // The first run has no run to its west; every other one has the run
        // before it, whose last pixel is `westLast`.
        if (count == 0) return;
        int32_t westLast = rowRuns[0].start - kNoWestRun;
        for (int32_t t = 0; t < count; ++t) {
            const int32_t a = rowRuns[t].start, b = rowRuns[t].end;
            const int32_t c = first + t;
            const int32_t pixels = (b - a) * alike;
            newParent[t] = c;
            LabelInfo& info = opened[t];
            info.westRegion = c - 1;
            info.westGap = a - westLast;
            info.count = pixels;
            rowRuns[t].region = c;
            westLast = b - 1;
            paintable += pixels;
        }
        opened[0].westRegion = 0;
        lastRegionIndex_ += count;
        parent_.Resize(parent_.Size() + size_t(count));
        labels_.Resize(labels_.Size() + size_t(count));
        paintable_ += paintable;
        return;
    }
    // Pixels of consecutive runs with one index are summed here before they
    // are recorded, so a row of one region does not wait on memory.
    int32_t pendingLabel = 0, pendingCount = 0;
    auto flush = [&] {
        if (pendingCount == 0) return;
        labels[pendingLabel].count += pendingCount * alike;
        paintable += pendingCount * alike;
    };
    // The two rows never overlap in the run array.
    const RegionRun* __restrict north = runs + prevBegin;
    RegionRun* __restrict current = runs + begin;
    const int32_t northCount = prevEnd - prevBegin, count = end - begin;
    int32_t last = lastRegionIndex_;
    int32_t j = 0;
    for (int32_t t = 0; t < count; ++t) {
        const int32_t a = current[t].start, b = current[t].end;
        while (j < northCount && north[j].end <= a) ++j;
        int32_t c;
        // The run's first pixel takes the north index when it has one, and
        // opens a new provisional region otherwise.
        int32_t k = j;
        if (j < northCount && north[j].start <= a) {
            c = north[j].region;
            ++k;
        } else {
            c = ++last;
            parent[c] = c;
            labels[c] = t == 0 ? LabelInfo{0, kNoWestRun, 0}
                               : LabelInfo{current[t - 1].region, a - (current[t - 1].end - 1), 0};
        }
        if (k < northCount && north[k].start < b) {
            c = Find(c);
            for (; k < northCount && north[k].start < b; ++k) {
                const int32_t r = Find(north[k].region);
                if (r < c) {
                    parent[c] = r;
                    c = r;
                } else if (r > c) {
                    parent[r] = c;
                }
            }
            // The last run overlapped may reach under the next run of this row.
            j = k - 1;
        }
        current[t].region = c;
        if (c != pendingLabel) {
            flush();
            pendingLabel = c;
            pendingCount = 0;
        }
        pendingCount += b - a;
    }
    flush();
    lastRegionIndex_ = last;
    parent_.Resize(size_t(last) + 1);
    labels_.Resize(size_t(last) + 1);
    paintable_ += paintable;
}

// Moves every index's pixels into its root. Parents have lower
// indices, so going down from the highest index each entry is complete
// (its children, all higher, are done) before it is moved up.
void RegionLabeling::SumIntoRoots() {
    const int32_t* parent = parent_.Data();
    LabelInfo* labels = labels_.Data();
    for (int32_t k = lastRegionIndex_; k > 0; --k) {
        const int32_t p = parent[k];
        if (p == k) continue;
        labels[p].count += labels[k].count;
    }
}

// The west scan from the first pixel of a small region: the first region met
// within as many pixels as the region has (at least one) to the west, not past
// the row's start. Only line pixels lie between a run and the one before it,
// whose index is known when the region opens. Answers a provisional index, 0
// when the scan finds nothing.
inline int32_t RegionLabeling::WestRegionOf(const LabelInfo& label) const {
    return label.westGap > std::max(label.count, 1) ? 0 : label.westRegion;
}

// Pixel index of the first line pixel in scan order, or -1.
int32_t RegionLabeling::FirstBorderPixel() const {
    for (int y = 0; y < height_; ++y) {
        const std::span<const RegionRun> runs = RowRuns(y);
        if (runs.empty() || runs[0].start > 0) return y * width_;
        if (runs[0].end < width_) return y * width_ + runs[0].end;
    }
    return -1;
}

int RegionLabeling::LastBorderRow() const {
    for (int y = height_ - 1; y >= 0; --y) {
        const std::span<const RegionRun> runs = RowRuns(y);
        const bool full = runs.size() == 1 && runs[0].start == 0 && runs[0].end == width_;
        if (!full) return y;
    }
    return -1;
}

// Decides the final index of every provisional one, in place of its parent
// link, and the size of every final index, kept in its LabelInfo with its
// first pixel (and later its last row); index 0's in the spare entry 0.
void RegionLabeling::MergeSmallRegions() {
    SumIntoRoots();
    const int64_t minSize = minRegionSize_;
    const int32_t minSize32 = minRegionSize_;

    // Every pixel before the first line pixel is paintable, so the border's
    // target is the region holding pixel (0, 0). When that region is small too
    // it merges into the border (its first pixel is in column 0): a loop, which
    // resolves to the border.
    int32_t border = 0;
    const int32_t firstBorderPixel = borderCount_ > 0 ? FirstBorderPixel() : -1;
    if (borderCount_ > 0 && borderCount_ < minSize && firstBorderPixel % width_ != 0) {
        // The first line pixel ends the first run of its row.
        const int32_t t = Find(RowRuns(firstBorderPixel / width_)[0].region);
        if (labels_[size_t(t)].count >= minSize) border = t;
    }
    borderPixelRegion_ = border;

    int32_t* final = parent_.Data();
    LabelInfo* labels = labels_.Data();
    final[0] = border;
    labels[0].firstPixel = -1;
    // What merges into index 0, kept apart since it can be most regions.
    int64_t zeroCount = 0;
    int kept = 0;
    // Parents and merge targets have lower indices, so their entries already
    // hold final indices when k is reached; nothing is added to an index
    // before its own turn.
    const int32_t last = lastRegionIndex_;
    // The final index of k - 1, kept at hand: a small region's west is most
    // often the index just before it, and reading it back from memory would
    // make every step wait for the last one's store.
    int32_t previous = border;
    for (int32_t k = 1; k <= last; ++k) {
        const int32_t up = final[k];
        if (up != k) {
            previous = up == k - 1 ? previous : final[up];
            final[k] = previous;
            continue;
        }
        LabelInfo& info = labels[k];
        const int32_t count = info.count;
        if (count >= minSize32) {
            // Its west is not needed any more: the field takes its first pixel.
            info.firstPixel = -1;
            ++kept;
            previous = k;
            continue;
        }
        const int32_t west = WestRegionOf(info);
        const int32_t target = west == k - 1 ? previous : final[west];
        final[k] = target;
        previous = target;
        if (target == 0) {
            zeroCount += count;
        } else {
            // A kept region, whose first pixel comes before this one's.
            labels[target].count += count;
        }
    }
    labels[0].count += int32_t(zeroCount);
    labels[border].count += int32_t(borderCount_);
    regionCount_ = kept + (final[0] == 0 && labels[0].count > 0 ? 1 : 0);
}

void RegionLabeling::WritePixels() {
    // Room past the last pixel for the overshoot of the last segment.
    pixelRegions_.Resize(size_t(pixelCount_) + kWriteOvershoot);
    int32_t* out = pixelRegions_.Data();
    RegionRun* runs = runs_.Data();
    const int32_t* final = parent_.Data();
    const int32_t border = borderPixelRegion_, width = width_;
    // First pixels and last rows of final indices: every index with pixels has
    // runs, except a border of line pixels alone. The merge set the first
    // pixels to -1.
    LabelInfo* labels = labels_.Data();
    labels[border].lastRow = -1;
    // Gaps and runs alternate in column order; neighbours with one index are
    // joined into one segment (runs merged into the border leave whole rows of
    // one index). Each segment is written with whole groups of four from its
    // start: what a group writes past a segment's end the next segment
    // overwrites (the next row's, for the last one). A repeated row copies the
    // row above, whose runs it shares and which is complete by then.
    for (int y = 0; y < height_; ++y) {
        int32_t* row = out + size_t(y) * size_t(width);
        if (rowsAlike_[size_t(y)] == 0) {
            std::memcpy(row, row - width, size_t(width) * sizeof(int32_t));
            continue;
        }
        const int lastRow = y + rowsAlike_[size_t(y)] - 1;
        const int32_t rowBase = y * width;
        int32_t x = 0, segmentStart = 0, segmentValue = border;
        // Run fields are read before the row is written: the stores could
        // otherwise be taken for changes to the runs.
        for (int32_t i = rows_[size_t(y)].begin, end = rows_[size_t(y)].end; i < end; ++i) {
            const int32_t start = runs[i].start, stop = runs[i].end;
            const int32_t region = final[runs[i].region];
            runs[i].region = region;
            LabelInfo& info = labels[region];
            info.lastRow = lastRow;
            if (info.firstPixel < 0) info.firstPixel = rowBase + start;
            if (start > x && segmentValue != border) {
                FillGroups(row, segmentStart, x, segmentValue);
                segmentStart = x;
                segmentValue = border;
            }
            if (region != segmentValue) {
                if (start > segmentStart) FillGroups(row, segmentStart, start, segmentValue);
                segmentStart = start;
                segmentValue = region;
            }
            x = stop;
        }
        if (x < width && segmentValue != border) {
            FillGroups(row, segmentStart, x, segmentValue);
            segmentStart = x;
            segmentValue = border;
        }
        FillGroups(row, segmentStart, width, segmentValue);
    }
    pixelRegions_.Resize(size_t(pixelCount_));
    if (borderCount_ > 0) {
        LabelInfo& info = labels[border];
        info.lastRow = std::max(info.lastRow, LastBorderRow());
        const int32_t first = FirstBorderPixel();
        if (info.firstPixel < 0 || first < info.firstPixel) info.firstPixel = first;
    }
}

int RegionLabeling::RegionSize(int regionIndex) const {
    if (pixelCount_ == 0 || regionIndex < 0 || regionIndex > lastRegionIndex_) return 0;
    // A final index is its own final index; the others carry no pixel.
    if (parent_[size_t(regionIndex)] != regionIndex) return 0;
    return labels_[size_t(regionIndex)].count;
}

std::span<const int32_t> RegionLabeling::RegionSizes() const {
    if (pixelCount_ == 0) return {};
    if (!sizesListed_) {
        const size_t n = size_t(lastRegionIndex_) + 1;
        regionSizes_.Resize(n);
        for (size_t k = 0; k < n; ++k) regionSizes_[k] = RegionSize(int(k));
        sizesListed_ = true;
    }
    return {regionSizes_.Data(), regionSizes_.Size()};
}

int RegionLabeling::FirstPixel(int regionIndex) const {
    if (RegionSize(regionIndex) == 0) return -1;
    return labels_[size_t(regionIndex)].firstPixel;
}

int RegionLabeling::LastRow(int regionIndex) const {
    if (RegionSize(regionIndex) == 0) return -1;
    return labels_[size_t(regionIndex)].lastRow;
}

void RegionLabeling::TouchCandidates(int pixelX, int pixelY, int size, std::vector<ImageRegionPickData>& out) const {
    out.clear();
    if (pixelCount_ == 0) return;
    auto clamp = [](int64_t v, int hi) { return int(std::clamp<int64_t>(v, 0, hi)); };
    const int x0 = clamp(int64_t(pixelX) - size, width_ - 1), x1 = clamp(int64_t(pixelX) + size, width_ - 1);
    const int y0 = clamp(int64_t(pixelY) - size, height_ - 1), y1 = clamp(int64_t(pixelY) + size, height_ - 1);
    if (touchSlot_.size() != size_t(lastRegionIndex_) + 1) touchSlot_.assign(size_t(lastRegionIndex_) + 1, -1);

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
                // A pixel carries a final index, whose count is its size.
                share.push_back(1.0f / float(labels_[size_t(region)].count));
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
