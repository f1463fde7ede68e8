#pragma once
#include <cstdint>

#include "platform/graphics/Texture2D.h"

namespace Tivolanti::UI {

// Small copies of the pictures the selection screens show. A drawing's picture
// or a saved painting is about 1000 pixels high but shown a few hundred high:
// scaling the whole picture down on every frame of a swipe costs more than the
// rest of the frame, so each picture is averaged down once, kept while the
// picture lives and keeps its version, and the copy is drawn instead.
class PreviewThumbnails {
public:
    // Longest side of a copy: a preview shown on a 2560 x 1440 screen still gets
    // at least one texel per pixel.
    static constexpr int MaxSide = 400;

    // The copy of the picture (the picture itself when it is small already); none for none.
    static Platform::Texture2D* Get(Platform::Texture2D* picture);
    // An averaged copy no larger than maxSide on either side, keeping the proportions.
    static Platform::Texture2D* MakeCopy(const Platform::Texture2D& picture, int maxSide);
    static void Clear();
};

}  // namespace Tivolanti::UI
