/*
 * Drives the frame loop and carries out object destruction, both working on the shared lists in
 * TheWorld(). Step advances time, then runs hooks, scene loads, timers, component callbacks and
 * routines in a fixed order. Object::Destroy only queues while an engine is current, and the last
 * act of Step destroys what has come due.
 */
#include "platform/Engine.h"

#include <algorithm>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Lifecycle.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Platform {

using Detail::TheWorld;

namespace {
Engine* current = nullptr;
}

Engine::Engine() {
    if (current) LogWarning("A second engine was created; the first one stops being current");
    current = this;
    Time::Reset();
}

Engine::~Engine() {
    SceneManager::Shutdown();
    Detail::StopRoutinesOf(nullptr);
    auto& w = TheWorld();
    w.routines.clear();
    w.invokes.clear();
    w.behaviours.clear();
    w.pendingDestroy.clear();
    w.constructed.clear();
    w.sceneBuilders.clear();
    w.templateBuilders.clear();
    AssetRegistry::Clear();
    // Destroying an engine that is no longer current leaves the newer one in place.
    if (current == this) current = nullptr;
}

Engine* Engine::Current() { return current; }

uint64_t Engine::AddHook(Phase phase, std::function<void()> hook) {
    hooks_.push_back({nextHookId_, phase, std::move(hook)});
    return nextHookId_++;
}

void Engine::RemoveHook(uint64_t id) {
    std::erase_if(hooks_, [&](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(Phase phase) {
    // Iterates over a copy, so a hook may add or remove hooks; one removed meanwhile still runs in
    // this pass.
    auto hooks = hooks_;
    for (auto& h : hooks)
        if (h.phase == phase) h.fn();
}

void Engine::Step(float unscaledSeconds) {
    auto& w = TheWorld();
    Time::Advance(unscaledSeconds);

    RunHooks(Phase::Input);
    SceneManager::ProcessPending();
    Detail::TickInvokes();

    // Start and Update over a snapshot: components added now start next frame.
    std::erase_if(w.behaviours, [](const Ref<Component>& r) { return !r; });
    const size_t count = w.behaviours.size();
    std::vector<Ref<Component>> snapshot(w.behaviours.begin(), w.behaviours.begin() + static_cast<long>(count));
    for (auto& ref : snapshot) {
        Component* c = ref.Get();
        if (!c || !Lifecycle::IsStartable(*c)) continue;
        Lifecycle::MarkStarted(*c);
        Lifecycle::CallStart(*c);
    }
    // A separate pass, so the Start calls of this frame are done before the first Update. Each Ref
    // is read again because an earlier callback may have destroyed its component.
    for (auto& ref : snapshot)
        if (Component* c = ref.Get(); c && Lifecycle::IsRunning(*c)) Lifecycle::CallUpdate(*c);

    Detail::TickRoutines(false);

    for (auto& ref : snapshot)
        if (Component* c = ref.Get(); c && Lifecycle::IsRunning(*c)) Lifecycle::CallLateUpdate(*c);

    RunHooks(Phase::Render);
    Detail::TickRoutines(true);
    RunHooks(Phase::EndOfFrame);
    Detail::RunDeferredDestroy();
}

void Engine::RunFrames(int count, float unscaledSeconds) {
    for (int i = 0; i < count && !quitRequested_; ++i) Step(unscaledSeconds);
}

bool Engine::RunUntil(const std::function<bool()>& predicate, int maxFrames, float unscaledSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (predicate()) return true;
        Step(unscaledSeconds);
    }
    // Tests once more after the last step; with maxFrames 0 this is the only test.
    return predicate();
}

// ---- destruction -----------------------------------------------------------

void Object::Destroy(Object* object, float delaySeconds) {
    if (!object || !IsAlive(object)) return;
    if (!Engine::Current()) {
        DestroyImmediate(object);
        return;
    }
    // Only an undelayed request marks the object at once; a delayed one stays unmarked while it
    // waits. A delay of 0.5 requested at time 10 falls due at 10.5, in the first frame whose time
    // reaches that.
    if (delaySeconds <= 0) object->destroyPending_ = true;
    TheWorld().pendingDestroy.push_back({RefBase(object), Time::time() + std::max(0.0f, delaySeconds)});
}

void Object::DestroyImmediate(Object* object) {
    if (!object || !IsAlive(object)) return;
    object->DestroyNow();
}

void Detail::RunDeferredDestroy() {
    auto& list = TheWorld().pendingDestroy;
    const double now = Time::time();
    // Due entries leave the list before anything is destroyed, since destruction may queue more
    // objects and invalidate the iterator. An object queued twice reads as empty the second time.
    std::vector<RefBase> due;
    for (auto it = list.begin(); it != list.end();) {
        if (it->at <= now) {
            due.push_back(it->object);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& ref : due)
        if (Object* o = ref.GetObject()) Object::DestroyImmediate(o);
}

}  // namespace Platform
