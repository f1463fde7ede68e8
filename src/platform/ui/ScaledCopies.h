#pragma once
// UI-internal: pictures stretched over a large part of the screen (a
// background behind moving cards) are redrawn in many frames at the same
// place and size. Sampling them (bilinear, per pixel) each time is the cost of
// those frames; a copy already at screen size is only copied.
//
// A copy is kept for an axis-aligned, scaled texture quad once the same quad
// (texture, its version, screen rectangle, UVs, sampling, target size) is
// drawn again in a later frame, so a picture that moves or changes every
// frame never pays for one. It holds only the part of the quad inside the
// target and is filled lazily in tiles, where clipped draws need it, with
// the colours DrawQuad would sample there (Raster::ResampleQuad): the pixels
// are those of sampling, byte for byte. A texture whose version moved or a
// quad of another size or place starts a new copy. Copies are kept only for
// quads of at least MinPixels, their memory stays within a budget (two
// screens by default) and copies not drawn for a while are dropped.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Raster.h"

namespace Platform {
class Texture;
}

namespace Platform::UI::ScaledCopies {

// Quads smaller than this are sampled every time.
inline constexpr int64_t MinPixels = 64 * 1024;
// Copies not drawn in this many frames are dropped.
inline constexpr uint64_t KeptFrames = 300;

// Draws the quad from its copy (building what the clip needs of it) and
// returns true, or returns false when the caller is to sample it: not worth a
// copy, too large for the budget, or not yet seen in an earlier frame.
// `rect` has positive extents (UVs mirrored instead).
bool Draw(const RasterTarget& target, const Rect& rect, const RasterImage& image, const Texture* texture,
          const Rect& uv, const DrawState& state);

// Starts a frame: copies are judged by frames, and unused ones are dropped here.
void BeginFrame(uint64_t frame);

// Drops every copy.
void Clear();
// On by default; off samples every quad (for comparisons).
void SetEnabled(bool on);
bool Enabled();
// Memory allowed for all copies, in pixels; 0 (the default) is two screens
// (two of the target drawn into).
void SetBudgetPixels(int64_t pixels);

struct Stats {
    size_t copies = 0;         // copies that hold pixels
    int64_t keptPixels = 0;    // their pixels
    uint64_t builtPixels = 0;  // pixels sampled into copies since the start
    uint64_t drawsFromCopies = 0;
};
Stats CurrentStats();

}  // namespace Platform::UI::ScaledCopies
