#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace Mervanta::Utilities::SceneManagement {

// Loads a scene on a trigger set in the scene. The delay runs on unscaled
// time; while this loader's load (or any scene change) is pending, further
// triggers are ignored.
class SceneLoader : public Platform::Component {
public:
    enum class LoadOn { Manual = 0, WhenEnabled = 1, WhenCreated = 2, WhenStarted = 3 };

    const std::string& SceneName() const { return sceneName; }
    void SetSceneName(std::string name) { sceneName = std::move(name); }
    float Delay() const { return delay; }
    void SetDelay(float seconds) { delay = seconds; }

    // Starts the load regardless of loadOn; false when it was ignored.
    bool Load();
    bool Loading() const { return loading_; }

    // Scene values.
    std::string sceneName;
    float delay = 0;
    LoadOn loadOn = LoadOn::WhenStarted;
    Platform::LoadSceneMode mode = Platform::LoadSceneMode::Single;
    std::vector<std::function<void(Platform::Scene*)>> onSceneLoaded;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    Platform::Routine LoadRoutine();
    bool loading_ = false;
};

}  // namespace Mervanta::Utilities::SceneManagement
