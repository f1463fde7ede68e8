/*
 * Keeps an image as LZ4-compressed tiles that snapshots share through shared pointers. Take reuses
 * a tile of the previous snapshot when its pixels are unchanged, so equal pointers mean equal
 * pixels, and RestoreOver and CopyChangedTiles can skip those tiles without decoding them. Spill
 * moves blocks to a scratch file for every snapshot that holds the tile, and RestoreTile then
 * reads them back from there.
 */
#include "projects/TiledPixelSnapshot.h"

#include <lz4.h>

#include <atomic>
#include <cstring>

namespace Tivolanti::Drawings {
namespace {

using Platform::Color32;
constexpr int T = TiledPixelSnapshot::TileSize;

// The tile's rectangle, clipped at the right and top edges.
struct TileRect {
    int x0, y0, w, h;
};

// Tiles are numbered row by row. With a T of 64, for example, a 100 by 80 image has 2 tiles per
// row, and index 3 gives x0 = 64, y0 = 64, w = 36, h = 16.
TileRect RectOf(size_t index, int width, int height) {
    const int tilesX = (width + T - 1) / T;
    const int tx = int(index % size_t(tilesX)), ty = int(index / size_t(tilesX));
    TileRect r{tx * T, ty * T, 0, 0};
    r.w = std::min(T, width - r.x0);
    r.h = std::min(T, height - r.y0);
    return r;
}

// Both spans must have the same width and cover the tile, as one offset serves both; Take checks
// the sizes first.
bool SameTile(std::span<const Color32> a, std::span<const Color32> b, int width, const TileRect& r) {
    for (int y = 0; y < r.h; ++y) {
        const size_t at = size_t(r.y0 + y) * size_t(width) + size_t(r.x0);
        if (std::memcmp(a.data() + at, b.data() + at, size_t(r.w) * sizeof(Color32)) != 0) return false;
    }
    return true;
}

std::atomic<size_t>& LiveBytes() {
    static std::atomic<size_t> bytes{0};
    return bytes;
}

}  // namespace

// A spilled tile has an empty block and subtracts 0 here, as Spill has already taken its bytes off
// the count.
TiledPixelSnapshot::Tile::~Tile() { LiveBytes() -= compressed.size(); }

size_t TiledPixelSnapshot::LiveTileBytes() { return LiveBytes().load(); }

size_t TiledPixelSnapshot::Spill(const std::shared_ptr<SnapshotSpillFile>& file) const {
    if (!file) return 0;
    size_t freed = 0;
    for (auto& tile : tiles_) {
        // Tiles already spilled, perhaps through another snapshot that shares them, are not
        // written twice.
        if (!tile || tile->compressed.empty()) continue;
        auto at = file->Append(tile->compressed);
        // Tiles moved so far stay readable from the file; this one and the rest keep their blocks
        // in memory.
        if (!at) break;
        tile->spill = file;
        tile->spillOffset = *at;
        freed += tile->compressed.size();
        LiveBytes() -= tile->compressed.size();
        // clear() would keep the capacity; the swap gives the memory back.
        std::vector<uint8_t>().swap(tile->compressed);
    }
    return freed;
}

TiledPixelSnapshot TiledPixelSnapshot::Take(std::span<const Color32> pixels, int width, int height,
                                            const TiledPixelSnapshot* previous,
                                            std::span<const Color32> previousPixels, int* compressedTiles) {
    TiledPixelSnapshot s;
    // Unusable input gives a snapshot without tiles and leaves compressedTiles unwritten.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return s;
    s.width_ = width;
    s.height_ = height;
    const size_t count = size_t(s.TilesX()) * size_t((height + T - 1) / T);
    s.tiles_.resize(count);
    // Only sizes are compared, so the caller must make sure that previousPixels are the pixels of
    // previous. With a stale copy, a tile holding other pixels could be shared.
    const bool canShare = previous && previous->width_ == width && previous->height_ == height &&
                          previous->tiles_.size() == count && previousPixels.size() == pixels.size();
    int fresh = 0;
    Color32 raw[T * T];
    // Sized for the worst case of a full tile, so pixels that do not compress still fit.
    std::vector<char> scratch(size_t(LZ4_compressBound(int(sizeof(raw)))));
    for (size_t i = 0; i < count; ++i) {
        const TileRect r = RectOf(i, width, height);
        if (canShare && previous->tiles_[i] && SameTile(pixels, previousPixels, width, r)) {
            s.tiles_[i] = previous->tiles_[i];
            continue;
        }
        // Rows are packed at the clipped width r.w, and RestoreTile must unpack them with the same
        // stride.
        for (int y = 0; y < r.h; ++y)
            std::memcpy(raw + size_t(y) * size_t(r.w), pixels.data() + size_t(r.y0 + y) * size_t(width) + size_t(r.x0),
                        size_t(r.w) * sizeof(Color32));
        const int rawBytes = r.w * r.h * int(sizeof(Color32));
        const int n = LZ4_compress_default(reinterpret_cast<const char*>(raw), scratch.data(), rawBytes,
                                           int(scratch.size()));
        auto tile = std::make_shared<Tile>();
        tile->rawBytes = rawBytes;
        tile->compressed.assign(scratch.begin(), scratch.begin() + std::max(0, n));
        // Kept separately because compressed is empty after Spill, and RestoreTile still needs the
        // length to read and decode the block.
        tile->compressedSize = int(tile->compressed.size());
        LiveBytes() += tile->compressed.size();
        s.tiles_[i] = std::move(tile);
        ++fresh;
    }
    if (compressedTiles) *compressedTiles = fresh;
    return s;
}

bool TiledPixelSnapshot::RestoreTile(size_t index, std::span<Color32> out) const {
    const Tile* tile = tiles_[index].get();
    if (!tile) return false;
    std::vector<uint8_t> fromFile;
    const uint8_t* block = tile->compressed.data();
    if (tile->compressed.empty() && tile->spill) {
        fromFile.resize(size_t(tile->compressedSize));
        if (!tile->spill->Read(tile->spillOffset, fromFile)) return false;
        block = fromFile.data();
    }
    const TileRect r = RectOf(index, width_, height_);
    if (tile->rawBytes != r.w * r.h * int(sizeof(Color32))) return false;
    Color32 raw[T * T];
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(raw),
                                      tile->compressedSize, int(sizeof(raw)));
    // LZ4 returns a negative number for a malformed block. Nothing has been written to out for
    // this tile yet.
    if (n != tile->rawBytes) return false;
    for (int y = 0; y < r.h; ++y)
        std::memcpy(out.data() + size_t(r.y0 + y) * size_t(width_) + size_t(r.x0), raw + size_t(y) * size_t(r.w),
                    size_t(r.w) * sizeof(Color32));
    return true;
}

// On failure out may already hold some restored tiles, which is why Pixels empties its buffer
// then.
bool TiledPixelSnapshot::Restore(std::span<Color32> out) const {
    if (Empty() || out.size() != PixelCount()) return false;
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (!RestoreTile(i, out)) return false;
    return true;
}

// out must already hold the pixels of current, since tiles shared by both snapshots are left as
// they are. If the sizes differ, the whole image is restored.
bool TiledPixelSnapshot::RestoreOver(std::span<Color32> out, const TiledPixelSnapshot& current) const {
    if (current.width_ != width_ || current.height_ != height_ || current.tiles_.size() != tiles_.size())
        return Restore(out);
    if (Empty() || out.size() != PixelCount()) return false;
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i] != current.tiles_[i] && !RestoreTile(i, out)) return false;
    return true;
}

// Brings dst from the pixels of before to src, which must be the pixels of this snapshot. Without
// a comparable before, or with a dst of another size, all of src is copied.
void TiledPixelSnapshot::CopyChangedTiles(const TiledPixelSnapshot* before, std::span<const Color32> src,
                                          std::vector<Color32>& dst) const {
    if (src.size() != PixelCount()) return;
    if (!before || before->width_ != width_ || before->height_ != height_ || before->tiles_.size() != tiles_.size() ||
        dst.size() != src.size()) {
        dst.assign(src.begin(), src.end());
        return;
    }
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i] == before->tiles_[i]) continue;
        const TileRect r = RectOf(i, width_, height_);
        for (int y = 0; y < r.h; ++y) {
            const size_t at = size_t(r.y0 + y) * size_t(width_) + size_t(r.x0);
            std::memcpy(dst.data() + at, src.data() + at, size_t(r.w) * sizeof(Color32));
        }
    }
}

std::vector<Color32> TiledPixelSnapshot::Pixels() const {
    std::vector<Color32> out(PixelCount());
    if (!Restore(out)) out.clear();
    return out;
}

// Counts blocks in memory plus the Tile objects, so a spilled tile adds only sizeof(Tile). Repeats
// are skipped only when adjacent, and tiles shared with other snapshots count in full.
size_t TiledPixelSnapshot::CompressedBytes() const {
    size_t total = 0;
    const Tile* last = nullptr;
    for (auto& t : tiles_)
        if (t && t.get() != last) total += t->compressed.size() + sizeof(Tile), last = t.get();
    return total;
}

void TiledPixelSnapshot::Clear() {
    tiles_.clear();
    tiles_.shrink_to_fit();
    width_ = height_ = 0;
}

}  // namespace Tivolanti::Drawings
