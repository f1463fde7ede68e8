#pragma once
#include <string>
#include <vector>

#include "platform/scene/Event.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities {

// A reference to a scene object that can also be resolved by name later.
class SceneObjectLink {
public:
    SceneObjectLink() = default;
    explicit SceneObjectLink(std::string name) : tagOrName(std::move(name)) {}
    explicit SceneObjectLink(Platform::SceneObject* object) : linkedSceneObject(object) {}

    const std::string& TagOrName() const { return tagOrName; }
    void SetTagOrName(std::string name) { tagOrName = std::move(name); }

    // Looks the object up by name while the reference is missing or destroyed.
    Platform::SceneObject* LinkedSceneObject();
    operator Platform::SceneObject*() { return LinkedSceneObject(); }

    template <class T>
    T* GetComponent() {
        auto* o = LinkedSceneObject();
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        auto* o = LinkedSceneObject();
        return o ? o->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
    }

    static bool CollectionContains(std::vector<SceneObjectLink>* links, Platform::SceneObject* object);

    Platform::Event<SceneObjectLink*, Platform::SceneObject*> SceneObjectFound;

    // Scene values.
    Platform::Ref<Platform::SceneObject> linkedSceneObject;
    std::string tagOrName;
};

}  // namespace Mervanta::Utilities
