/*
 * Tests a ray against the registered colliders that pass the layer and trigger filter, and either
 * keeps the nearest hit or collects one per collider. The scan is linear, so the cost of a cast
 * grows with the number of enabled colliders.
 */
#include "platform/physics/Physics.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsRegistry.h"
#include "platform/scene/SceneObject.h"

namespace Platform {

namespace {
bool Castable(const Collider& c, int layerMask) {
    if (!c.IsActiveAndEnabled()) return false;
    if (c.isTrigger && !Physics::queriesHitTriggers) return false;
    const int layer = c.sceneObject().Layer();
    // The range test comes before the shift, which is undefined for counts outside the int's
    // width.
    return layer >= 0 && layer < 32 && (layerMask & (1 << layer)) != 0;
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    bool found = false;
    float best = maxDistance;
    for (Collider* c : Detail::EnabledColliders()) {
        if (!Castable(*c, layerMask)) continue;
        RaycastHit h;
        // Passing best shortens the ray after each hit. On equal distances the collider enabled
        // first wins.
        if (c->Raycast(ray, h, best) && (!found || h.distance < best)) {
            hit = h;
            best = h.distance;
            found = true;
        }
    }
    return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    for (Collider* c : Detail::EnabledColliders()) {
        if (!Castable(*c, layerMask)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) hits.push_back(h);
    }
    // A stable sort leaves hits at equal distance in the order their colliders were enabled.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace Platform
