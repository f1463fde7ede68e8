#pragma once
#include <cstdint>
#include <limits>

#include "platform/scene/Component.h"

namespace Platform::UI {

// On a camera's object: lets the event system hit the scene's colliders
// through that camera, so pointer handlers on 3D objects get events too.
// Canvases stay in front of everything it finds.
class PhysicsRaycaster : public Component {
public:
    int eventMask = -1;
    float maxDistance = std::numeric_limits<float>::infinity();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t raycasterId_ = 0;
};

}  // namespace Platform::UI
