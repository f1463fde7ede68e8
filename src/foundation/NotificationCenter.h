#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Notification.h"
#include "platform/scene/Component.h"

namespace Mervanta::Utilities {

// The process-wide hub for named notifications. Delivery is synchronous: the
// subscriber's scene object gets the named message with the notification
// (a Notification*) as its argument.
class NotificationCenter : public Platform::Component {
public:
    static inline const std::string DefaultCenterName = "NotificationCenter";

    static NotificationCenter* DefaultCenter();
    // Never creates a center (teardown code asks this first).
    static bool DefaultCenterCreated();

    using SubscriptionSet = std::vector<NotificationSubscriptionInfo>;
    std::unordered_map<std::string, SubscriptionSet>& SubscriptionInfoByNotificationName();

    // A null or destroyed subscriber, or a null handler name, does nothing.
    void AddSubscriber(Platform::Component* subscriber, const std::string& notificationName, const char* messageName);
    void AddSubscriber(Platform::Component* subscriber, const std::string& notificationName,
                       const std::string& messageName) {
        AddSubscriber(subscriber, notificationName, messageName.c_str());
    }
    void RemoveSubscriber(Platform::Component* subscriber, const std::string& notificationName,
                          const char* messageName);
    void RemoveSubscriber(Platform::Component* subscriber, const std::string& notificationName,
                          const std::string& messageName) {
        RemoveSubscriber(subscriber, notificationName, messageName.c_str());
    }
    bool ContainsSubscriber(Platform::Component* subscriber, const std::string& notificationName,
                            const char* messageName);
    bool ContainsSubscriber(Platform::Component* subscriber, const std::string& notificationName,
                            const std::string& messageName) {
        return ContainsSubscriber(subscriber, notificationName, messageName.c_str());
    }
    void PublishNotification(Notification* notification);
    SubscriptionSet& GetSubscriptionInfoHashSet(const std::string& notificationName);

private:
    static inline Platform::Ref<NotificationCenter> defaultCenter;
    // Lazily created on first access.
    std::unique_ptr<std::unordered_map<std::string, SubscriptionSet>> subscriptionInfoByNotificationName;

public:
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter& other) : Component(other) {}
};

}  // namespace Mervanta::Utilities
