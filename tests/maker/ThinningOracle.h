#pragma once
#include <cstdint>
#include <vector>

// The thinning iteration exactly as the rules read, cell by cell, with a full
// snapshot per sub-iteration: slow and plain, the reference for the fast one.
// Rows are counted from the bottom (row 0 first in `grid`).
namespace ThinningOracle {

struct Result {
    std::vector<uint8_t> grid;
    int passes = 0;
};

inline Result Thin(std::vector<uint8_t> grid, int cols, int rows) {
    auto at = [&](const std::vector<uint8_t>& g, int y, int x) { return g[size_t(y) * cols + x] != 0; };
    Result r;
    for (;;) {
        int count = 0;
        for (int sub = 1; sub <= 2; ++sub) {
            const std::vector<uint8_t> snap = grid;
            for (int y = 1; y <= rows - 2; ++y)
                for (int x = 1; x <= cols - 2; ++x) {
                    const bool p2 = at(snap, y, x - 1), p3 = at(snap, y + 1, x - 1), p4 = at(snap, y + 1, x),
                               p5 = at(snap, y + 1, x + 1), p6 = at(snap, y, x + 1), p7 = at(snap, y - 1, x + 1),
                               p8 = at(snap, y - 1, x), p9 = at(snap, y - 1, x - 1);
                    const bool cycle[9] = {p2, p3, p4, p5, p6, p7, p8, p9, p2};
                    int b = 0, a = 0;
                    for (int i = 0; i < 8; ++i) {
                        b += cycle[i];
                        a += !cycle[i] && cycle[i + 1];
                    }
                    bool c = b >= 2 && b <= 6 && a == 1;
                    if (sub == 1)
                        c = c && !(p2 && p4 && p6) && !(p4 && p6 && p8);
                    else
                        c = c && !(p2 && p4 && p8) && !(p2 && p6 && p8);
                    if (c && grid[size_t(y) * cols + x]) {
                        grid[size_t(y) * cols + x] = 0;
                        ++count;
                    }
                }
        }
        ++r.passes;
        if (count == 0) break;
    }
    r.grid = std::move(grid);
    return r;
}

}  // namespace ThinningOracle
