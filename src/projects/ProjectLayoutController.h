#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

#include "projects/Project.h"

namespace Tivolanti::Drawings {

// Scales and turns the painting to its drawing's proportions: portrait
// drawings lie on their side.
class ProjectLayoutController : public Platform::Component {
public:
    // The scene value, else the Project on this object (looked up once).
    Tivolanti::Drawings::Project* Project();
    Platform::Transform* ControlledTransform() const { return controlledTransform.Get(); }

    void LayoutTransform() {
        SetupAspectRatio();
        SetupRotation();
    }
    // From r = height / width: (1/r, 1, 1) when r > 1, else (1, r, 1); ones without a drawing.
    Platform::Vector3 GetAspectRatioScale();
    void SetupAspectRatio();
    // -90 degrees about z when r > 1, none otherwise.
    void SetupRotation();

    // Scene values.
    Platform::Ref<Tivolanti::Drawings::Project> project;
    Platform::Ref<Platform::Transform> controlledTransform;

protected:
    void Start() override { LayoutTransform(); }

private:
    bool projectLookedUp = false;
};

}  // namespace Tivolanti::Drawings
