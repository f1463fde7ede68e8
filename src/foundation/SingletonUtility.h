#pragma once
#include <string>

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities {

// One way to find or create the shared instance of a service by name.
class SingletonUtility {
public:
    // Templates of shared instances are registered as TemplateFolder + "/" + name.
    static inline const std::string TemplateFolder = "Singletons";

    static std::string TemplatePath(const std::string& name) { return TemplateFolder + "/" + name; }

    // An active scene object of that name, else a persistent copy of the template.
    template <class T>
    static T* LoadSingleton(const std::string& name) {
        if (auto* found = Platform::SceneObject::Find(name)) return found->GetComponent<T>();
        return LoadSingletonFromTemplate<T>(name);
    }

    // LoadSingleton, else a new persistent object of that name with a fresh T.
    template <class T>
    static T* LoadOrCreateSingleton(const std::string& name) {
        if (T* found = LoadSingleton<T>(name)) return found;
        Platform::SceneObject& object = Platform::SceneObject::Create(name);
        Platform::DontDestroyOnLoad(object);
        return &object.AddComponent<T>();
    }

    template <class T>
    static T* LoadSingletonFromTemplate(const std::string& name) {
        Platform::SceneObject* original = Platform::Templates::Find(TemplatePath(name));
        if (!original) return nullptr;
        Platform::SceneObject& copy = Platform::Instantiate(*original);
        copy.SetName(name);
        Platform::DontDestroyOnLoad(copy);
        return copy.GetComponent<T>();
    }
};

}  // namespace Mervanta::Utilities
