#pragma once
#include "platform/scene/Component.h"

namespace Mervanta::Utilities {
class Notification;
}

namespace Tivolanti::Analytics {

// Turns notifications of other screens into analytics hooks while enabled.
class AnalyticsEventCoordinator : public Platform::Component {
protected:
    void OnEnable() override { BeginListeningToCoordinatedEvents(); }
    void OnDisable() override { EndListeningToCoordinatedEvents(); }
    virtual void BeginListeningToCoordinatedEvents() {}
    virtual void EndListeningToCoordinatedEvents() {}
};

// The drawing scene's and the maker's moments. The drawing scene publishes
// "DrawingDeserialized" with the drawing's name (a StringNotification) until
// the album coordinator can be asked for the current drawing.
class DrawingAnalyticsEventCoordinator : public AnalyticsEventCoordinator {
public:
    DrawingAnalyticsEventCoordinator();
    DrawingAnalyticsEventCoordinator(const DrawingAnalyticsEventCoordinator& other);
    void DrawingDeserializedNotificationFired(Mervanta::Utilities::Notification* notification);
    void DrawingMakerStartedNotificationFired(Mervanta::Utilities::Notification* notification);

protected:
    void BeginListeningToCoordinatedEvents() override;
    void EndListeningToCoordinatedEvents() override;

private:
    void RegisterHandlers();
};

}  // namespace Tivolanti::Analytics
