#pragma once
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/ui/EventHandlers.h"

namespace Platform::UI {

// Delivers one event to the handlers of an object.
class ExecuteEvents {
public:
    // Calls `fn` on every active and enabled component of `target` that is an H.
    template <class H, class Data>
    static bool Execute(SceneObject* target, Data& data, void (H::*fn)(Data&)) {
        if (!target || !target->ActiveInHierarchy()) return false;
        std::vector<Ref<Component>> handlers;
        for (auto& c : target->Components())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled()) handlers.emplace_back(c.get());
        for (auto& ref : handlers)
            if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) (dynamic_cast<H*>(c)->*fn)(data);
        return !handlers.empty();
    }
    template <class H>
    static bool CanHandle(const SceneObject* o) {
        if (!o) return false;
        for (auto& c : o->Components())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled()) return true;
        return false;
    }
    // The first object from `root` up its parents that handles H.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* root) {
        for (SceneObject* o = root; o; o = o->Parent())
            if (CanHandle<H>(o)) return o;
        return nullptr;
    }
    // Bubbles: executes on the first handler up the chain; returns that object.
    template <class H, class Data>
    static SceneObject* ExecuteHierarchy(SceneObject* root, Data& data, void (H::*fn)(Data&)) {
        SceneObject* handler = GetEventHandler<H>(root);
        if (handler) Execute<H>(handler, data, fn);
        return handler;
    }
};

}  // namespace Platform::UI
