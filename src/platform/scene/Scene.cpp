/*
 * Loads, unloads and looks up scenes, and keeps the registry of templates, with all state in one
 * World. Asynchronous requests only queue an operation; ProcessPending later carries them out
 * through UnloadNow and BuildScene, which LoadScene also calls directly. Ordinary scenes, the
 * persistent scene and the template scene are owned separately, so loading or unloading the first
 * kind leaves the other two alone. Objects are torn down before they are freed, and building runs
 * inside a ConstructionScope that delays their activation.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/scene/Lifecycle.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace Platform {

namespace Detail {
World& TheWorld() {
    // Never destroyed: an engine that is itself a static may shut down after other statics.
    static World* world = new World;
    return *world;
}

Scene& EnsureActiveScene() {
    auto& w = TheWorld();
    if (!w.active) {
        w.scenes.push_back(std::make_unique<Scene>("Untitled"));
        w.active = w.scenes.back().get();
    }
    return *w.active;
}

// The holder is constructed directly instead of through SceneObject::Create, which would put it in
// the active scene. Its inactive flag makes ActiveInHierarchy false for everything below it.
SceneObject& TemplateHolder() {
    auto& w = TheWorld();
    if (!w.templateScene) {
        w.templateScene = std::make_unique<Scene>("Templates");
        auto holder = std::make_unique<SceneObject>("Templates");
        holder->activeSelf_ = false;  // nothing stored here is ever awoken
        holder->scene_ = w.templateScene.get();
        w.templateScene->roots_.push_back(std::move(holder));
    }
    return *w.templateScene->roots_.front();
}
}  // namespace Detail

using Detail::TheWorld;

void SceneManager::DestroyRoots(std::vector<std::unique_ptr<SceneObject>>& roots) {
    // Tear down every root first, then free: OnDestroy may still look at siblings.
    for (size_t i = 0; i < roots.size(); ++i) Lifecycle::TearDownTree(*roots[i]);
    // The list is moved out first, so code that runs while the objects are being freed finds roots
    // already empty.
    auto doomed = std::move(roots);
    roots.clear();
    doomed.clear();
}

// The pointer is only compared with the loaded scenes, never followed before a match, so a scene
// that is already gone or the persistent scene is ignored.
void SceneManager::UnloadNow(Scene* scene) {
    auto& w = TheWorld();
    auto it = std::find_if(w.scenes.begin(), w.scenes.end(), [&](auto& p) { return p.get() == scene; });
    if (it == w.scenes.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    w.scenes.erase(it);
    // Done before the teardown, so an OnDestroy that asks for the active scene does not get the
    // one being unloaded. The local owner keeps the Scene alive until its listeners have been
    // notified.
    if (w.active == scene) w.active = w.scenes.empty() ? nullptr : w.scenes.back().get();
    DestroyRoots(owned->roots_);
    owned->loaded_ = false;
    Events::Notify(SceneManager::sceneUnloaded, owned.get());
}

Scene* SceneManager::BuildScene(const std::string& name, LoadSceneMode mode) {
    auto& w = TheWorld();
    auto builder = w.sceneBuilders.find(name);
    // Checked before anything is unloaded: an unknown name leaves the loaded scenes as they are.
    if (builder == w.sceneBuilders.end()) {
        LogError("Scene '" + name + "' is not registered");
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        auto loaded = SceneManager::LoadedScenes();
        for (Scene* s : loaded) UnloadNow(s);
    }
    w.scenes.push_back(std::make_unique<Scene>(name));
    Scene* scene = w.scenes.back().get();
    Scene* previousActive = w.active;
    w.active = scene;  // objects the builder creates land here
    {
        // When this scope closes, the new components are activated while the new scene is still
        // the active one and before sceneLoaded is sent. If an outer scope is open, activation
        // waits for that one.
        ConstructionScope scope;
        builder->second(*scene);
    }
    // An additive load gives the active role back; if no scene was active before, the new one
    // keeps it.
    if (mode == LoadSceneMode::Additive && previousActive && previousActive != scene) w.active = previousActive;
    Events::Notify(SceneManager::sceneLoaded, scene, mode);
    return scene;
}

Scene::~Scene() {
    if (!roots_.empty()) {
        for (size_t i = 0; i < roots_.size(); ++i) Lifecycle::TearDownTree(*roots_[i]);
        roots_.clear();
    }
}

SceneObject* Scene::FindRoot(std::string_view name) const {
    for (auto& r : roots_)
        if (r->Name() == name) return r.get();
    return nullptr;
}

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    TheWorld().sceneBuilders[name] = std::move(builder);
}

bool SceneManager::HasScene(const std::string& name) { return TheWorld().sceneBuilders.count(name) != 0; }

std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> names;
    for (auto& [name, b] : TheWorld().sceneBuilders) names.push_back(name);
    return names;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    op->mode = mode;
    // An unknown name yields an operation that is already complete and whose scene stays null, so
    // a routine waiting on it is not held up.
    if (!HasScene(name)) {
        LogError("Scene '" + name + "' is not registered");
        op->Complete();
        return op;
    }
    TheWorld().pendingLoads.push_back(op);
    return op;
}

Scene* SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { return BuildScene(name, mode); }

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
    auto op = std::make_shared<AsyncOperation>();
    if (!scene) {
        op->Complete();
        return op;
    }
    // The operation also completes if the scene has been unloaded by the time the request is
    // processed.
    TheWorld().pendingUnloads.emplace_back(scene, op);
    return op;
}

void SceneManager::ProcessPending() {
    auto& w = TheWorld();
    // The queues are moved out before the work starts, because callbacks and builders may queue
    // more requests; those wait for the next call.
    auto unloads = std::move(w.pendingUnloads);
    w.pendingUnloads.clear();
    for (auto& [scene, op] : unloads) {
        UnloadNow(scene);
        op->Complete();
    }
    // Loads keep their order; one that may not activate yet holds back the ones behind it.
    auto loads = std::move(w.pendingLoads);
    w.pendingLoads.clear();
    size_t i = 0;
    for (; i < loads.size(); ++i) {
        auto& op = loads[i];
        if (!op->allowSceneActivation) {
            op->SetProgress(0.9f);
            break;
        }
        op->scene = BuildScene(op->sceneName, op->mode);
        op->Complete();
    }
    // Held-back loads go ahead of new ones. With A, B and C queued and B not allowed to activate,
    // A is built, i stops at 1 and B and C remain; a load D queued while A was built lands behind
    // them.
    std::vector<std::shared_ptr<SceneLoadOperation>> waiting(loads.begin() + static_cast<long>(i), loads.end());
    waiting.insert(waiting.end(), w.pendingLoads.begin(), w.pendingLoads.end());
    w.pendingLoads = std::move(waiting);
}

Scene* SceneManager::GetActiveScene() { return &Detail::EnsureActiveScene(); }

void SceneManager::SetActiveScene(Scene* scene) {
    if (scene && scene != &PersistentScene()) TheWorld().active = scene;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    // When several loaded scenes share a name, the one loaded first is returned.
    for (auto& s : TheWorld().scenes)
        if (s->Name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    std::vector<Scene*> out;
    for (auto& s : TheWorld().scenes) out.push_back(s.get());
    return out;
}

std::vector<Scene*> SceneManager::AllScenes() {
    auto out = LoadedScenes();
    if (TheWorld().persistent) out.push_back(TheWorld().persistent.get());
    return out;
}

// Created on first use and kept out of the scenes list, which is why a Single load does not
// destroy it.
Scene& SceneManager::PersistentScene() {
    auto& w = TheWorld();
    if (!w.persistent) {
        w.persistent = std::make_unique<Scene>("DontDestroyOnLoad");
        w.persistent->persistent_ = true;
    }
    return *w.persistent;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadUnusedAssets() {
    AssetRegistry::UnloadUnused();
    auto op = std::make_shared<AsyncOperation>();
    op->Complete();
    return op;
}

void SceneManager::Shutdown() {
    auto& w = TheWorld();
    w.shuttingDown = true;
    // Dropped first so that no queued request outlives the scenes. The operations are not
    // completed.
    w.pendingLoads.clear();
    w.pendingUnloads.clear();
    while (!w.scenes.empty()) UnloadNow(w.scenes.back().get());
    if (w.persistent) DestroyRoots(w.persistent->roots_);
    w.persistent.reset();
    // References to built templates go before the objects they refer to. The registered scene and
    // template builders stay in the World.
    w.builtTemplates.clear();
    if (w.templateScene) DestroyRoots(w.templateScene->roots_);
    w.templateScene.reset();
    w.active = nullptr;
    w.shuttingDown = false;
}

// ---- templates -------------------------------------------------------------

void Templates::Register(const std::string& name, Builder builder) {
    auto& w = TheWorld();
    w.templateBuilders[name] = std::move(builder);
    // Forgetting the built entry makes the next Find run the new builder instead of returning the
    // earlier build.
    w.builtTemplates.erase(name);
}

bool Templates::Exists(const std::string& name) { return TheWorld().templateBuilders.count(name) != 0; }

SceneObject* Templates::Find(const std::string& name) {
    auto& w = TheWorld();
    if (auto it = w.builtTemplates.find(name); it != w.builtTemplates.end())
        if (auto* o = it->second.Get()) return o;
    auto b = w.templateBuilders.find(name);
    if (b == w.templateBuilders.end()) return nullptr;
    SceneObject& holder = Detail::TemplateHolder();
    // Without this scope the root's Transform would be activated inside the SceneObject
    // constructor, before Create has put it below the inactive holder. By the time the scope
    // closes, the holder keeps the whole template asleep.
    ConstructionScope scope;
    SceneObject& root = SceneObject::Create(name, &holder);
    b->second(root);
    w.builtTemplates[name] = Ref<SceneObject>(&root);
    return &root;
}

void Templates::Clear() {
    auto& w = TheWorld();
    w.templateBuilders.clear();
    w.builtTemplates.clear();
}

}  // namespace Platform
