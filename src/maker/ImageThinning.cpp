#include "maker/ImageThinning.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/Assets.h"

using Platform::Color32;
using Platform::Texture2D;

namespace {

// Cells packed 64 to a word, bit i of word j = column 64 (j - 1) + i; every row
// has one zero word on each side so that neighbours across word edges need no
// special case.
struct BitGrid {
    int width = 0, height = 0;
    int words = 0;   // words of cells per row
    int stride = 0;  // words + 2
    std::vector<uint64_t> bits;
    std::vector<uint64_t> visitMask;  // per word of a row: the columns 1 .. width - 2
    // Sub-iteration in which a word (or any word of a row) last lost cells.
    std::vector<int32_t> wordStamp;
    std::vector<int32_t> rowStamp;
    std::vector<int32_t> columnStamp;  // scratch of one row

    BitGrid(int w, int h) : width(w), height(h) {
        words = (w + 63) / 64;
        stride = words + 2;
        bits.assign(size_t(stride) * size_t(h), 0);
        visitMask.assign(size_t(stride), 0);
        for (int x = 1; x <= w - 2; ++x) visitMask[1 + x / 64] |= uint64_t(1) << (x % 64);
        // 1 makes both kinds of sub-iteration look at everything once (see Thin).
        wordStamp.assign(size_t(stride) * size_t(h), 1);
        rowStamp.assign(size_t(h), 1);
        columnStamp.assign(size_t(stride), 1);
    }
    uint64_t* Row(int y) { return bits.data() + size_t(y) * size_t(stride); }
};

inline uint64_t FromLeft(const uint64_t* row, int j) { return (row[j] << 1) | (row[j - 1] >> 63); }
inline uint64_t FromRight(const uint64_t* row, int j) { return (row[j] >> 1) | (row[j + 1] << 63); }

// The cells of word j of row y (C) that the rules choose, seen from rows y + 1 (N) and y - 1 (S).
template <int Sub>
inline uint64_t Chosen(const uint64_t* N, const uint64_t* C, const uint64_t* S, int j) {
    const uint64_t p2 = FromLeft(C, j), p6 = FromRight(C, j);
    const uint64_t p3 = FromLeft(N, j), p4 = N[j], p5 = FromRight(N, j);
    const uint64_t p9 = FromLeft(S, j), p8 = S[j], p7 = FromRight(S, j);

    // Number of true neighbours, bit-sliced: b0 + 2 b1 + 4 b2 (+ 8 b3, only for 8).
    const uint64_t s1 = p2 ^ p3 ^ p4, c1 = (p2 & p3) | (p4 & (p2 ^ p3));
    const uint64_t s2 = p5 ^ p6 ^ p7, c2 = (p5 & p6) | (p7 & (p5 ^ p6));
    const uint64_t s3 = p8 ^ p9, c3 = p8 & p9;
    const uint64_t b0 = s1 ^ s2 ^ s3, c4 = (s1 & s2) | (s3 & (s1 ^ s2));
    const uint64_t t1 = c1 ^ c2 ^ c3, d1 = (c1 & c2) | (c3 & (c1 ^ c2));
    const uint64_t b1 = t1 ^ c4, d2 = t1 & c4;
    const uint64_t b2 = d1 ^ d2;
    // 2..6: some of b1, b2 set (0, 1 and 8 have neither), and not 7.
    const uint64_t count = (b1 | b2) & ~(b0 & b1 & b2);

    // Exactly one false-to-true step around P2 .. P9, P2.
    uint64_t one = 0, more = 0;
    auto step = [&](uint64_t from, uint64_t to) {
        const uint64_t t = ~from & to;
        more |= one & t;
        one |= t;
    };
    step(p2, p3), step(p3, p4), step(p4, p5), step(p5, p6);
    step(p6, p7), step(p7, p8), step(p8, p9), step(p9, p2);
    const uint64_t transitions = one & ~more;

    uint64_t corner;
    if constexpr (Sub == 1)
        corner = ~(p4 & p6 & (p2 | p8));  // not (P2 P4 P6), not (P4 P6 P8)
    else
        corner = ~(p2 & p8 & (p4 | p6));  // not (P2 P4 P8), not (P2 P6 P8)
    return C[j] & count & transitions & corner;
}

// One sub-iteration numbered t. Decisions use the grid as it was before it:
// the cells chosen in row y are cleared only after row y + 1 has been decided.
// A word is looked at only when a word of its 3 x 3 block lost cells in
// sub-iteration t - 1 or t - 2: otherwise it sees what sub-iteration t - 2 of
// the same kind saw, which cleared nothing there.
template <int Sub>
int64_t SubIteration(BitGrid& g, int32_t t, std::vector<uint64_t>& pending) {
    const int stride = g.stride;
    const int32_t since = t - 2;
    int64_t removed = 0;
    uint64_t* held = pending.data();    // chosen cells of the previous row
    uint64_t* current = held + stride;  // chosen cells of this row
    int heldRow = -1;
    std::vector<int32_t>& column = g.columnStamp;
    for (int y = 1; y <= g.height - 2; ++y) {
        const bool look = g.rowStamp[y - 1] >= since || g.rowStamp[y] >= since || g.rowStamp[y + 1] >= since;
        bool any = false;
        if (look) {
            const uint64_t* N = g.Row(y + 1);
            const uint64_t* C = g.Row(y);
            const uint64_t* S = g.Row(y - 1);
            const int32_t* sn = g.wordStamp.data() + size_t(y + 1) * stride;
            const int32_t* sc = g.wordStamp.data() + size_t(y) * stride;
            const int32_t* ss = g.wordStamp.data() + size_t(y - 1) * stride;
            // Newest change in each column of words over the three rows.
            for (int j = 0; j < stride; ++j) column[j] = std::max({sn[j], sc[j], ss[j]});
            for (int j = 1; j <= g.words; ++j) {
                current[j] = 0;
                if (std::max({column[j - 1], column[j], column[j + 1]}) < since) continue;
                const uint64_t chosen = Chosen<Sub>(N, C, S, j) & g.visitMask[j];
                if (chosen) {
                    current[j] = chosen;
                    any = true;
                }
            }
        }
        // Row y - 1 has been read for the last time: clear its chosen cells.
        if (heldRow >= 0) {
            uint64_t* row = g.Row(heldRow);
            int32_t* stamp = g.wordStamp.data() + size_t(heldRow) * stride;
            for (int j = 1; j <= g.words; ++j)
                if (held[j]) {
                    row[j] &= ~held[j];
                    removed += std::popcount(held[j]);
                    stamp[j] = t;
                }
            g.rowStamp[heldRow] = t;
        }
        if (any) {
            std::swap(held, current);
            heldRow = y;
        } else {
            heldRow = -1;
        }
    }
    if (heldRow >= 0) {
        uint64_t* row = g.Row(heldRow);
        int32_t* stamp = g.wordStamp.data() + size_t(heldRow) * stride;
        for (int j = 1; j <= g.words; ++j)
            if (held[j]) {
                row[j] &= ~held[j];
                removed += std::popcount(held[j]);
                stamp[j] = t;
            }
        g.rowStamp[heldRow] = t;
    }
    return removed;
}

ImageThinning::Stats Run(BitGrid& g) {
    ImageThinning::Stats stats;
    std::vector<uint64_t> pending(size_t(g.stride) * 2, 0);
    // Stamps start at 1: sub-iterations 2 and 3 (the first of each kind) look at every word.
    int32_t t = 2;
    for (;;) {
        const int64_t first = SubIteration<1>(g, t++, pending);
        const int64_t second = SubIteration<2>(g, t++, pending);
        ++stats.passes;
        stats.removed += first + second;
        if (first + second == 0) break;
    }
    return stats;
}

}  // namespace

ImageThinning::Stats ImageThinning::Thin(std::vector<uint8_t>& cells, int width, int height) {
    if (width <= 0 || height <= 0 || cells.size() < size_t(width) * size_t(height)) return {};
    BitGrid g(width, height);
    for (int y = 0; y < height; ++y) {
        uint64_t* row = g.Row(y);
        const uint8_t* src = cells.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            if (src[x]) row[1 + x / 64] |= uint64_t(1) << (x % 64);
    }
    Stats stats = Run(g);
    for (int y = 0; y < height; ++y) {
        const uint64_t* row = g.Row(y);
        uint8_t* dst = cells.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) dst[x] = (row[1 + x / 64] >> (x % 64)) & 1;
    }
    return stats;
}

Texture2D* ImageThinning::ZhangSuenThinning(const Texture2D& img) {
    const int width = img.width(), height = img.height();
    BitGrid g(width, height);
    const std::vector<Color32>& pixels = img.GetPixels32();
    constexpr uint32_t OpaqueWhite = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
        uint64_t* row = g.Row(y) + 1;
        const Color32* src = pixels.data() + size_t(y) * width;
        for (int x0 = 0; x0 < width; x0 += 64) {
            const int n = std::min(64, width - x0);
            uint64_t word = 0;
            for (int i = 0; i < n; ++i) {
                uint32_t v;
                std::memcpy(&v, src + x0 + i, 4);
                word |= uint64_t(v != OpaqueWhite) << i;
            }
            row[x0 / 64] = word;
        }
    }
    Run(g);
    auto* result = Platform::AssetRegistry::Create<Texture2D>(width, height, img.Name() + " (thinned)");
    std::span<Color32> out = result->Pixels();
    constexpr Color32 Black{0, 0, 0, 255}, White{255, 255, 255, 255};
    for (int y = 0; y < height; ++y) {
        const uint64_t* row = g.Row(y) + 1;
        Color32* dst = out.data() + size_t(y) * width;
        for (int x0 = 0; x0 < width; x0 += 64) {
            const int n = std::min(64, width - x0);
            const uint64_t word = row[x0 / 64];
            for (int i = 0; i < n; ++i) dst[x0 + i] = (word >> i) & 1 ? Black : White;
        }
    }
    return result;
}
