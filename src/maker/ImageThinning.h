#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/Texture2D.h"

// Reduces a black-and-white picture to lines one pixel wide (two-sub-iteration
// parallel thinning of the Zhang-Suen kind). Every sub-iteration decides all
// cells from a snapshot of the grid taken before it, so the result does not
// depend on the visiting order; passes repeat until one removes nothing.
//
// The grid is packed 64 cells to a word and each sub-iteration decides a whole
// word with bitwise logic; words whose 3 x 3 block of words did not change since
// the same sub-iteration last looked at them are skipped, since their answer
// cannot have changed. The result is the same as visiting every cell.
class ImageThinning {
public:
    // Line pixels are anything but opaque white. Returns a new readable texture
    // of the same size (owned by the asset registry) with opaque black line pixels
    // one pixel wide on opaque white; the input is not changed. The pixels are not
    // uploaded (Apply) here: callers that show the texture do that.
    static Platform::Texture2D* ZhangSuenThinning(const Platform::Texture2D& img);

    struct Stats {
        int passes = 0;       // passes run, the last one removing nothing
        int64_t removed = 0;  // cells cleared in all
    };

    // The same on a grid of cells (row-major, row 0 first, nonzero = line),
    // thinned in place.
    static Stats Thin(std::vector<uint8_t>& cells, int width, int height);
};
