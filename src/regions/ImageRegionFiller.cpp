/*
 * Paints regions into the mask texture and clears it when the processor's image changes.
 * FillRegion takes one of two paths: when mask and labelling have the same size, it turns the runs
 * of three neighbouring rows into column spans and writes those; otherwise it tests the pixels one
 * by one. In both, the region's own pixels and nearby line pixels are painted, while pixels of
 * other regions are left alone. The filled state is not stored anywhere but in the mask, from
 * which IsRegionFilled reads it back.
 */
#include "regions/ImageRegionFiller.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "regions/ImageRegionProcessor.h"
#include "regions/RegionLabeling.h"

using Platform::Color;
using Platform::Color32;

namespace {

// Writes one colour over a stretch of pixels. A colour of four equal bytes
// (white, the usual mask colour) goes through memset, which writes whole cache
// lines without reading them first.
void FillPixels(Color32* out, size_t n, Color32 color) {
    // Alpha counts too: opaque white, four times 255, takes this path, but opaque grey 128, 128,
    // 128, 255 does not.
    if (color.r == color.g && color.g == color.b && color.b == color.a) {
        std::memset(static_cast<void*>(out), color.r, n * sizeof(Color32));
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    uint32_t word;
    // Copying the bytes keeps their memory order, so the stores below write r, g, b, a as a plain
    // assignment would.
    std::memcpy(&word, &color, 4);
    const __m128i four = _mm_set1_epi32(int(word));
    // Unaligned stores, because a span may begin at any column. With n = 10 this writes 8 pixels
    // and the loop below the last 2; without SSE2 that loop writes them all.
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
#endif
    for (; i < n; ++i) out[i] = color;
}

struct Span {
    int32_t start, end;  // half-open columns
};
struct Segment {
    int32_t start, end, region;
};

// Row y as segments of equal region index covering the whole row.
void RowSegments(const RegionLabeling& labeling, int y, std::vector<Segment>& out) {
    out.clear();
    const int32_t border = labeling.BorderPixelRegion();
    // Joins a piece to the previous one when both have the same region, so neighbouring segments
    // always differ and WestReach need look back just one segment. Runs [2,5) and [5,7) of region
    // 3 in a row of 10 give border [0,2), region 3 [2,7), border [7,10). The runs must come in
    // column order without overlap.
    auto push = [&](int32_t start, int32_t end, int32_t region) {
        if (!out.empty() && out.back().region == region)
            out.back().end = end;
        else
            out.push_back({start, end, region});
    };
    int32_t x = 0;
    for (const RegionRun& run : labeling.RowRuns(y)) {
        if (run.start > x) push(x, run.start, border);
        push(run.start, run.end, run.region);
        x = run.end;
    }
    if (x < labeling.Width()) push(x, labeling.Width(), border);
}

// The pixels of a row whose west scan, looking at most `reach` pixels, meets
// `region`: the region's own segments, and the first `reach` pixels of a line
// segment that follows one (reach 0: own segments only).
void WestReach(const std::vector<Segment>& row, int32_t region, int reach, std::vector<Span>& out) {
    // With region 4 at [2,6), a line at [6,11) and reach 3, the result is [2,6) and [6,9): the
    // pixel at 8 looks at 7, 6 and 5 and meets the region, the one at 9 does not. Spans come out
    // in column order, as AppendOnLines needs.
    out.clear();
    for (size_t i = 0; i < row.size(); ++i) {
        const Segment& s = row[i];
        if (s.region == region)
            out.push_back({s.start, s.end});
        else if (s.region == 0 && reach >= 1 && i > 0 && row[i - 1].region == region)
            out.push_back({s.start, std::min(s.end, s.start + reach)});
    }
}

// Appends the parts of `spans` that lie in line segments of `row`.
void AppendOnLines(const std::vector<Segment>& row, const std::vector<Span>& spans, std::vector<Span>& out) {
    // Walks both sorted lists together and moves on from whichever piece ends first. Spans [2,6)
    // and [6,9) against a line at [6,11) add just [6,9). Limiting them to lines matters because
    // the spans come from a neighbouring row and may lie over another region in this one.
    size_t i = 0, j = 0;
    while (i < row.size() && j < spans.size()) {
        if (row[i].region == 0) {
            const int32_t lo = std::max(row[i].start, spans[j].start), hi = std::min(row[i].end, spans[j].end);
            if (lo < hi) out.push_back({lo, hi});
        }
        if (row[i].end < spans[j].end)
            ++i;
        else
            ++j;
    }
}

}  // namespace

void ImageRegionFiller::Awake() {
    ResetRegions();
    BeginListeningToProcessorEvents();
}

void ImageRegionFiller::OnDestroy() { EndListeningToProcessorEvents(); }

void ImageRegionFiller::BeginListeningToProcessorEvents() {
    // Remembered separately because processor can be reassigned; the listener must be removed from
    // the processor it was added to.
    listenedProcessor_ = processor;
    if (auto* p = listenedProcessor_.Get()) p->ImageChanged.Add(this, &ImageRegionFiller::ProcessorImageChanged);
}

void ImageRegionFiller::EndListeningToProcessorEvents() {
    if (auto* p = listenedProcessor_.Get()) p->ImageChanged.Remove(this, &ImageRegionFiller::ProcessorImageChanged);
    listenedProcessor_ = nullptr;
}

void ImageRegionFiller::ProcessorImageChanged(ImageRegionProcessor* sender) {
    // After such a reassignment the former processor's changes no longer concern this mask.
    if (sender != processor.Get()) return;
    ResetRegions();
}

void ImageRegionFiller::ResetRegions() {
    ImageRegionProcessor* p = processor.Get();
    Platform::Texture2D* mask = targetTexture.Get();
    // Without a processor, image or mask nothing is cleared and neither event is sent.
    if (!p || !p->Image() || !mask) return;
    Platform::Events::Notify(WillResetRegions, this);
    const int width = p->Image()->width(), height = p->Image()->height();
    if (mask->width() == width && mask->height() == height) {
        // Transparent black is all zero bytes: one plain pass.
        std::span<Color32> pixels = mask->Pixels();
        std::memset(static_cast<void*>(pixels.data()), 0, pixels.size_bytes());
    } else {
        mask->Reinitialize(width, height);  // leaves every pixel transparent black
    }
    mask->Apply();
    Platform::Events::Notify(DidResetRegions, this);
}

void ImageRegionFiller::FillRegion(int regionIndex) {
    ImageRegionProcessor* p = processor.Get();
    Platform::Texture2D* mask = targetTexture.Get();
    // These early returns send no events. A region index without pixels does send both, although
    // nothing is painted.
    if (regionIndex == ImageRegionProcessor::BorderRegionIndex || !p || !mask) return;
    // Without labels (no image was ever given) there is nothing to fill.
    const RegionLabeling* labeling = p->Labeling();
    if (!labeling) return;
    Platform::Events::Notify(WillFillRegion, this, regionIndex);
    std::span<Color32> pixels = mask->Pixels();
    // FillFromRuns computes mask positions from the labelling's width and height, so a mask of
    // another size would get shifted rows or writes past its end.
    if (mask->width() == labeling->Width() && pixels.size() == size_t(labeling->PixelCount()))
        FillFromRuns(*labeling, regionIndex, pixels);
    else
        FillPixelByPixel(labeling->PixelRegions(), regionIndex, pixels);
    mask->Apply();
    Platform::Events::Notify(DidFillRegion, this, regionIndex);
}

// Writes only the covered pixels, worked out row by row from the runs of the
// labelling: the region's own rows and one row above and below.
void ImageRegionFiller::FillFromRuns(const RegionLabeling& labeling, int regionIndex, std::span<Color32> mask) const {
    const int first = labeling.FirstPixel(regionIndex);
    // A negative first pixel means there is nothing to paint for this index.
    if (first < 0) return;
    const int width = labeling.Width(), height = labeling.Height();
    // The first pixel in pixel order lies in the region's first row: with width 100 and first
    // pixel 1234 that is row 12, so filling starts at row 11. With last row 20 it ends at row 21,
    // both held inside the image.
    const int y0 = std::max(0, first / width - 1), y1 = std::min(height - 1, labeling.LastRow(regionIndex) + 1);
    // A line pixel directly after the region is painted even when maxBorderSize is 0. A value of 3
    // gives a west reach of 3 and a side reach of 2; 0 and 1 both give 1 and 0.
    const int westReach = std::max(maxBorderSize, 1);
    // North and south: the pixel itself, or the west scan from it with one less.
    const int sideReach = maxBorderSize > 1 ? maxBorderSize - 1 : 0;
    const Color32 fill = filledRegionColor.ToColor32();

    std::vector<Segment> above, row, below;
    std::vector<Span> covered, reach, sides;
    // The three lists form a window that moves down the image. Above and row are prepared here,
    // and the loop adds one new row below each time.
    if (y0 > 0) RowSegments(labeling, y0 - 1, above);
    RowSegments(labeling, y0, row);
    for (int y = y0; y <= y1; ++y) {
        if (y + 1 < height)
            RowSegments(labeling, y + 1, below);
        else
            below.clear();

        covered.clear();
        WestReach(row, regionIndex, westReach, covered);
        // One pixel on this side, whatever maxBorderSize is: a line [6,11) followed by the region
        // at 11 gets column 10 painted.
        for (size_t i = 0; i + 1 < row.size(); ++i)  // east: the last line pixel before the region
            if (row[i].region == 0 && row[i + 1].region == regionIndex) covered.push_back({row[i].end - 1, row[i].end});
        if (y > 0) {
            // The row above is searched with the side reach, and what it finds is painted in the
            // current row, where that row has line pixels. The row below is treated the same way.
            WestReach(above, regionIndex, sideReach, reach);
            AppendOnLines(row, reach, covered);
        }
        if (y + 1 < height) {
            WestReach(below, regionIndex, sideReach, reach);
            AppendOnLines(row, reach, covered);
        }
        Color32* out = mask.data() + size_t(y) * size_t(width);
        // Spans from different directions may overlap, which does no harm because they write the
        // same colour.
        for (const Span& s : covered) FillPixels(out + s.start, size_t(s.end - s.start), fill);

        // After both swaps above holds the current row and row the one below, so this order
        // matters. The old above list becomes below and is refilled or cleared at the next step,
        // reusing its memory.
        std::swap(above, row);
        std::swap(row, below);
    }
}

void ImageRegionFiller::FillPixelByPixel(std::span<const int32_t> regions, int regionIndex,
                                         std::span<Color32> mask) const {
    // Mask and labelling may differ in size here; the shorter one sets the end.
    const size_t n = std::min(regions.size(), mask.size());
    const Color32 fill = filledRegionColor.ToColor32();
    for (size_t p = 0; p < n; ++p)
        if (PixelRequiresFilling(mask[p], regions, int(p), regionIndex)) mask[p] = fill;
}

bool ImageRegionFiller::PixelRequiresFilling(Color32 color, std::span<const int32_t> pixelRegions, int pixelIndex,
                                             int regionIndex) const {
    // A pixel that already has the fill colour needs no write, which spares the four scans.
    if (color == filledRegionColor.ToColor32()) return false;
    return PixelRegionRequiresFilling(pixelRegions, pixelIndex, regionIndex);
}

bool ImageRegionFiller::PixelRegionRequiresFilling(std::span<const int32_t> pixelRegions, int pixelIndex,
                                                   int regionIndex) const {
    if (pixelIndex < 0 || size_t(pixelIndex) >= pixelRegions.size()) return false;
    const int own = pixelRegions[size_t(pixelIndex)];
    if (own == regionIndex) return true;
    // Pixels of another region are never painted; from here on the pixel lies on a line.
    if (own != ImageRegionProcessor::BorderRegionIndex) return false;
    const Platform::Texture2D* mask = targetTexture.Get();
    const int width = mask ? mask->width() : 0;
    const int m = maxBorderSize;
    return ImageRegionProcessor::GetWestPixelRegionIndex(pixelRegions, pixelIndex, width, m) == regionIndex ||
           ImageRegionProcessor::GetNorthPixelRegionIndex(pixelRegions, pixelIndex, width, m) == regionIndex ||
           ImageRegionProcessor::GetEastPixelRegionIndex(pixelRegions, pixelIndex, width, m) == regionIndex ||
           ImageRegionProcessor::GetSouthPixelRegionIndex(pixelRegions, pixelIndex, width, m) == regionIndex;
}

bool ImageRegionFiller::IsRegionFilled(int regionIndex) const {
    ImageRegionProcessor* p = processor.Get();
    const Platform::Texture2D* mask = targetTexture.Get();
    if (regionIndex == ImageRegionProcessor::BorderRegionIndex || !p || !mask) return false;
    const RegionLabeling* labeling = p->Labeling();
    if (!labeling) return false;
    const int first = labeling->FirstPixel(regionIndex);
    const auto& pixels = mask->GetPixels32();
    // A mask smaller than the drawing may not contain the pixel; the region then counts as not
    // filled.
    if (first < 0 || size_t(first) >= pixels.size()) return false;
    return IsPixelFilled(pixels[size_t(first)]);
}

bool ImageRegionFiller::IsRegionFilled(int pixelX, int pixelY) const {
    const Platform::Texture2D* mask = targetTexture.Get();
    // Looks at the mask alone, so a painted line pixel counts as filled too.
    return mask && IsPixelFilled(mask->GetPixel32(pixelX, pixelY));
}

bool ImageRegionFiller::IsPixelFilled(Color pixelColor) const {
    using Platform::Mathf::RoundToInt;
    // Rounding to whole levels absorbs small float differences: 0.8001 and 0.7999 both become 204.
    return RoundToInt(pixelColor.Grayscale() * 255.0f) == RoundToInt(filledRegionColor.Grayscale() * 255.0f);
}

bool ImageRegionFiller::IsPixelFilled(Color32 pixelColor) const {
    return IsPixelFilled(Color::FromColor32(pixelColor));
}
