/*
 * Fits the controlled transform to the project's drawing. The ratio picks a scale of at most 1 on
 * one axis, and the same comparison with 1 decides the quarter turn, so both must come from the
 * same drawing.
 */
#include "projects/ProjectLayoutController.h"

#include "catalogue/Drawing.h"
#include "projects/Project.h"

namespace Tivolanti::Drawings {

Tivolanti::Drawings::Project* ProjectLayoutController::Project() {
    if (!project && !projectLookedUp) {
        // Set before the search, so that a search without result is not repeated on later calls.
        projectLookedUp = true;
        if (HasOwner()) project = GetComponent<Tivolanti::Drawings::Project>();
    }
    return project.Get();
}

Platform::Vector3 ProjectLayoutController::GetAspectRatioScale() {
    Tivolanti::Drawings::Project* p = Project();
    Drawing* drawing = p ? p->OriginalDrawing() : nullptr;
    if (!drawing) return {1, 1, 1};
    const float r = drawing->AspectRatio();
    // A ratio of 2 gives (0.5, 1, 1); a ratio of 0.5 gives (1, 0.5, 1).
    return r > 1 ? Platform::Vector3(1 / r, 1, 1) : Platform::Vector3(1, r, 1);
}

void ProjectLayoutController::SetupAspectRatio() {
    if (Platform::Transform* t = controlledTransform.Get()) t->SetLocalScale(GetAspectRatioScale());
}

void ProjectLayoutController::SetupRotation() {
    Tivolanti::Drawings::Project* p = Project();
    Drawing* drawing = p ? p->OriginalDrawing() : nullptr;
    Platform::Transform* t = controlledTransform.Get();
    if (!drawing || !t) return;
    t->SetLocalRotation(drawing->AspectRatio() > 1 ? Platform::EulerDegrees(0, 0, -90) : Platform::EulerDegrees(0, 0, 0));
}

}  // namespace Tivolanti::Drawings
