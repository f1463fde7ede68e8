#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace Tivolanti::Drawings {
class DrawingMakerDrawing;
}

// The pixel work of saving a maker drawing: the panel drawn off-screen, the
// processing picture (binarised, thinned, the backdrop area marked) and the
// pixels of the high-definition picture. Rows bottom first, as in textures.
namespace Tivolanti::Drawings::DrawingMakerSave {

inline constexpr int ProcessingWidth = 512, ProcessingHeight = 360;
inline constexpr int HdWidth = 1024, HdHeight = 720;
inline constexpr uint8_t BinariseThreshold = 252;

struct Picture {
    int width = 0, height = 0;
    std::vector<Platform::Color32> pixels;
    Platform::Color32& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Platform::Color32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The panel as it is now, drawn into a picture of that size over `clear`:
// with `withBackdrop` the backdrop image first, then the interiors and the
// shown outline level of every live shape, each with its own position,
// rotation and scale relative to the panel, sampled at pixel centres.
Picture RenderPanel(DrawingMakerDrawing& drawing, int width, int height, bool withBackdrop, Platform::Color32 clear);

// The processing picture from a processing-pass render: white where red,
// green and blue are all at least the threshold and where the pixel is the
// marking colour exactly, black elsewhere; thinned to one-pixel lines; with
// `mark`, the pixels that showed the marking colour and every white area
// they reach through side neighbours take the marking colour.
Picture ProcessingPicture(const Picture& render, bool mark, Platform::Color32 marking);

// Gives the marking colour to every opaque white pixel connected through
// side neighbours to a pixel of that colour (breadth first; the same fixpoint
// as sweeping until nothing changes). Returns the pixels changed.
int64_t SpreadMarking(Picture& picture, Platform::Color32 marking);

}  // namespace Tivolanti::Drawings::DrawingMakerSave
