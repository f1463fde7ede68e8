/*
 * Hands out reduced copies of large pictures and keeps them in a table keyed by the picture's
 * instance id. A request reuses the stored copy while the picture and its version are unchanged,
 * and otherwise averages a new one in its place.
 */
#include "catalogue/PreviewThumbnails.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Assets.h"

using namespace Platform;

namespace Tivolanti::UI {
namespace {

struct Entry {
    Ref<Texture2D> source;
    uint64_t version = 0;
    Ref<Texture2D> copy;
};

std::unordered_map<uint64_t, Entry>& Entries() {
    static std::unordered_map<uint64_t, Entry> entries;
    return entries;
}

}  // namespace

Texture2D* PreviewThumbnails::MakeCopy(const Texture2D& picture, int maxSide) {
    const int w = picture.width(), h = picture.height();
    const float scale = std::min(1.0f, float(maxSide) / float(std::max(w, h)));
    // For 1000 x 1500 and a maxSide of 400 the copy is 267 x 400. A very thin picture keeps at
    // least one texel across.
    const int cw = std::max(1, int(std::lround(w * scale))), ch = std::max(1, int(std::lround(h * scale)));
    auto* copy = AssetRegistry::Create<Texture2D>(cw, ch, picture.Name());
    const auto& src = picture.GetPixels32();
    auto dst = copy->Pixels();
    // Each copied texel is the average of the source texels under it, weighted
    // by alpha so that transparent texels lend no colour.
    for (int y = 0; y < ch; ++y) {
        // Integer bounds make neighbouring bands meet without gaps: from 1000 rows to 400, row 0
        // takes source rows 0 and 1, row 1 takes 2 to 4.
        const int y0 = y * h / ch, y1 = std::max(y0 + 1, (y + 1) * h / ch);
        for (int x = 0; x < cw; ++x) {
            const int x0 = x * w / cw, x1 = std::max(x0 + 1, (x + 1) * w / cw);
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const Color32* row = src.data() + size_t(sy) * size_t(w);
                for (int sx = x0; sx < x1; ++sx) {
                    const Color32 c = row[sx];
                    r += uint64_t(c.r) * c.a, g += uint64_t(c.g) * c.a, b += uint64_t(c.b) * c.a, a += c.a;
                }
            }
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            Color32 out{0, 0, 0, 0};
            // Colour is divided by the summed alpha, alpha by the texel count, each rounded by
            // adding half the divisor. One opaque red texel among three clear ones gives full red
            // with alpha 64. With no alpha at all the texel stays clear, which avoids dividing by
            // zero.
            if (a > 0)
                out = Color32(uint8_t((r + a / 2) / a), uint8_t((g + a / 2) / a), uint8_t((b + a / 2) / a),
                              uint8_t((a + n / 2) / n));
            dst[size_t(y) * size_t(cw) + size_t(x)] = out;
        }
    }
    copy->wrapMode = picture.wrapMode;
    copy->Apply();
    return copy;
}

Texture2D* PreviewThumbnails::Get(Texture2D* picture) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return picture;
    if (std::max(picture->width(), picture->height()) <= MaxSide) return picture;
    auto& entries = Entries();
    // Pictures that went away take their copies with them.
    if (entries.size() > 64)
        std::erase_if(entries, [](auto& e) { return !e.second.source || !e.second.copy; });
    Entry& entry = entries[picture->InstanceId()];
    // A new entry, a different picture under the same id, a changed version or a lost copy each
    // lead to a fresh copy.
    if (entry.source.Get() != picture || entry.version != picture->Version() || !entry.copy) {
        entry.source = picture;
        entry.version = picture->Version();
        entry.copy = MakeCopy(*picture, MaxSide);  // kept by this reference, like the picture by its owner
    }
    return entry.copy.Get();
}

void PreviewThumbnails::Clear() {
    Entries().clear();
}

}  // namespace Tivolanti::UI
