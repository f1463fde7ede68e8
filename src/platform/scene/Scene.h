#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Event.h"

namespace Platform {

class SceneObject;
class Scene;
namespace Detail {
SceneObject& TemplateHolder();
}
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
void DontDestroyOnLoad(SceneObject& object);

// A loaded scene: the root objects built by one scene builder.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& Name() const { return name_; }
    bool IsLoaded() const { return loaded_; }
    const std::vector<std::unique_ptr<SceneObject>>& RootObjects() const { return roots_; }
    SceneObject* FindRoot(std::string_view name) const;

private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Engine;
    friend SceneObject& Detail::TemplateHolder();
    friend SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
    friend void DontDestroyOnLoad(SceneObject& object);
    std::string name_;
    bool loaded_ = true;
    bool persistent_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };

// Builds the objects of a scene; runs inside a ConstructionScope.
using SceneBuilder = std::function<void(Scene&)>;

class SceneLoadOperation : public AsyncOperation {
public:
    std::string sceneName;
    LoadSceneMode mode = LoadSceneMode::Single;
    Scene* scene = nullptr;  // set when done
    // When false the load waits (progress 0.9) until it is set again.
    bool allowSceneActivation = true;
};

// Scenes by name from a registry of builders. Loading is asynchronous: the
// scene is built in the loop's load phase of a later frame. Single mode
// destroys every loaded scene except the persistent one first.
class SceneManager {
public:
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    static std::vector<std::string> SceneNames();

    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name,
                                                              LoadSceneMode mode = LoadSceneMode::Single);
    // Builds the scene now (start-up and tests).
    static Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);

    static Scene* GetActiveScene();
    static void SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    // Loaded scenes in load order, without the persistent one.
    static std::vector<Scene*> LoadedScenes();
    // Loaded scenes plus the persistent one (what object searches look at).
    static std::vector<Scene*> AllScenes();
    static Scene& PersistentScene();

    // Releases assets that nothing refers to (after a scene change).
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

    static inline Event<Scene*, LoadSceneMode> sceneLoaded;
    static inline Event<Scene*> sceneUnloaded;

    // Loop phase: performs due loads and unloads.
    static void ProcessPending();
    // Destroys everything (engine shutdown).
    static void Shutdown();

private:
    static void DestroyRoots(std::vector<std::unique_ptr<SceneObject>>& roots);
    static void UnloadNow(Scene* scene);
    static Scene* BuildScene(const std::string& name, LoadSceneMode mode);
};

// Stored, inactive scene objects by name. A template is built on first use
// by its registered builder; instantiating a template is cloning it.
class Templates {
public:
    using Builder = std::function<void(SceneObject& root)>;
    static void Register(const std::string& name, Builder builder);
    static bool Exists(const std::string& name);
    static SceneObject* Find(const std::string& name);
    static void Clear();
};

}  // namespace Platform
