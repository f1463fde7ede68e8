#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Transform.h"
#include "platform/ui/ScrollRect.h"

namespace Tivolanti::Drawings {

// One outline level of a recorded shape.
struct DrawingMakerUndoStepComponentConfig {
    Platform::Ref<Platform::Texture2D> Texture;
    float MaxScale = 1;
};

// One recorded shape: references to its pictures and its transform values,
// never pixels.
struct DrawingMakerUndoStepComponent {
    DrawingMakerUndoStepComponent() = default;
    DrawingMakerUndoStepComponent(std::vector<DrawingMakerUndoStepComponentConfig> configs,
                                  Platform::Texture2D* interiorTexture, float minScale, float maxScale,
                                  const Platform::Transform& transform, Platform::UI::ScrollRect* scrollRect)
        : ShapeTextureConfigs(std::move(configs)),
          InteriorTexture(interiorTexture),
          MinScale(minScale),
          MaxScale(maxScale),
          Position(transform.localPosition()),
          Rotation(transform.localRotation()),
          Scale(transform.localScale()),
          ScrollRect(scrollRect) {}

    std::vector<DrawingMakerUndoStepComponentConfig> ShapeTextureConfigs;
    Platform::Ref<Platform::Texture2D> InteriorTexture;
    float MinScale = 0.75f, MaxScale = 2.0f;
    Platform::Vector3 Position{0, 0, 0};
    Platform::Quaternion Rotation{1, 0, 0, 0};
    Platform::Vector3 Scale{1, 1, 1};
    Platform::Ref<Platform::UI::ScrollRect> ScrollRect;
};

// One snapshot of the panel, shapes in the outline layer's order.
struct DrawingMakerUndoStep {
    std::vector<DrawingMakerUndoStepComponent> UndoStepComponents;
    void Clear() {
        UndoStepComponents.clear();
        UndoStepComponents.shrink_to_fit();
    }
};

}  // namespace Tivolanti::Drawings
