#pragma once
#include <string>

#include "platform/scene/Component.h"

namespace Tivolanti::Notifications {

// Where the game would ask for permission to show notifications and schedule
// them. No notification service is attached on the desktop.
class NotificationsController : public Platform::Component {
public:
    static inline const std::string TemplateName = "NotificationsController";
    static NotificationsController* SharedController();
    static void CreateSharedController();
    static bool IsSharedControllerCreated();

    bool ShouldPromptForPermissions() const { return false; }
    void PromptForPermissions() {}

private:
    static inline Platform::Ref<NotificationsController> sharedController;
};

}  // namespace Tivolanti::Notifications
