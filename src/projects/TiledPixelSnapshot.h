#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "projects/SnapshotSpillFile.h"

namespace Tivolanti::Drawings {

// A compact, immutable copy of an RGBA picture for the undo stacks. The
// picture is cut into square tiles, each compressed with LZ4; a tile that
// equals the same tile of an earlier snapshot shares that snapshot's block,
// so a step costs only the tiles it changed. Restoring gives back exactly
// the pixels that were taken.
class TiledPixelSnapshot {
public:
    static constexpr int TileSize = 64;

    struct Tile {
        Tile() = default;
        Tile(const Tile&) = delete;
        ~Tile();
        std::vector<uint8_t> compressed;  // empty once the block went to a spill file
        int rawBytes = 0;
        int compressedSize = 0;
        std::shared_ptr<SnapshotSpillFile> spill;
        int64_t spillOffset = -1;
    };

    TiledPixelSnapshot() = default;

    // Takes the pixels (width x height, rows of `width`). When `previous` is
    // given with the same size and `previousPixels` are its exact pixels,
    // unchanged tiles share previous's blocks. Returns the number of tiles
    // compressed anew.
    static TiledPixelSnapshot Take(std::span<const Platform::Color32> pixels, int width, int height,
                                   const TiledPixelSnapshot* previous = nullptr,
                                   std::span<const Platform::Color32> previousPixels = {},
                                   int* compressedTiles = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    size_t PixelCount() const { return size_t(width_) * size_t(height_); }

    // Writes the pixels into `out` (width x height). False when the size
    // differs or a block does not decompress to its size.
    bool Restore(std::span<Platform::Color32> out) const;
    // Only the tiles whose block differs from `current`'s (both of one size),
    // into `out`, which holds `current`'s pixels. Falls back to Restore.
    bool RestoreOver(std::span<Platform::Color32> out, const TiledPixelSnapshot& current) const;
    std::vector<Platform::Color32> Pixels() const;

    // Copies from `src` into `dst` (both of this snapshot's size) the tiles
    // whose block differs from `before`'s; everything when the sizes differ.
    void CopyChangedTiles(const TiledPixelSnapshot* before, std::span<const Platform::Color32> src,
                          std::vector<Platform::Color32>& dst) const;

    const std::vector<std::shared_ptr<Tile>>& Tiles() const { return tiles_; }
    // Compressed bytes of the blocks, counting each block once per snapshot.
    size_t CompressedBytes() const;
    // Moves the blocks still in memory to the file; returns the bytes freed.
    // A block that cannot be written stays in memory.
    size_t Spill(const std::shared_ptr<SnapshotSpillFile>& file) const;
    // Compressed bytes of every block in memory, of every snapshot alive.
    static size_t LiveTileBytes();
    void Clear();

private:
    int TilesX() const { return (width_ + TileSize - 1) / TileSize; }
    bool RestoreTile(size_t index, std::span<Platform::Color32> out) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::shared_ptr<Tile>> tiles_;
};

}  // namespace Tivolanti::Drawings
