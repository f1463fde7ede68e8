/*
 * Forwards two notifications to the shared analytics controller while the component is enabled.
 * The constructors tie message names to handler methods, and enabling subscribes those message
 * names to the notifications, so the handler strings must be the same in registration,
 * subscription and removal. The handlers ask for the controller on delivery, which creates it if
 * none exists yet.
 */
#include "analytics/AnalyticsEventCoordinator.h"

#include "analytics/AnalyticsController.h"
#include "foundation/Notification.h"
#include "foundation/NotificationCenter.h"

using Mervanta::Utilities::Notification;
using Mervanta::Utilities::NotificationCenter;
using Mervanta::Utilities::StringNotification;

namespace Tivolanti::Analytics {

DrawingAnalyticsEventCoordinator::DrawingAnalyticsEventCoordinator() { RegisterHandlers(); }
DrawingAnalyticsEventCoordinator::DrawingAnalyticsEventCoordinator(const DrawingAnalyticsEventCoordinator& other)
    : AnalyticsEventCoordinator(other) {
    // A copy registers its handlers just as a new object does; a further constructor would have to
    // do the same.
    RegisterHandlers();
}

void DrawingAnalyticsEventCoordinator::RegisterHandlers() {
    RegisterMessage("DrawingDeserializedNotificationFired",
                    &DrawingAnalyticsEventCoordinator::DrawingDeserializedNotificationFired);
    RegisterMessage("DrawingMakerStartedNotificationFired",
                    &DrawingAnalyticsEventCoordinator::DrawingMakerStartedNotificationFired);
}

void DrawingAnalyticsEventCoordinator::BeginListeningToCoordinatedEvents() {
    auto* center = NotificationCenter::DefaultCenter();
    center->AddSubscriber(this, "DrawingDeserialized", "DrawingDeserializedNotificationFired");
    center->AddSubscriber(this, "DrawingMakerControllerStarted", "DrawingMakerStartedNotificationFired");
}

void DrawingAnalyticsEventCoordinator::EndListeningToCoordinatedEvents() {
    // Without a default center there is no subscription to remove, so none is requested just for
    // this.
    if (!NotificationCenter::DefaultCenterCreated()) return;
    auto* center = NotificationCenter::DefaultCenter();
    center->RemoveSubscriber(this, "DrawingDeserialized", "DrawingDeserializedNotificationFired");
    center->RemoveSubscriber(this, "DrawingMakerControllerStarted", "DrawingMakerStartedNotificationFired");
}

void DrawingAnalyticsEventCoordinator::DrawingDeserializedNotificationFired(Notification* notification) {
    auto* analytics = AnalyticsController::SharedController();
    auto* named = dynamic_cast<StringNotification*>(notification);
    // The cast gives null for a null notification or one that carries no string, and such a
    // message is ignored. An empty string passes here but is dropped by SendDrawingSelectionEvent.
    if (!analytics || !named) return;
    analytics->SendDrawingSelectionEvent(named->NotificationString(), false, "");
}

void DrawingAnalyticsEventCoordinator::DrawingMakerStartedNotificationFired(Notification*) {
    if (auto* analytics = AnalyticsController::SharedController()) analytics->SendDrawingMakerStartedEvent();
}

}  // namespace Tivolanti::Analytics
