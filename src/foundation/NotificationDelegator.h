#pragma once
#include <functional>
#include <string>
#include <vector>

#include "foundation/Notification.h"
#include "platform/scene/Component.h"

namespace Mervanta::Utilities {

// Runs scene-configured callbacks when one of its notification names is published.
class NotificationDelegator : public Platform::Component {
public:
    NotificationDelegator();

    std::vector<std::string>& NotificationNames() { return notificationNames; }
    std::vector<std::function<void()>>& EventDelegates() { return eventDelegates; }

    void SubscribeToNotifications();
    void SubscribeToNotification(const std::string& name);
    void UnsubscribeFromNotifications();
    void UnsubscribeFromNotification(const std::string& name);
    void NotificationPublished(Notification* notification);

    // Scene values.
    std::vector<std::string> notificationNames;
    std::vector<std::function<void()>> eventDelegates;

protected:
    void Awake() override { SubscribeToNotifications(); }
    void OnDestroy() override { UnsubscribeFromNotifications(); }
};

// Publishes its configured name when a scene-configured callback calls it.
class NotificationPublisher : public Platform::Component {
public:
    const std::string& NotificationName() const { return notificationName; }
    void SetNotificationName(std::string name) { notificationName = std::move(name); }
    void PublishNotification();

    std::string notificationName;  // scene value
};

}  // namespace Mervanta::Utilities
