/*
 * Draws a texture, or a plain colour when there is none, as one quad over the layout rectangle,
 * with uvRect choosing the part shown.
 */
#include "platform/ui/RawImage.h"

#include "platform/graphics/Texture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform::UI {

Vector2 RawImage::PreferredSize() const {
    const Texture* t = texture.Get();
    if (!t) return {0, 0};
    // Half the width of a 256 by 128 texture prefers 128 by 128.
    return {float(t->width()) * uvRect.width, float(t->height()) * uvRect.height};
}

void RawImage::Draw(const UIDrawContext& ctx, const Matrix4x4& m) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const Texture* t = texture.Get();
    const Color c = color * TintColor();
    if (!t) {
        ctx.Quad(m, rt->rect(), nullptr, uvRect, c);
        return;
    }
    RasterImage img = Detail::RasterImageOf(t);
    if (!img.Valid()) return;
    ctx.Quad(m, rt->rect(), &img, uvRect, c, Detail::SampleModeOf(t), t);
}

}  // namespace Platform::UI
