/*
 * Builds sprites: Create checks the texture and the rectangle, then has the AssetRegistry make the
 * object, whose constructor stores its arguments without checking them.
 */
#include "platform/graphics/Sprite.h"

#include <cmath>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"

namespace Platform {

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    if (!texture) {
        LogError("Sprite: cannot create a sprite without a texture");
        return nullptr;
    }
    // Comparisons with NaN are false, so without this test a NaN rectangle would pass the range
    // checks below.
    const bool finite =
        std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
    // Touching the edge is allowed: on a texture 64 wide, x = 32 passes with width 32 and fails
    // with 33.
    if (!finite || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.xMax() > float(texture->width()) || rect.yMax() > float(texture->height())) {
        LogError("Sprite: rectangle (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                 std::to_string(rect.width) + ", " + std::to_string(rect.height) + ") lies outside the " +
                 std::to_string(texture->width()) + " x " + std::to_string(texture->height()) + " texture");
        return nullptr;
    }
    // Negated so that NaN, like zero and negatives, becomes 100.
    if (!(pixelsPerUnit > 0)) pixelsPerUnit = 100.0f;
    return AssetRegistry::Create<Sprite>(texture, rect, pivot, pixelsPerUnit);
}

Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : Object(texture ? texture->Name() : std::string()),
      texture_(texture),
      rect_(rect),
      normalizedPivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit) {}

}  // namespace Platform
