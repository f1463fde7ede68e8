/*
 * Supplies the mouse pointer's picture and hot spot, tints the picture and installs it. Factories
 * look for a picture listed in ui/ui.json, scale it to a square and move its hot spot to match;
 * when none is usable, Pouring and Peeling draw a 32 x 32 one from a test per pixel. The tint is
 * only stored at first: TintedTexture multiplies it in on demand and caches the result until
 * SetTintColor drops it, and Apply hands that picture to the system. Without a mouse neither Apply
 * nor Reset touches the pointer.
 */
#include "painting/CursorConfig.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Input.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

using namespace Platform;

CursorConfig::CursorConfig(Texture2D* texture_, Vector3 pixelOffset_, CursorMode mode_)
    : texture(texture_), pixelOffset(pixelOffset_), mode(mode_) {}

void CursorConfig::SetTintColor(Color color) {
    tintColor = color;
    tintedTexture.Reset();
}

Texture2D* CursorConfig::TintedTexture() const {
    if (Texture2D* cached = tintedTexture.Get()) return cached;
    Texture2D* source = texture.Get();
    if (!source || !Input::mousePresent()) return nullptr;
    auto* t = AssetRegistry::Create<Texture2D>(source->width(), source->height(), "TintedCursor");
    std::vector<Color32> pixels = source->GetPixels32();
    // Clamped before the cast, since a float outside 0 to 255 has no defined uint8_t value.
    // Fractions are cut off: 255 at 0.85 gives 216, and 200 at 1.5 gives 255. The tint's own alpha
    // is not used.
    const auto channel = [](uint8_t v, float k) { return uint8_t(std::clamp(float(v) * k, 0.0f, 255.0f)); };
    for (Color32& p : pixels) {
        p.r = channel(p.r, tintColor.r);
        p.g = channel(p.g, tintColor.g);
        p.b = channel(p.b, tintColor.b);
    }
    t->SetPixels32(pixels);
    t->Apply();
    tintedTexture = t;
    return t;
}

void CursorConfig::Apply() const {
    if (!Input::mousePresent()) return;
    // An empty config yields no picture here, so the pointer installed before stays.
    if (Texture2D* t = TintedTexture()) Cursor::SetCursor(t, {pixelOffset.x, pixelOffset.y}, mode);
}

void CursorConfig::Reset() {
    if (Input::mousePresent()) Cursor::SetCursor(nullptr, {0, 0}, CursorMode::Auto);
}

namespace {

// Area-averaged (with alpha weights, so clear pixels add no dark fringe) to size x size.
Texture2D* Scaled(const Texture2D& source, int size) {
    const int sw = source.width(), sh = source.height();
    // Null means that the caller should keep the source picture, not that scaling failed.
    if (size <= 0 || (sw == size && sh == size)) return nullptr;
    const std::vector<Color32> in = source.GetPixels32();
    std::vector<Color32> out(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Source pixels covered by this output pixel, per axis, so a picture that is not
            // square is stretched. From 100 to 48, x = 1 covers columns 2 and 3. When enlarging,
            // both bounds can fall on the same column, and the max keeps one pixel in the box.
            const int x0 = x * sw / size, x1 = std::max(x0 + 1, (x + 1) * sw / size);
            const int y0 = y * sh / size, y1 = std::max(y0 + 1, (y + 1) * sh / size);
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const Color32 c = in[size_t(sy) * size_t(sw) + size_t(sx)];
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            // Colour is divided by the summed alpha, but alpha by the pixel count. One opaque
            // white pixel among three clear ones gives white with alpha 64, not a darkened grey.
            const double n = double(x1 - x0) * double(y1 - y0);
            out[size_t(y) * size_t(size) + size_t(x)] =
                a > 0 ? Color32{uint8_t(std::lround(r / a)), uint8_t(std::lround(g / a)), uint8_t(std::lround(b / a)),
                                uint8_t(std::lround(a / n))}
                      : Color32{0, 0, 0, 0};
        }
    auto* t = AssetRegistry::Create<Texture2D>(size, size, source.Name() + " (cursor)");
    t->SetPixels32(out);
    t->Apply();
    return t;
}

// A 32 x 32 picture drawn by a test per pixel (x, y from the top-left): 0 clear, 1 outline, 2 fill.
Texture2D* Draw(const char* name, int (*shape)(float x, float y)) {
    constexpr int S = 32;
    auto* t = AssetRegistry::Create<Texture2D>(S, S, name);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            // Sampled at the pixel's centre, so pixel 0 is tested at 0.5.
            const int k = shape(x + 0.5f, y + 0.5f);
            // Texture rows run bottom-up.
            t->SetPixel32(x, S - 1 - y,
                          k == 0   ? Color32{0, 0, 0, 0}
                          : k == 1 ? Color32{40, 34, 48, 255}
                                   : Color32{255, 255, 255, 255});
        }
    t->Apply();
    return t;
}

}  // namespace

CursorConfig CursorConfig::FromContent(std::initializer_list<const char*> names, int size) {
    auto text = Resources::LoadText("ui/ui.json", File::MaxTextBytes);
    if (!text) return {};
    // With exceptions turned off, malformed text yields a discarded value, which the is_object
    // test below rejects.
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("cursors") || !doc["cursors"].is_object()) return {};
    const auto& cursors = doc["cursors"];
    // The order of the names is their priority. An entry that is missing, malformed or fails to
    // load is passed over and the next name is tried.
    for (const char* name : names) {
        auto it = cursors.find(name);
        if (it == cursors.end() || !it->is_object()) continue;
        auto file = it->find("file");
        if (file == it->end() || !file->is_string()) continue;
        std::string path = file->get<std::string>();
        if (path.find("..") != std::string::npos) continue;
        if (auto dot = path.rfind('.'); dot != std::string::npos) path.erase(dot);
        auto* picture = Resources::Load<Texture2D>("ui/" + path);
        // An empty picture would also give the clamps below an upper bound of -1, under their
        // lower one.
        if (!picture || picture->width() <= 0 || picture->height() <= 0) continue;
        Vector3 hot{0, 0, 0};
        // A missing or malformed offset leaves the hot spot at the top-left corner; a valid one is
        // held within the picture.
        if (auto at = it->find("pixelOffset");
            at != it->end() && at->is_array() && at->size() == 2 && (*at)[0].is_number() && (*at)[1].is_number())
            hot = {std::clamp((*at)[0].get<float>(), 0.0f, float(picture->width() - 1)),
                   std::clamp((*at)[1].get<float>(), 0.0f, float(picture->height() - 1)), 0};
        if (Texture2D* small = Scaled(*picture, size)) {
            // Uses the unscaled width and height, so it must run before `picture` is replaced.
            // Rounding down keeps the spot inside: 95 in a 96 pixel picture becomes 47 at size 48.
            hot.x = std::floor(hot.x * float(size) / float(picture->width()));
            hot.y = std::floor(hot.y * float(size) / float(picture->height()));
            picture = small;
        }
        return CursorConfig(picture, hot);
    }
    LogWarning(std::string("[Tivolanti] No cursor picture for ") + *names.begin());
    return {};
}

CursorConfig CursorConfig::Pouring() {
    if (CursorConfig c = FromContent({"pour"}); c.Texture()) return c;
    // A round sand bag with its spout at the top-left corner, where the sand falls.
    return CursorConfig(Draw("PouringCursor",
                             [](float x, float y) {
                                 // The round body is tested before the spout, so the diagonal band
                                 // shows only outside the circle. The band starts at pixel (1, 1),
                                 // whose centre is 1.5, and that pixel is the hot spot.
                                 const float d = std::hypot(x - 19, y - 19);
                                 const bool spout = std::fabs(x - y) < 3.5f && x < 14 && x > 1;
                                 if (d < 9) return 2;
                                 if (d < 11.5f) return 1;
                                 return spout ? 1 : 0;
                             }),
                        {1, 1, 0});
}

CursorConfig CursorConfig::Peeling() {
    if (CursorConfig c = FromContent({"peel"}); c.Texture()) return c;
    // A sheet with its top-left corner folded back: the corner is the hot spot.
    CursorConfig c(Draw("PeelingCursor",
                        [](float x, float y) {
                            const bool inside = x > 2 && y > 2 && x < 28 && y < 28;
                            const bool edge = inside && (x < 4.5f || y < 4.5f || x > 25.5f || y > 25.5f);
                            // The diagonal cuts the corner off: pixel (2, 2) has the sum 5 and is
                            // clear, (6, 6) has 13 and is outline, (7, 7) has 15 and is fill. The
                            // hot spot thus sits where the uncut corner would be.
                            const bool fold = x + y < 14;
                            if (!inside) return 0;
                            if (fold) return x + y > 11.5f ? 1 : 0;
                            return edge ? 1 : 2;
                        }),
                   {2, 2, 0});
    // Only the drawn sheet gets this pale blue; a picture from the content was returned above with
    // its white tint.
    c.SetTintColor({0.85f, 0.9f, 1.0f, 1});
    return c;
}
