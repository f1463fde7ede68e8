/*
 * While enabled, keeps a callback registered with the event system that casts a ray through the
 * camera on the same object and reports the colliders it hits.
 */
#include "platform/ui/PhysicsRaycaster.h"

#include "platform/graphics/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/EventSystem.h"

namespace Platform::UI {

void PhysicsRaycaster::OnEnable() {
    // The callback holds a Ref instead of a bare this, so a call after the component is gone finds
    // null and returns.
    Ref<PhysicsRaycaster> self(this);
    raycasterId_ = EventSystem::AddRaycaster([self](Vector2 p, std::vector<RaycastResult>& results) {
        PhysicsRaycaster* caster = self.Get();
        if (!caster || !caster->IsActiveAndEnabled()) return;
        Camera* camera = caster->GetComponent<Camera>();
        if (!camera || !camera->IsActiveAndEnabled()) return;
        // A camera that covers only part of the screen must not answer for points outside its
        // part.
        if (!camera->pixelRect().Contains(p)) return;
        Ray ray = camera->ScreenPointToRay(p);
        for (const RaycastHit& hit : Physics::RaycastAll(ray, caster->maxDistance, caster->eventMask)) {
            if (!hit.collider) continue;
            RaycastResult r;
            r.sceneObject = &hit.collider->sceneObject();
            r.module = RaycastResult::Module::Physics;
            r.distance = hit.distance;
            r.worldPosition = hit.point;
            r.worldNormal = hit.normal;
            r.screenPosition = p;
            r.textureCoord = hit.textureCoord;
            results.push_back(std::move(r));
        }
    });
}

void PhysicsRaycaster::OnDisable() {
    // Needs the id stored by OnEnable, so it must be passed on before it is zeroed.
    EventSystem::RemoveRaycaster(raycasterId_);
    raycasterId_ = 0;
}

}  // namespace Platform::UI
