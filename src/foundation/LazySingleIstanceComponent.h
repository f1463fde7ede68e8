/*
 * Finds or makes the one scene component of a given type and keeps a reference to it for each T.
 * Instance() holds the lock while it searches the scene and makes a new object only when the
 * search comes back empty; later calls return the stored reference. The mutex is not recursive, so
 * nothing that Instance() runs on the same thread, such as the setup of T inside CreateInstance(),
 * may call Instance() again.
 */
#pragma once
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities {

namespace Detail {
inline std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it is released with std::free, not delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && name ? name.get() : type.name();
    auto colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}
}  // namespace Detail

// A type-based singleton: the first scene component of type T, or a new
// object carrying one.
template <class T>
class LazySingleIstanceComponent : public Platform::Component {
public:
    static T* Instance() {
        std::lock_guard<std::mutex> guard(_lock);
        if (!instance) {
            auto all = Platform::SceneObject::FindObjectsOfType<T>();
            if (all.size() > 1)
                Platform::LogWarning(TypeName() + ": more than one instance found; using the first one");
            instance = all.empty() ? CreateInstance() : all.front();
        }
        return instance.Get();
    }

    static bool HasInstance() { return static_cast<bool>(instance); }

protected:
    static T* CreateInstance() {
        Platform::SceneObject& object = Platform::SceneObject::Create(TypeName() + " (SingleIstance)");
        return &object.AddComponent<T>();
    }

    // Only logs: a second component is left in place and instance stays as it is.
    void Awake() override {
        if (!instance) return;
        T* first = Platform::SceneObject::FindObjectOfType<T>();
        if (first && first != instance.Get())
            Platform::LogWarning(TypeName() + ": an instance already exists");
    }

private:
    static std::string TypeName() { return Detail::ReadableTypeName(typeid(T)); }
    static inline std::mutex _lock;
    static inline Platform::Ref<T> instance;
};

}  // namespace Mervanta::Utilities
