#pragma once
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"

namespace Platform {
class Texture;
}

namespace Platform::UI {

// Shows any texture (a render target too) through a UV rectangle.
class RawImage : public Graphic {
public:
    Ref<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    Vector2 PreferredSize() const override;
    void Draw(const UIDrawContext& context, const Matrix4x4& localToScreen) override;
};

}  // namespace Platform::UI
