/*
 * Records usage events into one process-wide sink, provided the user has consented. The public
 * sending methods pair a configurable event name with an argument, some after a condition of their
 * own, and pass both to Send, which decides whether the event is dropped. The controller is a
 * scene component made from a template on first request; the sink is kept apart from it, so it can
 * be installed before a controller exists.
 */
#include "analytics/AnalyticsController.h"

#include "analytics/ConsentController.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Log.h"

using namespace Platform;
using Mervanta::Utilities::Privacy::ConsentController;

namespace Tivolanti::Analytics {
namespace {
// Created on first use, so it is ready whatever the initialisation order of other files, and null
// until SetSink fills it.
std::shared_ptr<AnalyticsSink>& SinkSlot() {
    static std::shared_ptr<AnalyticsSink> sink;
    return sink;
}
}  // namespace

AnalyticsController* AnalyticsController::SharedController() {
    if (!sharedController) {
        const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(TemplateName);
        // A template already registered under this path is kept; the bare controller with default
        // event names only fills a gap.
        if (!Templates::Exists(path))
            Templates::Register(path, [](SceneObject& root) { root.AddComponent<AnalyticsController>(); });
        sharedController = Mervanta::Utilities::SingletonUtility::LoadSingleton<AnalyticsController>(TemplateName);
        if (sharedController) Log("Dovrei aver creato l'AnalyticsController");
    }
    return sharedController.Get();
}

bool AnalyticsController::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

// Replacing the sink may destroy the old one, so a pointer got earlier from Sink must not be used
// after this call.
void AnalyticsController::SetSink(std::shared_ptr<AnalyticsSink> sink) { SinkSlot() = std::move(sink); }
AnalyticsSink* AnalyticsController::Sink() { return SinkSlot().get(); }

bool AnalyticsController::IsConsentAsked() { return ConsentController::IsConsentAsked(); }
bool AnalyticsController::IsConsentGiven() { return ConsentController::IsConsentGiven(); }

void AnalyticsController::Send(const std::string& eventName, const std::string& argument) {
    // Consent is read again for each named event, so a changed answer applies from the next one.
    // Dropped events are not queued for later.
    if (eventName.empty() || !ConsentController::IsConsentGiven()) return;
    if (AnalyticsSink* sink = Sink()) sink->Record(eventName, argument);
}

void AnalyticsController::SendAlbumSelectionEvent(const std::string& albumName) {
    Send(albumSelectedEventName, albumName);
}

void AnalyticsController::SendDrawingSelectionEvent(const std::string& drawingName, bool madeByUser,
                                                    const std::string& albumName) {
    // A user's own drawing leaves before either event. With the default names, "Cat" in album
    // "Animals" gives drawing_selected with "Cat", then album_selected with "Animals".
    if (drawingName.empty() || madeByUser) return;
    Send(drawingSelectedEventName, drawingName);
    SendAlbumSelectionEvent(albumName);
}

void AnalyticsController::SendDrawingResumedEvent(bool projectExisted) {
    if (projectExisted) Send(drawingResumedEventName, "");
}

void AnalyticsController::SendPenRechargedEvent(const std::string& penName) { Send(penRechargedEventName, penName); }
void AnalyticsController::SendDrawingMakerStartedEvent() { Send(drawingMakerStartedEventName, ""); }
void AnalyticsController::SendDrawingMakerSavedEvent() { Send(drawingMakerSavedEventName, ""); }
void AnalyticsController::SendMiniGameStartEvent() { Send(miniGameStartedEventName, ""); }
void AnalyticsController::SendMiniGameFinishedEvent(const std::string& winner) {
    Send(miniGameFinishedEventName, winner);
}
void AnalyticsController::SendMiniGameTimedOutEvent(const std::string& winner) {
    Send(miniGameTimedOutEventName, winner);
}
void AnalyticsController::SendMiniGameInfoOpenedEvent() { Send(miniGameInfoOpenedEventName, ""); }
void AnalyticsController::SendPlayMemoryStartedEvent(const std::string& d) { Send(playMemoryStartedEventName, d); }
void AnalyticsController::SendPlayMemoryFinishedEvent(const std::string& d) { Send(playMemoryFinishedEventName, d); }
void AnalyticsController::SendPlayMemoryTimedOutEvent(const std::string& d) { Send(playMemoryTimedOutEventName, d); }
void AnalyticsController::SendExternalLinkAttemptedEvent(const std::string& link) {
    Send(externalLinkAttemptedEventName, link);
}
void AnalyticsController::SendExternalLinkVisitedEvent(const std::string& link) {
    Send(externalLinkVisitedEventName, link);
}
void AnalyticsController::SendReviewGivenEvent() { Send(reviewGivenEventName, ""); }

}  // namespace Tivolanti::Analytics
