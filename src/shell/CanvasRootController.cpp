/*
 * Carries a scene change from request to load. A category is first turned into a name; the name
 * overload then checks it, claims the change, publishes the notification and starts a routine that
 * waits and loads. Enabled controllers are subscribed to that notification by message name, so
 * their exit animations can run during the delay.
 */
#include "shell/CanvasRootController.h"

#include "foundation/NotificationCenter.h"
#include "platform/core/Time.h"
#include "shell/SceneChange.h"

using namespace Platform;
using Mervanta::Utilities::Notification;
using Mervanta::Utilities::NotificationCenter;

namespace Tivolanti::UI {

CanvasRootControllerBase::CanvasRootControllerBase() {
    RegisterMessage("SceneWillLoadNotified", &CanvasRootControllerBase::SceneWillLoadNotified);
}

// The copy registers the handler for itself, as the default constructor does, since subscribing
// refers to it by name.
CanvasRootControllerBase::CanvasRootControllerBase(const CanvasRootControllerBase& other) : Component(other) {
    RegisterMessage("SceneWillLoadNotified", &CanvasRootControllerBase::SceneWillLoadNotified);
}

void CanvasRootControllerBase::OnEnable() {
    BeginListeningToUIEvents();
    NotificationCenter::DefaultCenter()->AddSubscriber(this, SceneWillLoadNotificationName, "SceneWillLoadNotified");
}

void CanvasRootControllerBase::OnDisable() {
    EndListeningToUIEvents();
    // Avoids creating the center just to unsubscribe from it, for instance during shutdown.
    if (NotificationCenter::DefaultCenterCreated())
        NotificationCenter::DefaultCenter()->RemoveSubscriber(this, SceneWillLoadNotificationName,
                                                              "SceneWillLoadNotified");
}

void CanvasRootControllerBase::SceneWillLoadNotified(Notification*) { PlayRootPresentationTweeners(false); }

void CanvasRootControllerBase::PlayRootPresentationTweeners(bool forward) {
    if (CanvasRoot* r = BaseRoot()) r->PlayPresentationTweeners(forward);
}

void CanvasRootControllerBase::SetRotatingTransforms(float angle) {
    CanvasRoot* r = BaseRoot();
    if (!r) return;
    for (auto& t : r->RotatingTransforms())
        if (Transform* transform = t.Get()) {
            Vector3 e = transform->localEulerAngles();
            transform->SetLocalEulerAngles({e.x, e.y, angle});
        }
}

bool CanvasRootControllerBase::LoadScene(Application::SceneCategory sceneCategory, float delay) {
    auto* config = Application::ApplicationStatesConfig::DefaultConfig();
    return LoadScene(config ? config->GetSceneName(sceneCategory) : std::nullopt, delay);
}

bool CanvasRootControllerBase::LoadScene(const std::optional<std::string>& sceneName, float delay) {
    // A missing name must be turned down here, because the lines below dereference it.
    if (!SceneChange::IsLoadable(sceneName, sceneObject().Name())) return false;
    if (!SceneChange::Begin(this, *sceneName)) return false;
    Notification notification(this, SceneWillLoadNotificationName);
    NotificationCenter::DefaultCenter()->PublishNotification(&notification);
    StartRoutine(LoadSceneRoutine(*sceneName, delay));
    return true;
}

// The name is taken by value because the routine can outlive the call that started it, and with it
// any string the caller passed by reference.
Routine CanvasRootControllerBase::LoadSceneRoutine(std::string sceneName, float delay) {
    if (delay > 0) co_await RealSeconds{delay};
    SceneManager::UnloadUnusedAssets();
    SceneChange::Started(SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Single));
    SetEnabled(false);
    // Set back to 1 so that a time scale changed by this screen does not carry over into the next.
    Time::SetTimeScale(1);
}

}  // namespace Tivolanti::UI
