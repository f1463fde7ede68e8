#pragma once
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

// One resolution level of a maker shape's outline: a child of its shape,
// shown while the shape's scale is at most `maxScale` (and above the previous
// level's).
class DrawingMakerShapeTexture : public Platform::Component {
public:
    Platform::Texture2D* Texture() const { return texture.Get(); }
    void SetTexture(Platform::Texture2D* value) { texture = value; }
    // The image on the level's own object, looked up on first read and kept.
    Platform::UI::Image* Image();
    float MaxScale() const { return maxScale; }
    void SetMaxScale(float value) { maxScale = value; }

    // maxScale clamped into [minShapeScale, maxShapeScale].
    void ClampScaleValue(float minShapeScale, float maxShapeScale);
    // The image shows the whole texture, pivot at the centre; nothing without both.
    void SetupImage();

    Platform::Ref<Platform::Texture2D> texture;
    Platform::Ref<Platform::UI::Image> image;
    float maxScale = 1;

protected:
    void Awake() override { SetupImage(); }
};
