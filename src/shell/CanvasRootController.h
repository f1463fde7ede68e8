#pragma once
#include <optional>
#include <string>

#include "shell/ApplicationStatesConfig.h"
#include "shell/CanvasRoot.h"

namespace Mervanta::Utilities {
class Notification;
}

namespace Tivolanti::UI {

// What every screen controller does: listens to its root while enabled,
// plays the exit animation when any screen announces a scene change, and
// changes scenes. A request for a screen that has no scene is logged and
// the screen stays; requests while a change is pending are ignored; the
// delay runs on unscaled time, so a frozen time scale cannot stall it.
class CanvasRootControllerBase : public Platform::Component {
public:
    static inline const std::string SceneWillLoadNotificationName = "CanvasRootController.SceneWillLoad";

    CanvasRootControllerBase();
    CanvasRootControllerBase(const CanvasRootControllerBase& other);

    // True when the change was started.
    virtual bool LoadScene(Application::SceneCategory sceneCategory, float delay = 0);
    virtual bool LoadScene(const std::optional<std::string>& sceneName, float delay = 0);

    void PlayRootPresentationTweeners(bool forward);
    void SetRotatingTransforms(float angle);
    virtual CanvasRoot* BaseRoot() const = 0;

    void SceneWillLoadNotified(Mervanta::Utilities::Notification* notification);

protected:
    void OnEnable() override;
    void OnDisable() override;
    virtual void BeginListeningToUIEvents() {}
    virtual void EndListeningToUIEvents() {}

private:
    Platform::Routine LoadSceneRoutine(std::string sceneName, float delay);
    bool listening_ = false;
};

template <class CanvasRootType>
class CanvasRootController : public CanvasRootControllerBase {
public:
    CanvasRootType* Root() const { return root.Get(); }
    CanvasRoot* BaseRoot() const override { return root.Get(); }

    // Scene value.
    Platform::Ref<CanvasRootType> root;
};

}  // namespace Tivolanti::UI
