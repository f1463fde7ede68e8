/*
 * Connects components to the notification center by configured names. The delegator subscribes one
 * fixed handler under each of its names when it awakes, runs its callbacks when that handler is
 * called, and unsubscribes on destruction. The name list is read afresh at both ends, so a name
 * taken out in between must be unsubscribed singly.
 */
#include "foundation/NotificationDelegator.h"

#include "foundation/NotificationCenter.h"

namespace Mervanta::Utilities {

namespace {
constexpr const char* PublishedHandler = "NotificationPublished";
}

NotificationDelegator::NotificationDelegator() {
    // The center stores only the handler's name, so the name registered here must be the one
    // subscribed.
    RegisterMessage(PublishedHandler, &NotificationDelegator::NotificationPublished);
}

void NotificationDelegator::SubscribeToNotifications() {
    for (const auto& name : NotificationNames()) SubscribeToNotification(name);
}

void NotificationDelegator::SubscribeToNotification(const std::string& name) {
    if (name.empty()) return;
    NotificationCenter::DefaultCenter()->AddSubscriber(this, name, PublishedHandler);
}

void NotificationDelegator::UnsubscribeFromNotifications() {
    // At application exit the center may already be gone: never make a new one here.
    if (!NotificationCenter::DefaultCenterCreated()) return;
    for (const auto& name : NotificationNames()) UnsubscribeFromNotification(name);
}

void NotificationDelegator::UnsubscribeFromNotification(const std::string& name) {
    if (name.empty()) return;
    NotificationCenter::DefaultCenter()->RemoveSubscriber(this, name, PublishedHandler);
}

void NotificationDelegator::NotificationPublished(Notification*) {
    auto delegates = EventDelegates();  // a callback may edit the list
    for (auto& d : delegates)
        if (d) d();
}

void NotificationPublisher::PublishNotification() {
    // Lives on the stack for this call only, so a handler must not keep the pointer.
    Notification notification(this, NotificationName());
    NotificationCenter::DefaultCenter()->PublishNotification(&notification);
}

}  // namespace Mervanta::Utilities
