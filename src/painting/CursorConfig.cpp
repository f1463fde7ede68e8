#include "painting/CursorConfig.h"

#include <cmath>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"

using namespace Platform;

Texture2D* CursorConfig::Tinted() const {
    Texture2D* source = texture.Get();
    if (!source) return nullptr;
    if (tinted_ && tintedWith_ == tint) return tinted_.Get();
    auto* t = AssetRegistry::Create<Texture2D>(source->width(), source->height(), "TintedCursor");
    std::vector<Color32> pixels = source->GetPixels32();
    for (Color32& p : pixels) {
        p.r = uint8_t(p.r * tint.r);
        p.g = uint8_t(p.g * tint.g);
        p.b = uint8_t(p.b * tint.b);
    }
    t->SetPixels32(pixels);
    t->Apply();
    if (tinted_) AssetRegistry::Delete(tinted_.Get());
    tinted_ = t;
    tintedWith_ = tint;
    return t;
}

bool CursorConfig::Apply() const {
    if (!Input::mousePresent()) return false;
    Texture2D* t = Tinted();
    if (!t) return false;
    Cursor::SetCursor(t, hotspot);
    return true;
}

namespace {

// A 32 x 32 picture drawn by a test per pixel (x, y from the top-left): 0 clear, 1 outline, 2 fill.
Texture2D* Draw(const char* name, int (*shape)(float x, float y)) {
    constexpr int S = 32;
    auto* t = AssetRegistry::Create<Texture2D>(S, S, name);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const int k = shape(x + 0.5f, y + 0.5f);
            // Texture rows run bottom-up.
            t->SetPixel32(x, S - 1 - y, k == 0 ? Color32{0, 0, 0, 0} : k == 1 ? Color32{40, 34, 48, 255}
                                                                               : Color32{255, 255, 255, 255});
        }
    t->Apply();
    return t;
}

}  // namespace

CursorConfig CursorConfig::Pouring() {
    CursorConfig c;
    // A round sand bag with its spout at the top-left corner, where the sand falls.
    c.texture = Draw("PouringCursor", [](float x, float y) {
        const float d = std::hypot(x - 19, y - 19);
        const float spout = std::fabs((x - y)) < 3.5f && x < 14 && x > 1 ? 1.0f : 0.0f;
        if (d < 9) return 2;
        if (d < 11.5f) return 1;
        return spout > 0 ? 1 : 0;
    });
    c.hotspot = {1, 1};
    return c;
}

CursorConfig CursorConfig::Peeling() {
    CursorConfig c;
    // A sheet with its top-left corner folded back: the corner is the hot spot.
    c.texture = Draw("PeelingCursor", [](float x, float y) {
        const bool inside = x > 2 && y > 2 && x < 28 && y < 28;
        const bool edge = inside && (x < 4.5f || y < 4.5f || x > 25.5f || y > 25.5f);
        const bool fold = x + y < 14;
        if (!inside) return 0;
        if (fold) return x + y > 11.5f ? 1 : 0;
        return edge ? 1 : 2;
    });
    c.hotspot = {2, 2};
    c.tint = {0.85f, 0.9f, 1.0f, 1};
    return c;
}
