#pragma once
#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Routine.h"

namespace Platform {

class SceneObject;
class Transform;

// The argument of a named message (SendMessage); empty for none.
using MessageArg = std::any;

// Behaviour attached to a scene object. The loop calls the lifecycle
// virtuals: Awake (once, when the object is first active), OnEnable,
// Start (before the first Update), Update, LateUpdate, OnDisable, OnDestroy.
// Components are copyable so that Instantiate can clone them; a copy gets a
// new identity, no owner and fresh lifecycle state.
class Component : public Object {
public:
    Component();
    Component(const Component& other);
    ~Component() override;

    SceneObject& sceneObject() const { return *owner_; }
    Transform& transform() const;
    bool HasOwner() const { return owner_ != nullptr; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines end when the component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed calls by handler name (game time); the name must be registered.
    void Invoke(const std::string& name, float seconds);
    void InvokeRepeating(const std::string& name, float seconds, float repeatRate);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

    // Named handlers, registered once (usually in the constructor).
    bool HasMessage(const std::string& name) const { return messages_.count(name) != 0; }
    bool CallMessage(const std::string& name, const MessageArg& arg = {});

protected:
    template <class C, class A>
    void RegisterMessage(const std::string& name, void (C::*handler)(A)) {
        static_assert(std::is_base_of_v<Component, C>);
        messages_[name] = [handler](Component& self, const MessageArg& arg) {
            using V = std::decay_t<A>;
            if (auto* value = std::any_cast<V>(&arg)) (static_cast<C&>(self).*handler)(*value);
            else (static_cast<C&>(self).*handler)(V{});
        };
    }
    template <class C>
    void RegisterMessage(const std::string& name, void (C::*handler)()) {
        static_assert(std::is_base_of_v<Component, C>);
        messages_[name] = [handler](Component& self, const MessageArg&) { (static_cast<C&>(self).*handler)(); };
    }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    void DestroyNow() override;

private:
    friend class SceneObject;
    friend class Engine;
    friend class Lifecycle;
    friend class Instantiator;
    friend class ConstructionScope;
    using Cloner = Component* (*)(const Component&);

    SceneObject* owner_ = nullptr;
    Cloner cloner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool constructing_ = false;  // added inside a construction scope, not yet activated
    std::unordered_map<std::string, std::function<void(Component&, const MessageArg&)>> messages_;
};

}  // namespace Platform

// The template members above are defined with SceneObject.
#include "platform/scene/SceneObject.h"
