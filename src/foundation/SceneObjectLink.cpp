/*
 * Resolves a scene object by name on demand, caches it and announces each successful lookup to
 * subscribers.
 */
#include "foundation/SceneObjectLink.h"

namespace Mervanta::Utilities {

Platform::SceneObject* SceneObjectLink::LinkedSceneObject() {
    if (!linkedSceneObject && !tagOrName.empty()) {
        if (auto* found = Platform::SceneObject::Find(tagOrName)) {
            // Cached before notifying, so a handler that asks for the object gets it without
            // another lookup.
            linkedSceneObject = found;
            Platform::Events::Notify(SceneObjectFound, this, found);
        }
    }
    return linkedSceneObject.Get();
}

bool SceneObjectLink::CollectionContains(std::vector<SceneObjectLink>* links, Platform::SceneObject* object) {
    if (!links || !object) return false;
    for (auto& link : *links)
        if (link.LinkedSceneObject() == object) return true;
    return false;
}

}  // namespace Mervanta::Utilities
