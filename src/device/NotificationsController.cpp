/*
 * Creates the shared notifications controller on first request and returns that instance for as
 * long as it is alive.
 */
#include "device/NotificationsController.h"

#include "foundation/SingletonUtility.h"

using namespace Platform;

namespace Tivolanti::Notifications {

NotificationsController* NotificationsController::SharedController() {
    CreateSharedController();
    return sharedController.Get();
}

void NotificationsController::CreateSharedController() {
    if (IsSharedControllerCreated()) return;
    const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(TemplateName);
    // The template must be registered before LoadSingleton is called with its name; the check
    // keeps a later creation from registering it twice.
    if (!Templates::Exists(path))
        Templates::Register(path, [](SceneObject& root) { root.AddComponent<NotificationsController>(); });
    sharedController = Mervanta::Utilities::SingletonUtility::LoadSingleton<NotificationsController>(TemplateName);
}

bool NotificationsController::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

}  // namespace Tivolanti::Notifications
