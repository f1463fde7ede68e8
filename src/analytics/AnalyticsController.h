#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace Tivolanti::Analytics {

// Where analytics events would go. The game attaches no service: the default
// sink drops everything; tests install a recording one.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void Record(const std::string& eventName, const std::string& argument) = 0;
};

class RecordingAnalyticsSink : public AnalyticsSink {
public:
    struct Entry {
        std::string eventName, argument;
    };
    void Record(const std::string& eventName, const std::string& argument) override {
        entries.push_back({eventName, argument});
    }
    std::vector<Entry> entries;
};

// The hook points of the moments worth counting. An event is recorded only
// when its name is configured and the user has given consent ("True");
// nothing about the device is ever part of an event.
class AnalyticsController : public Platform::Component {
public:
    static inline const std::string TemplateName = "AnalyticsController";
    static AnalyticsController* SharedController();
    static bool IsSharedControllerCreated();

    // The sink every controller records into (none: events are dropped).
    static void SetSink(std::shared_ptr<AnalyticsSink> sink);
    static AnalyticsSink* Sink();

    static bool IsConsentAsked();
    static bool IsConsentGiven();
    void UpdateConsent() {}

    void SendAlbumSelectionEvent(const std::string& albumName);
    // Only for a drawing that exists and was not made by the user; then the album event too.
    void SendDrawingSelectionEvent(const std::string& drawingName, bool madeByUser, const std::string& albumName);
    void SendDrawingResumedEvent(bool projectExisted);
    void SendPenRechargedEvent(const std::string& penName);
    void SendDrawingMakerStartedEvent();
    void SendDrawingMakerSavedEvent();
    void SendMiniGameStartEvent();
    void SendMiniGameFinishedEvent(const std::string& winner);
    void SendMiniGameTimedOutEvent(const std::string& winner);
    void SendMiniGameInfoOpenedEvent();
    void SendPlayMemoryStartedEvent(const std::string& difficulty);
    void SendPlayMemoryFinishedEvent(const std::string& difficulty);
    void SendPlayMemoryTimedOutEvent(const std::string& difficulty);
    void SendExternalLinkAttemptedEvent(const std::string& link);
    void SendExternalLinkVisitedEvent(const std::string& link);
    void SendReviewGivenEvent();

    // Scene values: the event names (empty disables the event).
    std::string albumSelectedEventName = "album_selected";
    std::string drawingSelectedEventName = "drawing_selected";
    std::string drawingResumedEventName = "drawing_resumed";
    std::string penRechargedEventName = "pen_recharged";
    std::string miniGameStartedEventName = "minigame_started";
    std::string miniGameFinishedEventName = "minigame_finished";
    std::string miniGameTimedOutEventName = "minigame_timed_out";
    std::string miniGameInfoOpenedEventName = "minigame_info_opened";
    std::string userDrawingSelectionEventName = "user_drawing_selected";
    std::string userDrawingResumedEventName = "user_drawing_resumed";
    std::string drawingMakerStartedEventName = "maker_started";
    std::string drawingMakerSavedEventName = "maker_saved";
    std::string playMemoryStartedEventName = "memory_started";
    std::string playMemoryFinishedEventName = "memory_finished";
    std::string playMemoryTimedOutEventName = "memory_timed_out";
    std::string externalLinkAttemptedEventName = "external_link_attempted";
    std::string externalLinkVisitedEventName = "external_link_visited";
    std::string reviewGivenEventName = "review_given";

private:
    void Send(const std::string& eventName, const std::string& argument);
    static inline Platform::Ref<AnalyticsController> sharedController;
};

}  // namespace Tivolanti::Analytics
