#pragma once
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

namespace Platform {
class Sprite;
}

namespace Platform::UI {

// Shows a sprite (or a plain colour without one) in its rectangle:
// stretched (Simple), with fixed corners (Sliced: the sprite's border stays
// unscaled), or partly (Filled: horizontally, vertically or as a clock hand
// sweep, by fillAmount from fillOrigin).
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // fillOrigin values per method.
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin90 { BottomLeft, TopLeft, TopRight, BottomRight };
    enum class Origin180 { Bottom, Left, Top, Right };
    enum class Origin360 { Bottom, Right, Top, Left };

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    int fillOrigin = 0;
    // Border in sprite pixels (left, bottom, right, top) used by Sliced when
    // the sprite has none of its own.
    Vector4 border{0, 0, 0, 0};
    float pixelsPerUnitMultiplier = 1.0f;

    Vector4 EffectiveBorder() const;
    Vector2 PreferredSize() const override;
    void Draw(const UIDrawContext& context, const Matrix4x4& localToScreen) override;

    // The polygon a fill covers, in local space (exposed for hit tests and tests).
    std::vector<UIVertex> FilledTriangles(const Rect& rect, const Rect& uv) const;

private:
    Rect DrawRect(const Rect& rect) const;
    void DrawSliced(const UIDrawContext& ctx, const Matrix4x4& m, const Rect& rect, const RasterImage* image,
                    const Rect& uv, Color color, SampleMode sample) const;
};

}  // namespace Platform::UI
