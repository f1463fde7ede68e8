#pragma once
#include <string>

#include "platform/scene/Component.h"

namespace Mervanta::Utilities {

// A named message handed to the notification center; immutable.
class Notification {
public:
    Notification(Platform::Component* publisher, std::string name) : publisher_(publisher), name_(std::move(name)) {}
    virtual ~Notification() = default;
    Platform::Component* Publisher() const { return publisher_.Get(); }
    const std::string& Name() const { return name_; }

private:
    Platform::Ref<Platform::Component> publisher_;
    std::string name_;
};

class StringNotification : public Notification {
public:
    StringNotification(Platform::Component* publisher, std::string name, std::string notificationString)
        : Notification(publisher, std::move(name)), notificationString_(std::move(notificationString)) {}
    const std::string& NotificationString() const { return notificationString_; }

private:
    std::string notificationString_;
};

// One subscription: who, and which named handler to call. No equality of its
// own: two records with the same values are two subscriptions.
class NotificationSubscriptionInfo {
public:
    NotificationSubscriptionInfo(Platform::Component* subscriber, std::string messageName)
        : subscriber_(subscriber), messageName_(std::move(messageName)) {}
    Platform::Component* Subscriber() const { return subscriber_.Get(); }
    void SetSubscriber(Platform::Component* subscriber) { subscriber_ = subscriber; }
    const std::string& MessageName() const { return messageName_; }
    void SetMessageName(std::string name) { messageName_ = std::move(name); }

private:
    Platform::Ref<Platform::Component> subscriber_;
    std::string messageName_;
};

}  // namespace Mervanta::Utilities
