/*
 * Gathers the scene system's shared state in one struct, reached through TheWorld(). Scenes and
 * routine tasks are owned here, while components and built templates are held by Ref. Besides
 * these it keeps the lists of outstanding loads, unloads, invokes and destroys.
 */
#pragma once
// Engine-internal state shared by the scene sources. Not for system code.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/scene/Scene.h"

namespace Platform::Detail {

struct RoutineTask {
    uint64_t id = 0;
    Ref<Component> owner;
    // Bare address kept beside the Ref; it owns nothing.
    Component* ownerRaw = nullptr;
    Routine root;
    std::unique_ptr<RoutineState> state;
    int waitFrame = 0;
    bool running = false;
    bool stop = false;
};

struct InvokeEntry {
    Ref<Component> owner;
    std::string name;
    double at = 0;
    float repeatRate = 0;
};

struct PendingDestroy {
    RefBase object;
    double at = 0;
};

struct World {
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> persistent;
    // Does not own its scene, so it has to change before that scene is freed.
    Scene* active = nullptr;
    std::unique_ptr<Scene> templateScene;
    std::map<std::string, SceneBuilder> sceneBuilders;
    std::map<std::string, Templates::Builder> templateBuilders;
    std::map<std::string, Ref<SceneObject>> builtTemplates;
    std::vector<std::shared_ptr<SceneLoadOperation>> pendingLoads;
    std::vector<std::pair<Scene*, std::shared_ptr<AsyncOperation>>> pendingUnloads;

    std::vector<Ref<Component>> behaviours;
    // A count rather than a flag, because construction scopes nest and just the outermost one
    // awakes the components.
    int constructionDepth = 0;
    std::vector<Ref<Component>> constructed;
    std::vector<InvokeEntry> invokes;
    // Held by pointer, so a task keeps its address when the vector grows.
    std::vector<std::unique_ptr<RoutineTask>> routines;
    // Starts at 1, which keeps the first id distinct from a RoutineTask's default of 0.
    uint64_t nextRoutineId = 1;
    std::vector<PendingDestroy> pendingDestroy;
    bool shuttingDown = false;
};

World& TheWorld();
Scene& EnsureActiveScene();
SceneObject& TemplateHolder();

// Stops and frees the routines of one component (or all when null).
void StopRoutinesOf(const Component* owner);
void TickRoutines(bool endOfFrame);
void TickInvokes();
void RunDeferredDestroy();

}  // namespace Platform::Detail
