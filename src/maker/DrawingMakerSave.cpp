/*
 * Draws the maker's panel into a plain pixel array on the CPU and turns such a render into a line
 * picture. RenderPanel works out how target pixels map to the world and calls DrawImage for one
 * image after another, each blended over what is already there. ProcessingPicture takes a finished
 * render, splits it into ink and background, thins the ink, then puts the marking colour back and
 * lets SpreadMarking flood it up to the lines. Only the rendering half touches the scene; the rest
 * depends on nothing but the pixels passed in.
 */
#include "maker/DrawingMakerSave.h"

#include <cmath>
#include <deque>
#include <glm/gtc/matrix_transform.hpp>

#include "maker/DrawingMakerDrawing.h"
#include "maker/DrawingMakerShape.h"
#include "maker/DrawingMakerUndoController.h"
#include "maker/ImageThinning.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"

using namespace Platform;

namespace Tivolanti::Drawings::DrawingMakerSave {
namespace {

bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
bool White(Color32 c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }

// Blends with straight alpha: each colour is weighted by its own coverage and the sum is divided
// by the resulting alpha. Black with alpha 128 over opaque white gives 127 in each colour and
// alpha 255. The early return for a transparent source also keeps the divisor above zero.
Color32 Over(Color32 src, Color32 dst) {
    if (src.a == 255) return src;
    if (src.a == 0) return dst;
    const float a = src.a / 255.0f, da = dst.a / 255.0f;
    const float oa = a + da * (1 - a);
    auto mix = [&](uint8_t s, uint8_t d) { return uint8_t(std::lround((s * a + d * da * (1 - a)) / oa)); };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), uint8_t(std::lround(oa * 255))};
}

// Draws one image of the panel: each target pixel centre is taken back into
// the image's rectangle and samples its sprite (nearest texel), tinted by its colour.
void DrawImage(Picture& out, UI::Image* image, const Matrix4x4& targetToWorld) {
    if (!image || !image->sceneObject().ActiveInHierarchy() || !image->Enabled()) return;
    Sprite* sprite = image->sprite.Get();
    Texture2D* texture = sprite ? sprite->texture() : nullptr;
    RectTransform* rt = image->sceneObject().rectTransform();
    if (!texture || !rt) return;
    const Rect rect = rt->rect();
    // The width and height are divisors further down, so an empty rectangle has to stop here.
    if (rect.width <= 0 || rect.height <= 0) return;
    // Leads from target pixels through the world into the image's own space. The inverse below
    // goes the other way and serves only to find the bounding box.
    const Matrix4x4 m = image->transform().WorldToLocalMatrix() * targetToWorld;
    const Rect tr = sprite->textureRect();
    const int tw = texture->width(), th = texture->height();
    const auto& texels = texture->GetPixels32();
    const Color tint = image->color;
    const bool tinted = tint.r != 1 || tint.g != 1 || tint.b != 1 || tint.a != 1;
    // Bounding box of the image in target pixels, from its four corners.
    const Matrix4x4 inv = glm::inverse(m);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vector2 c : {Vector2{rect.xMin(), rect.yMin()}, Vector2{rect.xMax(), rect.yMin()},
                      Vector2{rect.xMin(), rect.yMax()}, Vector2{rect.xMax(), rect.yMax()}}) {
        const glm::vec4 p = inv * glm::vec4(c.x, c.y, 0, 1);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // The box only limits the work and is rounded outwards; the test on u and v decides whether a
    // pixel belongs to the image. For a rotated image many pixels of the box fail that test.
    const int px0 = std::max(0, int(std::floor(x0))), py0 = std::max(0, int(std::floor(y0)));
    const int px1 = std::min(out.width - 1, int(std::ceil(x1))), py1 = std::min(out.height - 1, int(std::ceil(y1)));
    for (int y = py0; y <= py1; ++y)
        for (int x = px0; x <= px1; ++x) {
            const glm::vec4 l = m * glm::vec4(x + 0.5f, y + 0.5f, 0, 1);
            const float u = (l.x - rect.xMin()) / rect.width, v = (l.y - rect.yMin()) / rect.height;
            // The lower edge is included and the upper one is not. With xMin -50 and width 100, a
            // centre at -50 gives u = 0 and is drawn, one at 50 gives u = 1 and is skipped, so two
            // images sharing an edge do not both claim the pixel on it.
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            // Goes through the sprite's rectangle within the texture: with tr.x 64 and tr.width
            // 128, u = 0.5 reads column 128. The clamp keeps the index inside the texture even
            // when the rectangle reaches past it.
            const int tx = std::clamp(int(tr.x + u * tr.width), 0, tw - 1);
            const int ty = std::clamp(int(tr.y + v * tr.height), 0, th - 1);
            Color32 c = texels[size_t(ty) * size_t(tw) + size_t(tx)];
            if (tinted)
                c = Color32(uint8_t(c.r * tint.r), uint8_t(c.g * tint.g), uint8_t(c.b * tint.b), uint8_t(c.a * tint.a));
            out.at(x, y) = Over(c, out.at(x, y));
        }
}

}  // namespace

Picture RenderPanel(DrawingMakerDrawing& drawing, int width, int height, bool withBackdrop, Color32 clear) {
    Picture out;
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), clear);
    // A missing panel still yields a picture of the requested size, filled with the clear colour.
    RectTransform* panel = drawing.RectTransform();
    if (!panel || width <= 0 || height <= 0) return out;
    const Rect r = panel->rect();
    // Target pixel -> panel local -> world.
    Matrix4x4 toPanel(1.0f);
    // glm multiplies on the right, so the scale written second is applied to a pixel first. With a
    // panel 800 wide starting at -400 and a target 512 wide, one pixel is 1.5625 units: x = 0
    // lands on -400 and x = 256 on 0.
    toPanel = glm::translate(toPanel, glm::vec3(r.xMin(), r.yMin(), 0));
    toPanel = glm::scale(toPanel, glm::vec3(r.width / float(width), r.height / float(height), 1));
    const Matrix4x4 targetToWorld = drawing.transform().LocalToWorldMatrix() * toPanel;
    if (withBackdrop) DrawImage(out, drawing.Background(), targetToWorld);
    std::vector<DrawingMakerShape*> shapes = DrawingMakerUndoController::LiveShapes(drawing.ShapesOutlinesContainer());
    // Interiors and outlines take separate passes, so no interior can cover the outline of a
    // neighbouring shape. Merging the loops would change the picture wherever shapes overlap.
    for (DrawingMakerShape* s : shapes) DrawImage(out, s->InteriorSceneObject(), targetToWorld);
    for (DrawingMakerShape* s : shapes)
        if (DrawingMakerShapeTexture* level = s->CurrentShapeTexture()) DrawImage(out, level->Image(), targetToWorld);
    return out;
}

int64_t SpreadMarking(Picture& picture, Color32 marking) {
    const int w = picture.width, h = picture.height;
    std::deque<int> queue;
    for (int i = 0; i < w * h; ++i)
        if (Same(picture.pixels[size_t(i)], marking)) queue.push_back(i);
    int64_t changed = 0;
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        const int x = i % w, y = i / w;
        // Diagonal steps are left out so that a one-pixel line holds the flood back even where it
        // runs diagonally: with ink at (3,3) and (4,4), the colour cannot slip from (3,4) to
        // (4,3).
        const int next[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (const auto& n : next) {
            // This must come before the pixel is read: an x of -1 would otherwise index the last
            // pixel of the previous row.
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            Color32& c = picture.at(n[0], n[1]);
            if (!White(c)) continue;
            // Recolouring on discovery, not when the pixel leaves the queue, means that with a
            // marking other than opaque white it fails the White test from then on. Each pixel is
            // then queued at most once and the loop ends.
            c = marking;
            ++changed;
            queue.push_back(n[1] * w + n[0]);
        }
    }
    return changed;
}

Picture ProcessingPicture(const Picture& render, bool mark, Color32 marking) {
    const int w = render.width, h = render.height;
    std::vector<uint8_t> cells(size_t(w) * size_t(h));
    for (size_t i = 0; i < cells.size(); ++i) {
        // All three colours must reach the threshold: (252, 252, 252) is background, (251, 255,
        // 255) is ink. Alpha is not looked at.
        const Color32 c = render.pixels[i];
        // The marking colour is background here: it is below the threshold,
        // and as foreground the thinning would eat into the outlines it touches.
        const bool background = (mark && Same(c, marking)) ||
                                (c.r >= BinariseThreshold && c.g >= BinariseThreshold && c.b >= BinariseThreshold);
        cells[i] = background ? 0 : 1;
    }
    ImageThinning::Thin(cells, w, h);
    Picture out;
    out.width = w;
    out.height = h;
    out.pixels.resize(cells.size());
    // The output is built from the thinned cells alone, so it holds only pure black and opaque
    // white, which is what the exact White test in SpreadMarking relies on.
    for (size_t i = 0; i < cells.size(); ++i)
        out.pixels[i] = cells[i] ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255);
    if (mark) {
        // The cells no longer tell marking from white, so the marked pixels are taken from the
        // render again. They are the seeds of the spread and must be in place before it. Outline
        // pixels removed by the thinning are white by now, so the colour also fills the gap up to
        // the thin line.
        for (size_t i = 0; i < cells.size(); ++i)
            if (Same(render.pixels[i], marking)) out.pixels[i] = marking;
        SpreadMarking(out, marking);
    }
    return out;
}

}  // namespace Tivolanti::Drawings::DrawingMakerSave
