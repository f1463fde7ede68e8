#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Texture2D.h"

namespace Platform {

// A rectangle of a texture shown by UI images and sprite renderers.
class Sprite : public Object {
public:
    // `rect` in pixels of the texture (origin lower-left), `pivot` normalised
    // within the rect ((0.5, 0.5) is the centre). Made in the AssetRegistry;
    // none (with a log line) without a texture or when the rect leaves it.
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f);

    Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit);

    Texture2D* texture() const { return texture_.Get(); }
    Rect rect() const { return rect_; }
    // Where the pixels lie in the texture; sprites are not packed, so the same as rect.
    Rect textureRect() const { return rect_; }
    // The pivot in pixels from the rect's lower-left corner.
    Vector2 pivot() const { return {normalizedPivot_.x * rect_.width, normalizedPivot_.y * rect_.height}; }
    Vector2 normalizedPivot() const { return normalizedPivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 normalizedPivot_;
    float pixelsPerUnit_;
};

}  // namespace Platform
