/*
 * Works out which pixels must be redrawn by matching two frames' draw records by key. New, gone
 * and altered drawables add their areas, while changed texels are carried to the screen through
 * the map that AffineUse prepared earlier. Wherever a finer answer is not possible, the code falls
 * back to a larger area: the use's screen rectangle, or the whole target. DamageRegion clips and
 * collects the pieces, and Rects then reduces them to a short list without overlaps.
 */
#include "platform/graphics/Damage.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/graphics/Texture.h"

namespace Platform {

namespace Damage {

RectInt Intersect(const RectInt& a, const RectInt& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give a size of 0 in at least one direction, never a negative
    // one.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool Overlaps(const RectInt& a, const RectInt& b) {
    // Strict comparisons: rectangles that only share an edge do not overlap.
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

RectInt Union(const RectInt& a, const RectInt& b) {
    // An empty rectangle is skipped, or its position would stretch the result.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
    return {x0, y0, x1 - x0, y1 - y0};
}

RectInt Cover(const Rect& r, int grow) {
    // Written as a negation so that NaN sizes are turned away along with negative ones.
    if (!(r.width >= 0) || !(r.height >= 0)) return {};
    // Keeps the conversions to int in range; floats hold whole numbers exactly up to this size.
    constexpr float limit = 1 << 24;
    const float x0 = std::clamp(std::floor(r.xMin()), -limit, limit) - float(grow);
    const float y0 = std::clamp(std::floor(r.yMin()), -limit, limit) - float(grow);
    const float x1 = std::clamp(std::ceil(r.xMax()), -limit, limit) + float(grow);
    const float y1 = std::clamp(std::ceil(r.yMax()), -limit, limit) + float(grow);
    // Rounds outwards, then grows: x 1.2 to 3.5 with grow 1 becomes 0 to 5.
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

void AddTextureChange(const TextureUse& use, const RectInt& texels, DamageRegion& damage) {
    if (texels.Empty()) return;
    if (!use.affine) {
        damage.Add(use.screen);
        return;
    }
    // Texels that reach a sample of this use.
    const float x0 = std::max(float(texels.x) - use.margin, use.texels.xMin());
    const float y0 = std::max(float(texels.y) - use.margin, use.texels.yMin());
    const float x1 = std::min(float(texels.xMax()) + use.margin, use.texels.xMax());
    const float y1 = std::min(float(texels.yMax()) + use.margin, use.texels.yMax());
    // The changed texels lie outside what this use reads, so nothing on screen changes.
    if (x1 <= x0 || y1 <= y0) return;
    // A turned or sheared map can send any corner to the extremes, so all four are mapped and
    // boxed.
    float sx0 = 1e30f, sy0 = 1e30f, sx1 = -1e30f, sy1 = -1e30f;
    for (float tx : {x0, x1})
        for (float ty : {y0, y1}) {
            const float sx = use.m[0] * tx + use.m[1] * ty + use.m[2];
            const float sy = use.m[3] * tx + use.m[4] * ty + use.m[5];
            sx0 = std::min(sx0, sx), sy0 = std::min(sy0, sy), sx1 = std::max(sx1, sx), sy1 = std::max(sy1, sy);
        }
    // One extra pixel on each side covers rounding at the edges, and the clip keeps the damage
    // within what the use can reach.
    damage.Add(Intersect(Cover(Rect(sx0, sy0, sx1 - sx0, sy1 - sy0), 1), use.screen));
}

TextureUse AffineUse(const Texture* texture, const Vector2 t[3], const Vector2 s[3], RectInt screenRect, float margin) {
    TextureUse use;
    use.texture = texture;
    use.screen = screenRect;
    use.margin = margin;
    // From here on every early return leaves affine false, which makes any texture change damage
    // the whole screen rectangle.
    if (!texture) return use;
    float tx0 = std::min({t[0].x, t[1].x, t[2].x}), tx1 = std::max({t[0].x, t[1].x, t[2].x});
    float ty0 = std::min({t[0].y, t[1].y, t[2].y}), ty1 = std::max({t[0].y, t[1].y, t[2].y});
    const float w = float(texture->width()), h = float(texture->height());
    // Outside the texture a sample wraps or clamps to texels far from the point.
    if (!(tx0 >= -0.01f && ty0 >= -0.01f && tx1 <= w + 0.01f && ty1 <= h + 0.01f)) return use;
    const float a = t[1].x - t[0].x, b = t[2].x - t[0].x, c = t[1].y - t[0].y, d = t[2].y - t[0].y;
    const float det = a * d - b * c;
    // Texel corners on one line, or nearly so, have no usable inverse; the negated test catches
    // NaN as well.
    if (!(std::fabs(det) > 1e-6f)) return use;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const float p = s[1].x - s[0].x, q = s[2].x - s[0].x, r = s[1].y - s[0].y, u = s[2].y - s[0].y;
    // screen = S * T^-1 * (texel - t0) + s0
    use.m[0] = p * ia + q * ic, use.m[1] = p * ib + q * id;
    use.m[3] = r * ia + u * ic, use.m[4] = r * ib + u * id;
    // The offsets make the first texel corner land on the first screen corner. Texels (0,0),
    // (10,0), (0,10) shown at (100,50), (120,50), (100,70) give m = {2, 0, 100, 0, 2, 50}, so
    // texel (5,5) shows at (110,60).
    use.m[2] = s[0].x - use.m[0] * t[0].x - use.m[1] * t[0].y;
    use.m[5] = s[0].y - use.m[3] * t[0].x - use.m[4] * t[0].y;
    for (float v : use.m)
        if (!std::isfinite(v)) return use;
    // The range read is widened by the margin, since samples reach past the corners, and then cut
    // to the texture.
    use.texels = Rect(std::max(0.0f, tx0 - margin), std::max(0.0f, ty0 - margin),
                      std::min(w, tx1 + margin) - std::max(0.0f, tx0 - margin),
                      std::min(h, ty1 + margin) - std::max(0.0f, ty0 - margin));
    use.affine = true;
    return use;
}

namespace {
void AddArea(const DrawRecord& r, DamageRegion& damage) {
    // Pieces are preferred because the bounds of scattered particles may be mostly untouched
    // pixels.
    if (r.pieces.empty())
        damage.Add(r.bounds);
    else
        for (const RectInt& p : r.pieces) damage.Add(p);
}
}  // namespace

void Diff(const std::vector<DrawRecord>& before, const std::vector<DrawRecord>& now, DamageRegion& damage,
          const std::function<RectInt(const Texture*)>& pending) {
    std::unordered_map<uint64_t, size_t> old;
    old.reserve(before.size());
    // Records are matched by key alone, so a key that occurs twice leaves no reliable match and
    // everything is redrawn.
    for (size_t i = 0; i < before.size(); ++i)
        if (!old.emplace(before[i].key, i).second) return damage.AddAll();
    std::vector<char> seen(before.size(), 0);
    size_t lastOld = 0;
    bool reordered = false;
    for (const DrawRecord& r : now) {
        auto it = old.find(r.key);
        if (it == old.end()) {
            AddArea(r, damage);
            continue;
        }
        const size_t i = it->second;
        if (seen[i]) return damage.AddAll();  // one drawable twice
        seen[i] = 1;
        // Drawables that kept their relative order only change where they changed.
        if (i < lastOld) reordered = true;
        // The highest old position met so far. Old order A, B, C drawn now as B, A, C meets A at 0
        // after B at 1, which is a reorder. Going from A, B, C to A, C still rises, so a removal
        // alone is not.
        lastOld = std::max(lastOld, i);
        const DrawRecord& b = before[i];
        if (r.hash != b.hash || r.textures.size() != b.textures.size()) {
            // Both areas are needed: the old one to uncover what lay beneath, the new one to show
            // the drawable. The size test also guards the indexing by k below.
            AddArea(b, damage);
            AddArea(r, damage);
            continue;
        }
        for (size_t k = 0; k < r.textures.size(); ++k) {
            const TextureUse& use = r.textures[k];
            if (!use.texture) continue;
            if (use.version != b.textures[k].version)
                AddTextureChange(use, use.texture->ChangedSince(b.textures[k].version), damage);
            // Asked even when the versions match, because these texels are written later in the
            // frame and the version does not show them yet.
            if (pending) AddTextureChange(use, pending(use.texture), damage);
        }
    }
    // A new order can change which drawable ends up on top wherever they overlap, and the records
    // do not tell where that is.
    if (reordered) return damage.AddAll();
    // Records not met this frame belong to drawables that went; their old pixels must be drawn
    // over.
    for (size_t i = 0; i < before.size(); ++i)
        if (!seen[i]) AddArea(before[i], damage);
}

}  // namespace Damage

void DamageRegion::Add(const RectInt& rect) {
    if (all_) return;
    const RectInt r = Damage::Intersect(rect, bounds_);
    if (r.Empty()) return;
    // One rectangle covering the bounds makes the rest redundant, so the list is dropped and later
    // calls return at once.
    if (r == bounds_) {
        all_ = true;
        rects_.clear();
        return;
    }
    rects_.push_back(r);
}

RectInt DamageRegion::Union() const {
    if (all_) return bounds_;
    RectInt u;
    for (const RectInt& r : rects_) u = Damage::Union(u, r);
    return u;
}

std::vector<RectInt> DamageRegion::Rects() const {
    if (all_) return bounds_.Empty() ? std::vector<RectInt>{} : std::vector<RectInt>{bounds_};
    std::vector<RectInt> rs = rects_;
    // Many small pieces (particles): snap them to tiles first.
    if (rs.size() > 64) {
        constexpr int Tile = 32;
        // Rounded up so that a partial last tile counts: 100 pixels need 4 columns.
        const int cols = (bounds_.width + Tile - 1) / Tile, rows = (bounds_.height + Tile - 1) / Tile;
        std::vector<char> marked(size_t(cols) * size_t(rows), 0);
        // The last pixel is xMax - 1, so a piece from 0 to 32 marks only tile 0. Add has already
        // clipped the pieces and dropped empty ones, which keeps the indices inside the grid.
        for (const RectInt& r : rs)
            for (int ty = (r.y - bounds_.y) / Tile; ty <= (r.yMax() - 1 - bounds_.y) / Tile; ++ty)
                for (int tx = (r.x - bounds_.x) / Tile; tx <= (r.xMax() - 1 - bounds_.x) / Tile; ++tx)
                    marked[size_t(ty) * size_t(cols) + size_t(tx)] = 1;
        rs.clear();
        // Each run of marked tiles in a row becomes one rectangle.
        for (int ty = 0; ty < rows; ++ty)
            for (int tx = 0; tx < cols;) {
                if (!marked[size_t(ty) * size_t(cols) + size_t(tx)]) {
                    ++tx;
                    continue;
                }
                int end = tx;
                while (end < cols && marked[size_t(ty) * size_t(cols) + size_t(end)]) ++end;
                // Tiles at the far edges can stick out of the bounds, hence the clip.
                rs.push_back(Damage::Intersect({bounds_.x + tx * Tile, bounds_.y + ty * Tile, (end - tx) * Tile, Tile},
                                               bounds_));
                tx = end;
            }
    }
    // Computed in 64 bits, as the product of two ints could overflow.
    auto area = [](const RectInt& r) { return int64_t(r.width) * r.height; };
    // Overlapping rectangles (and near ones, whose union wastes little) become one.
    for (bool merged = true; merged;) {
        // The search starts over after each merge, since the larger rectangle may now meet ones
        // already compared. It ends because each merge removes one.
        merged = false;
        for (size_t i = 0; i < rs.size() && !merged; ++i)
            for (size_t j = i + 1; j < rs.size(); ++j) {
                // Up to 1024 wasted pixels are accepted: two 10 by 10 squares side by side with a
                // gap of 20 have a union of 400, well under 200 + 1024, and merge.
                const RectInt u = Damage::Union(rs[i], rs[j]);
                if (Damage::Overlaps(rs[i], rs[j]) || area(u) <= area(rs[i]) + area(rs[j]) + 1024) {
                    rs[i] = u;
                    rs.erase(rs.begin() + long(j));
                    merged = true;
                    break;
                }
            }
    }
    // Few rectangles: each one walks every drawable again.
    while (rs.size() > 16) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rs.size(); ++i)
            for (size_t j = i + 1; j < rs.size(); ++j) {
                // The cost is the number of extra pixels the union would redraw; the cheapest pair
                // is joined.
                const int64_t cost = area(Damage::Union(rs[i], rs[j])) - area(rs[i]) - area(rs[j]);
                if (cost < best) best = cost, bi = i, bj = j;
            }
        rs[bi] = Damage::Union(rs[bi], rs[bj]);
        // bj is always greater than bi, so the erase does not move the merged rectangle.
        rs.erase(rs.begin() + long(bj));
        // The union may overlap others now.
        for (bool again = true; again;) {
            // Absorbs every rectangle the union has run into, repeating because each one may
            // enlarge it further; this keeps the result disjoint.
            again = false;
            for (size_t k = 0; k < rs.size(); ++k)
                if (k != bi && Damage::Overlaps(rs[bi], rs[k])) {
                    rs[bi] = Damage::Union(rs[bi], rs[k]);
                    rs.erase(rs.begin() + long(k));
                    // Erasing an earlier entry shifts the merged one down by a place.
                    if (k < bi) --bi;
                    again = true;
                    break;
                }
        }
    }
    return rs;
}

}  // namespace Platform
