/*
 * Keeps one claim for the whole program. Begin records the owner, Started hands over the load
 * operation, and the claim stops counting once that operation is done or the owner is destroyed.
 * Cancel gives a claim back before its load starts.
 */
#include "shell/SceneChange.h"

#include "platform/core/Log.h"

using namespace Platform;

namespace Tivolanti::UI {
namespace {
struct State {
    Ref<Component> owner;
    bool claimed = false;
    std::shared_ptr<SceneLoadOperation> operation;
};
State& Current() {
    static State state;
    return state;
}
}  // namespace

bool SceneChange::Pending() {
    State& s = Current();
    // A claim dies with its owner: the scene (or the whole engine) went away under it.
    if (!s.claimed || !s.owner) return false;
    // Without an operation the claim is still waiting for its load to start, which counts as
    // pending.
    return !s.operation || !s.operation->IsDone();
}

bool SceneChange::Begin(Component* owner, const std::string& sceneName) {
    if (Pending()) {
        Log("[Shell] a scene change is under way; the request for '" + sceneName + "' is ignored");
        return false;
    }
    State& s = Current();
    s.owner = owner;
    s.claimed = true;
    // The finished operation of the previous change must go, or the new claim would look completed
    // at once.
    s.operation.reset();
    return true;
}

void SceneChange::Started(std::shared_ptr<SceneLoadOperation> operation) { Current().operation = std::move(operation); }

void SceneChange::Cancel(Component* owner) {
    State& s = Current();
    // Only the claim's owner can withdraw it, and not once the load has started.
    if (s.owner.Get() == owner && !s.operation) s.claimed = false;
}

bool SceneChange::IsLoadable(const std::optional<std::string>& sceneName, const std::string& requester) {
    if (!sceneName || sceneName->empty()) {
        Log("[Shell] " + requester + ": this screen has no scene to go to; staying");
        return false;
    }
    if (!SceneManager::HasScene(*sceneName)) {
        LogWarning("[Shell] " + requester + ": there is no scene '" + *sceneName + "'; staying");
        return false;
    }
    return true;
}

}  // namespace Tivolanti::UI
