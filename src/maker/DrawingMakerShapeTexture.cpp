#include "maker/DrawingMakerShapeTexture.h"

#include <algorithm>

#include "platform/graphics/Sprite.h"

using namespace Platform;

UI::Image* DrawingMakerShapeTexture::Image() {
    if (!image) image = GetComponent<UI::Image>();
    return image.Get();
}

void DrawingMakerShapeTexture::ClampScaleValue(float minShapeScale, float maxShapeScale) {
    // Not std::clamp: limits in the wrong order must not be undefined behaviour.
    maxScale = std::min(std::max(maxScale, minShapeScale), maxShapeScale);
}

void DrawingMakerShapeTexture::SetupImage() {
    UI::Image* img = Image();
    Texture2D* tex = texture.Get();
    if (!img || !tex) return;
    // The sprite only points at the texture: levels share their pictures.
    img->sprite = Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())), Vector2(0.5f, 0.5f));
}
