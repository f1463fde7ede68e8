/*
 * Keeps lists of subscriptions by notification name and delivers a published notification to the
 * scene object of each live subscriber in the list. DefaultCenter() supplies the shared hub,
 * loaded or made on first use. Adding, removing, testing and publishing reach their list through
 * GetSubscriptionInfoHashSet(), which creates an empty one for a name not seen before.
 * Subscriptions are matched by component and handler name together, so both must be the same when
 * removing as when adding.
 */
#include "foundation/NotificationCenter.h"

#include <algorithm>

#include "foundation/SingletonUtility.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Mervanta::Utilities {

NotificationCenter* NotificationCenter::DefaultCenter() {
    if (!defaultCenter) {
        NotificationCenter* center = SingletonUtility::LoadSingleton<NotificationCenter>(DefaultCenterName);
        if (!center) {
            // Without a packaged template the hub is made on the spot; it must exist.
            SceneObject& object = SceneObject::Create(DefaultCenterName);
            center = &object.AddComponent<NotificationCenter>();
            // Without this the hub and its subscriptions would go when its scene is unloaded.
            DontDestroyOnLoad(object);
        }
        defaultCenter = center;
    }
    return defaultCenter.Get();
}

bool NotificationCenter::DefaultCenterCreated() { return static_cast<bool>(defaultCenter); }

std::unordered_map<std::string, NotificationCenter::SubscriptionSet>&
NotificationCenter::SubscriptionInfoByNotificationName() {
    if (!subscriptionInfoByNotificationName)
        subscriptionInfoByNotificationName = std::make_unique<std::unordered_map<std::string, SubscriptionSet>>();
    return *subscriptionInfoByNotificationName;
}

NotificationCenter::SubscriptionSet& NotificationCenter::GetSubscriptionInfoHashSet(const std::string& name) {
    return SubscriptionInfoByNotificationName()[name];
}

void NotificationCenter::AddSubscriber(Component* subscriber, const std::string& notificationName,
                                       const char* messageName) {
    // The null test must come first, since a std::string must not be built from a null pointer.
    if (!IsAlive(subscriber) || !messageName) return;
    // Duplicates are kept: adding the same pair twice gives two deliveries per publish.
    GetSubscriptionInfoHashSet(notificationName).emplace_back(subscriber, messageName);
}

void NotificationCenter::RemoveSubscriber(Component* subscriber, const std::string& notificationName,
                                          const char* messageName) {
    if (!IsAlive(subscriber) || !messageName) return;
    auto& set = GetSubscriptionInfoHashSet(notificationName);
    // Removes every matching record, so one call undoes repeated adds.
    std::erase_if(set, [&](const NotificationSubscriptionInfo& info) {
        return info.Subscriber() == subscriber && info.MessageName() == messageName;
    });
}

bool NotificationCenter::ContainsSubscriber(Component* subscriber, const std::string& notificationName,
                                            const char* messageName) {
    if (!IsAlive(subscriber) || !messageName) return false;
    for (auto& info : GetSubscriptionInfoHashSet(notificationName))
        if (info.Subscriber() == subscriber && info.MessageName() == messageName) return true;
    return false;
}

void NotificationCenter::PublishNotification(Notification* notification) {
    if (!notification) return;
    // Deliver over a copy: handlers may change the live set.
    SubscriptionSet copy = GetSubscriptionInfoHashSet(notification->Name());
    // A live subscriber removed by an earlier handler is still in the copy and gets this message;
    // one added meanwhile waits for the next publish.
    for (auto& info : copy) {
        Component* subscriber = info.Subscriber();
        if (!subscriber || !subscriber->HasOwner()) continue;
        subscriber->sceneObject().SendMessage(info.MessageName(), MessageArg(notification));
    }
}

}  // namespace Mervanta::Utilities
