/*
 * Turns a label's string and settings into a glyph layout and draws it as textured quads from the
 * glyph cache's atlas. Draw calls Layout with the canvas scale, which gathers the settings and
 * regenerates layout_ only if they or the text differ from last time. DrawQuads then reads layout_
 * and layoutSettings_, so it must run after Layout. It is called once per shadow offset and
 * finally for the label itself, which therefore ends up on top.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Shadow.h"

namespace Platform::UI {

Text::Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }

Font* Text::EffectiveFont() const {
    if (Font* f = font.Get()) return f;
    return Font::Default(fontStyle);
}

TextSettings Text::CurrentSettings() const {
    Canvas* c = canvas();
    return CurrentSettings(c ? c->rootCanvas()->scaleFactor() : 1.0f);
}

// Without a RectTransform the extents keep the default of TextSettings.
TextSettings Text::CurrentSettings(float pixelsPerUnit) const {
    TextSettings s;
    s.font = EffectiveFont();
    s.fontSize = fontSize;
    s.pixelsPerUnit = pixelsPerUnit;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    if (RectTransform* rt = rectTransform()) {
        Rect r = rt->rect();
        s.extents = {r.width, r.height};
    }
    s.bestFit = resizeTextForBestFit;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    return s;
}

const TextLayout& Text::Layout() {
    Canvas* c = canvas();
    return Layout(c ? c->rootCanvas()->scaleFactor() : 1.0f);
}

const TextLayout& Text::Layout(float pixelsPerUnit) {
    TextSettings s = CurrentSettings(pixelsPerUnit);
    // A font that went away (a new engine) must not be compared by address alone.
    const bool fontAlive = layoutFont_.Get() == s.font;
    if (layoutValid_ && fontAlive && s == layoutSettings_ && text == layoutText_) return layout_;
    // Decoding depends on the text alone, so a resize or a new scale reuses codepoints_ and only
    // lays them out again.
    if (text != layoutText_ || !layoutValid_) codepoints_ = Utf8::Decode(text);
    layoutText_ = text;
    layoutSettings_ = s;
    layoutFont_ = s.font;
    layout_ = TextLayout::Generate(codepoints_, s);
    layoutValid_ = true;
    return layout_;
}

float Text::preferredWidth() {
    // Measured apart from the kept layout, so asking for the width leaves layout_ as it was.
    TextSettings s = CurrentSettings();
    if (!s.font) return 0;
    return TextLayout::PreferredWidth(Utf8::Decode(text), s);
}

float Text::preferredHeight() { return Layout().preferredHeight; }

Vector2 Text::PreferredSize() const {
    // Measuring the height may refresh the kept layout, hence the cast in a const method.
    auto* self = const_cast<Text*>(this);
    return {self->preferredWidth(), self->preferredHeight()};
}

void Text::DrawQuads(const UIDrawContext& ctx, const Matrix4x4& m, Vector2 offsetUnits, Color c) {
    const TextLayout& lay = layout_;
    GlyphCache* cache = lay.cache;
    RectTransform* rt = rectTransform();
    if (!cache || !rt || lay.quads.empty()) return;
    RasterImage atlas = cache->atlas();
    const float aw = float(atlas.width), ah = float(atlas.height);
    const Rect r = rt->rect();
    const float ppu = layoutSettings_.pixelsPerUnit;
    // Lengths of the matrix's x and y axes: screen pixels per local unit, whatever the rotation.
    const float sx = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    const float sy = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);
    if (Detail::IsAxisAligned(m) && m[0][0] > 0 && m[1][1] > 0 && std::fabs(sx - ppu) < 1e-3f &&
        std::fabs(sy - ppu) < 1e-3f) {
        // Glyph pixels land on screen pixels: the 1:1 path, snapped to the grid.
        Vector4 o = m * Vector4(r.xMin() + offsetUnits.x, r.yMin() + offsetUnits.y, 0, 1);
        // Only the shared origin is rounded, so the spacing between glyphs stays as laid out: an
        // origin at 10.4 and a glyph at 7 give 17.
        const float ox = std::round(o.x), oy = std::round(o.y);
        DrawState st = ctx.State(c, SampleMode::Point);
        for (const GlyphQuad& q : lay.quads) {
            Rect dst(ox + float(q.x), oy + float(q.y), float(q.width), float(q.height));
            Rect uv(float(q.atlasX) / aw, float(q.atlasY) / ah, float(q.width) / aw, float(q.height) / ah);
            ctx.DirectQuad(dst, atlas, uv, st);
        }
        return;
    }
    // Rotated, flipped or differently scaled text: pixel measures become local units, so at 2
    // pixels per unit a 12 pixel glyph is 6 units wide, and the matrix does the rest.
    for (const GlyphQuad& q : lay.quads) {
        Rect local(r.xMin() + offsetUnits.x + float(q.x) / ppu, r.yMin() + offsetUnits.y + float(q.y) / ppu,
                   float(q.width) / ppu, float(q.height) / ppu);
        Rect uv(float(q.atlasX) / aw, float(q.atlasY) / ah, float(q.width) / aw, float(q.height) / ah);
        ctx.Quad(m, local, &atlas, uv, c, SampleMode::Bilinear);
    }
}

void Text::Draw(const UIDrawContext& ctx, const Matrix4x4& m) {
    if (text.empty()) return;
    Layout(ctx.canvasScale);
    const Color c = color * TintColor();
    std::vector<Shadow*> effects;
    sceneObject().GetComponents(effects);
    for (Shadow* e : effects) {
        if (!e->Enabled()) continue;
        Color ec = e->effectColor;
        // A label at alpha 0.5 thins a 0.5 shadow to 0.25.
        if (e->useGraphicAlpha) ec.a *= c.a;
        for (int i = 0; i < e->OffsetCount(); ++i) DrawQuads(ctx, m, e->Offset(i), ec);
    }
    DrawQuads(ctx, m, {0, 0}, c);
}

}  // namespace Platform::UI
