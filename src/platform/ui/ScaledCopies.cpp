#include "platform/ui/ScaledCopies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/Texture.h"

namespace Platform::UI::ScaledCopies {

namespace {

constexpr int Tile = 64;
// Quads seen once, waiting to be seen again (they hold no pixels), at most this many, for this many frames.
constexpr long MaxWaiting = 16;
constexpr uint64_t WaitingFrames = 8;

struct Key {
    uint64_t texture = 0;
    uint64_t version = 0;
    const Color32* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    RasterWrap wrapU = RasterWrap::Clamp, wrapV = RasterWrap::Clamp;
    SampleMode sample = SampleMode::Bilinear;
    Rect rect, uv;
    int targetWidth = 0, targetHeight = 0;

    // Everything but the texture's version: the same picture at the same place.
    bool SamePlace(const Key& o) const {
        return texture == o.texture && pixels == o.pixels && width == o.width && height == o.height &&
               stride == o.stride && wrapU == o.wrapU && wrapV == o.wrapV && sample == o.sample && rect == o.rect &&
               uv == o.uv && targetWidth == o.targetWidth && targetHeight == o.targetHeight;
    }
};

struct Copy {
    Key key;
    RectInt area;                 // target pixels the copy holds (the quad's, inside the target)
    std::vector<Color32> pixels;  // empty until the quad is drawn in a second frame
    std::vector<uint8_t> built;   // per tile of `area`, bottom row of tiles first
    uint64_t firstSeen = 0, lastUsed = 0;
    int TilesX() const { return (area.width + Tile - 1) / Tile; }
};

struct State {
    std::vector<Copy> copies;
    uint64_t frame = 0;
    bool enabled = true;
    int64_t budget = 0;
    uint64_t builtPixels = 0, drawsFromCopies = 0;
};
State& TheState() {
    static State s;
    return s;
}

int64_t KeptPixels(const State& s) {
    int64_t n = 0;
    for (const Copy& c : s.copies) n += static_cast<int64_t>(c.pixels.size());
    return n;
}

// Room for `pixels` more, dropping copies not drawn in this frame, the least recently drawn first.
bool MakeRoom(State& s, int64_t pixels, int64_t budget) {
    for (;;) {
        if (KeptPixels(s) + pixels <= budget) return true;
        Copy* oldest = nullptr;
        for (Copy& c : s.copies)
            if (!c.pixels.empty() && c.lastUsed < s.frame && (!oldest || c.lastUsed < oldest->lastUsed)) oldest = &c;
        if (!oldest) return false;
        oldest->pixels = {};
        oldest->built.clear();
    }
}

// Samples the tiles of the copy that `need` (target pixels inside its area) touches and it lacks.
void BuildTiles(State& s, Copy& c, const RectInt& need, const RasterImage& image) {
    const RectInt& a = c.area;
    const int tilesX = c.TilesX();
    const int tx0 = (need.x - a.x) / Tile, tx1 = (need.xMax() - 1 - a.x) / Tile;
    const int ty0 = (need.y - a.y) / Tile, ty1 = (need.yMax() - 1 - a.y) / Tile;
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1;) {
            if (c.built[size_t(ty) * tilesX + tx]) {
                ++tx;
                continue;
            }
            // A run of missing tiles in this row is sampled as one rectangle.
            int end = tx;
            while (end <= tx1 && !c.built[size_t(ty) * tilesX + end]) c.built[size_t(ty) * tilesX + end++] = 1;
            const int x0 = a.x + tx * Tile, x1 = std::min(a.xMax(), a.x + end * Tile);
            const int y0 = a.y + ty * Tile, y1 = std::min(a.yMax(), a.y + (ty + 1) * Tile);
            const RectInt run{x0, y0, x1 - x0, y1 - y0};
            Color32* out = c.pixels.data() + size_t(y0 - a.y) * a.width + (x0 - a.x);
            Raster::ResampleQuad(c.key.rect, image, c.key.uv, c.key.sample, run, out, a.width);
            s.builtPixels += uint64_t(run.width) * uint64_t(run.height);
            tx = end;
        }
    }
}

}  // namespace

bool Draw(const RasterTarget& target, const Rect& rect, const RasterImage& image, const Texture* texture,
          const Rect& uv, const DrawState& state) {
    State& s = TheState();
    if (!s.enabled || !texture || !target.Valid() || !image.Valid()) return false;
    if (rect.width <= 0 || rect.height <= 0) return false;
    // Drawn 1:1 the quad is a copy of its rows already.
    if (std::fabs(rect.width - std::fabs(uv.width) * float(image.width)) < 1e-3f &&
        std::fabs(rect.height - std::fabs(uv.height) * float(image.height)) < 1e-3f)
        return false;
    // The pixels DrawQuad covers (centres inside), as it counts them, inside the target.
    const double rx0 = rect.xMin(), rx1 = rect.xMax(), ry0 = rect.yMin(), ry1 = rect.yMax();
    const int x0 = std::max(0, static_cast<int>(std::ceil(std::max(rx0, -1e9) - 0.5)));
    const int x1 = std::min(target.width, static_cast<int>(std::ceil(std::min(rx1, 1e9) - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(std::max(ry0, -1e9) - 0.5)));
    const int y1 = std::min(target.height, static_cast<int>(std::ceil(std::min(ry1, 1e9) - 0.5)));
    if (x0 >= x1 || y0 >= y1) return false;
    const RectInt area{x0, y0, x1 - x0, y1 - y0};
    const int64_t pixels = int64_t{area.width} * area.height;
    const int64_t budget = s.budget > 0 ? s.budget : 2 * int64_t{target.width} * target.height;
    if (pixels < MinPixels || pixels > budget) return false;

    Key key;
    key.texture = texture->InstanceId();
    key.version = texture->Version();
    key.pixels = image.pixels;
    key.width = image.width, key.height = image.height, key.stride = image.stride;
    key.wrapU = image.wrapU, key.wrapV = image.wrapV;
    key.sample = state.sample;
    key.rect = rect, key.uv = uv;
    key.targetWidth = target.width, key.targetHeight = target.height;

    Copy* copy = nullptr;
    for (Copy& c : s.copies)
        if (c.key.SamePlace(key)) copy = &c;
    if (!copy) {
        // A few quads that moved on may still wait for a second frame; the oldest gives way.
        if (std::count_if(s.copies.begin(), s.copies.end(), [](const Copy& c) { return c.pixels.empty(); }) >=
            MaxWaiting) {
            auto oldest = s.copies.end();
            for (auto it = s.copies.begin(); it != s.copies.end(); ++it)
                if (it->pixels.empty() && (oldest == s.copies.end() || it->lastUsed < oldest->lastUsed)) oldest = it;
            s.copies.erase(oldest);
        }
        Copy& c = s.copies.emplace_back();
        c.key = key;
        c.area = area;
        c.firstSeen = c.lastUsed = s.frame;
        return false;
    }
    if (copy->key.version != key.version) {
        // New pixels: sampled this frame, copied again from the next one that shows the same version.
        copy->key.version = key.version;
        std::fill(copy->built.begin(), copy->built.end(), 0);
        copy->firstSeen = copy->lastUsed = s.frame;
        return false;
    }
    copy->lastUsed = s.frame;
    if (copy->firstSeen == s.frame) return false;
    if (copy->pixels.empty()) {
        if (!MakeRoom(s, pixels, budget)) return false;
        copy->pixels.resize(static_cast<size_t>(pixels));
        const int tilesY = (area.height + Tile - 1) / Tile;
        copy->built.assign(size_t(copy->TilesX()) * tilesY, 0);
    }
    const RectInt clip = Raster::ClipBounds(target, state);
    const int nx0 = std::max(clip.x, area.x), nx1 = std::min(clip.xMax(), area.xMax());
    const int ny0 = std::max(clip.y, area.y), ny1 = std::min(clip.yMax(), area.yMax());
    if (nx0 >= nx1 || ny0 >= ny1) return true;  // nothing of it inside the clip, as sampling would find
    BuildTiles(s, *copy, RectInt{nx0, ny0, nx1 - nx0, ny1 - ny0}, image);
    RasterImage from;
    from.pixels = copy->pixels.data();
    from.width = area.width;
    from.height = area.height;
    from.stride = area.width;
    Raster::BlendImage(target, area.x, area.y, from, state);
    ++s.drawsFromCopies;
    return true;
}

void BeginFrame(uint64_t frame) {
    State& s = TheState();
    s.frame = frame;
    // Placeholders of quads that moved on, and copies no one drew for a while.
    std::erase_if(s.copies,
                  [&](const Copy& c) { return c.lastUsed + (c.pixels.empty() ? WaitingFrames : KeptFrames) < frame; });
}

void Clear() { TheState().copies.clear(); }

void SetEnabled(bool on) {
    TheState().enabled = on;
    if (!on) Clear();
}

bool Enabled() { return TheState().enabled; }

void SetBudgetPixels(int64_t pixels) { TheState().budget = std::max<int64_t>(0, pixels); }

Stats CurrentStats() {
    const State& s = TheState();
    Stats out;
    for (const Copy& c : s.copies)
        if (!c.pixels.empty()) ++out.copies;
    out.keptPixels = KeptPixels(s);
    out.builtPixels = s.builtPixels;
    out.drawsFromCopies = s.drawsFromCopies;
    return out;
}

}  // namespace Platform::UI::ScaledCopies
