#pragma once
// Engine-internal: the one place that calls the lifecycle virtuals.
#include "platform/scene/SceneObject.h"

namespace Platform {

class Lifecycle {
public:
    // Awake (first time) and OnEnable, when the object is active.
    static void Activate(Component& c);
    // OnDisable when enabled; routines stop (the object went inactive).
    static void Deactivate(Component& c);
    static void ActivateTree(SceneObject& o);
    static void DeactivateTree(SceneObject& o);
    // OnDisable and OnDestroy for a subtree that is going away.
    static void TearDownTree(SceneObject& o);
    static void TearDown(Component& c);
    static void Register(Component& c);
    static bool IsStartable(const Component& c) { return c.awoken_ && !c.started_ && c.IsActiveAndEnabled(); }
    static void MarkStarted(Component& c) { c.started_ = true; }
    static bool IsRunning(const Component& c) { return c.started_ && c.IsActiveAndEnabled(); }
    static void CallStart(Component& c) { c.Start(); }
    static void CallUpdate(Component& c) { c.Update(); }
    static void CallLateUpdate(Component& c) { c.LateUpdate(); }
};

}  // namespace Platform
