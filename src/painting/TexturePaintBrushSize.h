#pragma once
#include "painting/FloatLinearAttribute.h"
#include "platform/scene/Component.h"

// Keeps the brush size of the influence actor on the same scene object at the
// attribute's composite value.
class TexturePaintBrushSize : public Platform::Component {
public:
    FloatLinearAttribute size;

    void ApplySize();

protected:
    void Awake() override { ApplySize(); }
    void Update() override { ApplySize(); }
};
