#pragma once
#include "platform/scene/Component.h"

namespace Platform::UI {

// Fades and switches off a whole subtree: alpha multiplies every graphic
// below; interactable and blocksRaycasts turn off its controls and hits.
// Groups above count too, unless ignoreParentGroups.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The values in force for an object, from every enabled group above it.
    static float EffectiveAlpha(const SceneObject& object);
    static bool EffectiveInteractable(const SceneObject& object);
    static bool EffectiveBlocksRaycasts(const SceneObject& object);
};

}  // namespace Platform::UI
