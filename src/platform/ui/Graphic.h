#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/UIDraw.h"

namespace Platform {
class RectTransform;
}

namespace Platform::UI {

class Canvas;

// Base of everything a canvas draws: a coloured rectangle of its
// RectTransform. `raycastTarget` makes it catch pointer events.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The nearest canvas above (or on) this object.
    Canvas* canvas() const;

    // The colour tint of a selectable's transition: fades to `target` over
    // `duration` seconds of real time; multiplies `color` when drawn.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    Color TintColor() const;

    // True when the screen point lies on this graphic's rectangle.
    virtual bool Raycast(Vector2 screenPoint) const;
    // The size it would like (a sprite's or a text's natural size), in units.
    virtual Vector2 PreferredSize() const { return {0, 0}; }
    void SetNativeSize();

    // Draws with the canvas' conditions; called by the canvas renderer.
    virtual void Draw(const UIDrawContext& context, const Matrix4x4& localToScreen) = 0;

    // The screen pixels its draw calls touched when the canvases last
    // recorded them (damage tracking); empty when it drew nothing.
    const RectInt& DrawnBounds() const { return drawn_.bounds; }

protected:
    friend class Canvas;
    // Not copied: a copy has drawn nothing yet.
    struct DrawnMark {
        RectInt bounds;
        uint64_t collection = 0;
        DrawnMark() = default;
        DrawnMark(const DrawnMark&) {}
        DrawnMark& operator=(const DrawnMark&) { return *this; }
    };
    DrawnMark drawn_;
    Color tintFrom_ = Color::White();
    Color tintTo_ = Color::White();
    double tintStart_ = 0;
    float tintDuration_ = 0;
    bool tintUnscaled_ = true;
};

}  // namespace Platform::UI
