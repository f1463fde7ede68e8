#pragma once
// Text-internal: the FreeType objects behind a Font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/text/Font.h"

namespace Platform {

struct Font::FaceHandle {
    FT_Face face = nullptr;
    int currentPixelSize = 0;
    ~FaceHandle();
    // Selects the size before loading glyphs or reading metrics.
    void SetPixelSize(int px);
};

FT_Library FreeTypeLibrary();

}  // namespace Platform
