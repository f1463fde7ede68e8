/*
 * Checks that published notifications reach the analytics sink as named events only with consent
 * given and the coordinator enabled. A recording sink stands in for the real one, and the entries
 * are read straight after each publish.
 */
#include <gtest/gtest.h>

#include "analytics/AnalyticsController.h"
#include "analytics/AnalyticsEventCoordinator.h"
#include "analytics/ConsentController.h"
#include "foundation/Notification.h"
#include "foundation/NotificationCenter.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Tivolanti::Analytics;
using Mervanta::Utilities::NotificationCenter;
using Mervanta::Utilities::StringNotification;

namespace {

class CoordinatorTest : public TestSupport::EngineTest {
protected:
    // The sink member is initialised before this body runs, so it already exists here.
    CoordinatorTest() { AnalyticsController::SetSink(sink); }
    // Takes the sink out again, so that later tests do not record into this one.
    ~CoordinatorTest() override { AnalyticsController::SetSink(nullptr); }
    void Publish(const char* name, const char* text) {
        StringNotification n(nullptr, name, text);
        NotificationCenter::DefaultCenter()->PublishNotification(&n);
    }
    std::shared_ptr<RecordingAnalyticsSink> sink = std::make_shared<RecordingAnalyticsSink>();
};

TEST_F(CoordinatorTest, NotificationsBecomeHooksOnlyWhileEnabledAndWithConsent) {
    auto& coordinator = SceneObject::Create("Analytics").AddComponent<DrawingAnalyticsEventCoordinator>();
    // Published before consent: it is dropped, and it does not turn up later among the three
    // entries.
    Publish("DrawingDeserialized", "animals_owl");
    EXPECT_TRUE(sink->entries.empty()) << "no consent yet";
    Mervanta::Utilities::Privacy::ConsentController::SetConsentGiven(true);
    Publish("DrawingDeserialized", "animals_owl");
    Publish("DrawingMakerControllerStarted", "");
    // Two notifications give three entries, because the drawing one is recorded as both a drawing
    // and an album selection.
    ASSERT_EQ(sink->entries.size(), 3u);
    EXPECT_EQ(sink->entries[0].eventName, "drawing_selected");
    EXPECT_EQ(sink->entries[0].argument, "animals_owl");
    EXPECT_EQ(sink->entries[1].eventName, "album_selected");
    EXPECT_EQ(sink->entries[2].eventName, "maker_started");
    coordinator.SetEnabled(false);
    Publish("DrawingMakerControllerStarted", "");
    // Still three: consent remains given, so it is the disabled coordinator that stops the fourth.
    EXPECT_EQ(sink->entries.size(), 3u);
}

}  // namespace
