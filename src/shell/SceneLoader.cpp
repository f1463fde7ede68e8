/*
 * Runs a scene load from the trigger that matches loadOn, or from a direct call to Load. Load
 * makes its checks and claims the scene change, then LoadRoutine waits, loads and calls the
 * callbacks.
 */
#include "shell/SceneLoader.h"

#include "shell/SceneChange.h"

using namespace Platform;

namespace Mervanta::Utilities::SceneManagement {

void SceneLoader::Awake() {
    if (loadOn == LoadOn::WhenCreated) Load();
}
void SceneLoader::OnEnable() {
    if (loadOn == LoadOn::WhenEnabled) Load();
}
void SceneLoader::Start() {
    if (loadOn == LoadOn::WhenStarted) Load();
}

bool SceneLoader::Load() {
    if (loading_) return false;
    if (!Tivolanti::UI::SceneChange::IsLoadable(sceneName, sceneObject().Name())) return false;
    // Claimed last, so an unusable name leaves no claim behind. Loads in other modes do not
    // replace the screen and need no claim.
    if (mode == LoadSceneMode::Single && !Tivolanti::UI::SceneChange::Begin(this, sceneName)) return false;
    loading_ = true;
    StartRoutine(LoadRoutine());
    return true;
}

Routine SceneLoader::LoadRoutine() {
    if (delay > 0) co_await RealSeconds{delay};
    auto operation = SceneManager::LoadSceneAsync(sceneName, mode);
    if (mode == LoadSceneMode::Single) Tivolanti::UI::SceneChange::Started(operation);
    // This loader may go with the scene it replaces; the callbacks are copied first.
    auto callbacks = onSceneLoaded;
    co_await operation;
    // Cleared after the load, so the callbacks may start this loader again.
    loading_ = false;
    for (auto& callback : callbacks)
        if (callback) callback(operation ? operation->scene : nullptr);
}

}  // namespace Mervanta::Utilities::SceneManagement
