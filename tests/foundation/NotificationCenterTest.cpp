/*
 * Checks a notification center that delivers named notifications to subscribed components by
 * calling a handler registered under a text name. Listeners record what reaches them, so the tests
 * can compare the order and number of deliveries. The center is created on first use, which makes
 * the order of calls matter: tests about its creation look at DefaultCenterCreated before they ask
 * for the center. Later tests cover changes during a delivery, nested publishing, and the
 * delegator and publisher components.
 */
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "foundation/NotificationDelegator.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Mervanta::Utilities;

namespace {

// Records what it received; optional side effects during delivery.
class Listener : public Component {
public:
    Listener() {
        // Subscriptions name their handler as text, so a handler has to be registered here under
        // the same text that is passed to AddSubscriber.
        RegisterMessage("Heard", &Listener::Heard);
        RegisterMessage("Other", &Listener::Other);
    }
    void Heard(Notification* n) {
        names.push_back(n ? n->Name() : "<null>");
        // Only a StringNotification has a payload, so for other kinds, and for null, the cast
        // gives null and payloads stays as it is.
        if (auto* s = dynamic_cast<StringNotification*>(n)) payloads.push_back(s->NotificationString());
        // Runs last, so that the hook can already read this notification through names.back().
        if (onHeard) onHeard();
    }
    void Other(Notification*) { ++others; }
    std::vector<std::string> names, payloads;
    int others = 0;
    std::function<void()> onHeard;
};

class NotificationCenterTest : public TestSupport::EngineTest {
protected:
    // The first call creates the center if there is none, so merely using this helper changes what
    // DefaultCenterCreated reports.
    NotificationCenter* center() { return NotificationCenter::DefaultCenter(); }
    Listener& MakeListener(const std::string& name) { return SceneObject::Create(name).AddComponent<Listener>(); }
    void Publish(const std::string& name) {
        // The notification can live on the stack because delivery is finished when
        // PublishNotification returns.
        Notification n(nullptr, name);
        center()->PublishNotification(&n);
    }
};

TEST_F(NotificationCenterTest, DefaultCenterIsFoundOrCreatedOnceAndPersists) {
    // Has to come before the first center() call, which would create one.
    EXPECT_FALSE(NotificationCenter::DefaultCenterCreated());
    NotificationCenter* c = center();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(NotificationCenter::DefaultCenterCreated());
    EXPECT_EQ(center(), c);
    EXPECT_EQ(c->sceneObject().GetScene(), &SceneManager::PersistentScene());
}

TEST_F(NotificationCenterTest, DefaultCenterComesFromTheTemplateAndIsRemadeAfterDestruction) {
    int builds = 0;
    // Registered before the first center() call, so that creation finds the template instead of
    // making a plain object.
    Templates::Register(SingletonUtility::TemplatePath("NotificationCenter"), [&](SceneObject& root) {
        ++builds;
        root.AddComponent<NotificationCenter>();
    });
    NotificationCenter* first = center();
    EXPECT_EQ(first->sceneObject().Name(), "NotificationCenter");
    // Destroying the object must also clear the remembered center, or the next call would return a
    // dangling pointer.
    Object::DestroyImmediate(&first->sceneObject());
    EXPECT_FALSE(NotificationCenter::DefaultCenterCreated());
    NotificationCenter* second = center();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(builds, 1) << "the template is built once and copied twice";
}

TEST_F(NotificationCenterTest, PublishingReachesSubscribersByExactName) {
    auto& a = MakeListener("A");
    auto& b = MakeListener("B");
    center()->AddSubscriber(&a, "MiniGameStarted", "Heard");
    center()->AddSubscriber(&b, "MiniGameStarted", "Other");
    Publish("MiniGameStarted");
    Publish("minigamestarted");
    // One entry only: the lower-case name published second is a different name and does not reach
    // this listener.
    EXPECT_EQ(a.names, std::vector<std::string>{"MiniGameStarted"});
    EXPECT_EQ(b.others, 1);
}

TEST_F(NotificationCenterTest, PublishingAnUnknownNameLeavesAnEmptySet) {
    Publish("Nobody");
    auto& map = center()->SubscriptionInfoByNotificationName();
    // The count is checked first because map["Nobody"] would itself insert the missing key and
    // hide a failure.
    ASSERT_EQ(map.count("Nobody"), 1u);
    EXPECT_TRUE(map["Nobody"].empty());
    center()->PublishNotification(nullptr);  // ignored
}

TEST_F(NotificationCenterTest, DoubleSubscriptionDeliversTwiceAndOneRemovalTakesBoth) {
    auto& a = MakeListener("A");
    center()->AddSubscriber(&a, "N", "Heard");
    center()->AddSubscriber(&a, "N", "Heard");
    Publish("N");
    EXPECT_EQ(a.names.size(), 2u);
    // Subscribing twice stores two records, but one removal takes out each record that matches
    // subscriber, name and handler, so the count stays at 2 afterwards.
    center()->RemoveSubscriber(&a, "N", "Heard");
    EXPECT_FALSE(center()->ContainsSubscriber(&a, "N", "Heard"));
    Publish("N");
    EXPECT_EQ(a.names.size(), 2u);
}

TEST_F(NotificationCenterTest, InvalidSubscribersAndHandlerNamesAreIgnored) {
    auto& a = MakeListener("A");
    center()->AddSubscriber(&a, "N", static_cast<const char*>(nullptr));
    center()->AddSubscriber(nullptr, "N", "Heard");
    auto& gone = MakeListener("Gone");
    Object::DestroyImmediate(&gone.sceneObject());
    // Neither the missing handler name nor the null subscriber left a record in the set.
    EXPECT_TRUE(center()->GetSubscriptionInfoHashSet("N").empty());
    EXPECT_FALSE(center()->ContainsSubscriber(&a, "N", static_cast<const char*>(nullptr)));
}

TEST_F(NotificationCenterTest, DestroyedSubscriberIsSkippedButOthersStillHear) {
    auto& a = MakeListener("A");
    auto& b = MakeListener("B");
    center()->AddSubscriber(&a, "N", "Heard");
    center()->AddSubscriber(&b, "N", "Heard");
    // Destroyed without unsubscribing, so the center still holds a record for a and has to notice
    // on delivery that it is gone.
    Object::DestroyImmediate(&a.sceneObject());
    Publish("N");
    EXPECT_EQ(b.names.size(), 1u);
    EXPECT_EQ(center()->GetSubscriptionInfoHashSet("N").size(), 2u) << "records stay behind";
}

TEST_F(NotificationCenterTest, ChangesDuringDeliveryApplyToLaterPublications) {
    auto& a = MakeListener("A");
    auto& b = MakeListener("B");
    auto& late = MakeListener("Late");
    // Delivery walks a copy of the subscriber set, so this hook can change the set safely. In the
    // first round a and b hear the notification; in the second round it is a and late.
    a.onHeard = [&] {
        center()->RemoveSubscriber(&b, "N", "Heard");  // b is still in this delivery's copy
        center()->AddSubscriber(&late, "N", "Heard");  // late is not
    };
    // The listener with the hook subscribes first, so b is removed while its own delivery is still
    // to come.
    center()->AddSubscriber(&a, "N", "Heard");
    center()->AddSubscriber(&b, "N", "Heard");
    Publish("N");
    EXPECT_EQ(b.names.size(), 1u);
    EXPECT_TRUE(late.names.empty());
    // Without this the second round would run the hook again and subscribe late once more.
    a.onHeard = nullptr;
    Publish("N");
    EXPECT_EQ(b.names.size(), 1u);
    EXPECT_EQ(late.names.size(), 1u);
}

TEST_F(NotificationCenterTest, NestedPublicationCompletesBeforeTheOuterOneContinues) {
    auto& a = MakeListener("A");
    auto& b = MakeListener("B");
    std::vector<std::string> order;
    a.onHeard = [&] {
        order.push_back("a:" + a.names.back());
        // Only the outer name triggers another publication; without the check, hearing Inner would
        // publish Inner again without end.
        if (a.names.back() == "Outer") Publish("Inner");
    };
    b.onHeard = [&] { order.push_back("b:" + b.names.back()); };
    center()->AddSubscriber(&a, "Outer", "Heard");
    center()->AddSubscriber(&b, "Outer", "Heard");
    center()->AddSubscriber(&a, "Inner", "Heard");
    center()->AddSubscriber(&b, "Inner", "Heard");
    Publish("Outer");
    // The inner notification reaches both listeners before b hears the outer one, as with an
    // ordinary nested function call.
    EXPECT_EQ(order, (std::vector<std::string>{"a:Outer", "a:Inner", "b:Inner", "b:Outer"}));
}

TEST_F(NotificationCenterTest, StringNotificationCarriesItsPayload) {
    auto& a = MakeListener("A");
    center()->AddSubscriber(&a, "MiniGameFinished", "Heard");
    // The publisher is also the subscriber here, which is allowed: the sender is not left out of
    // delivery.
    StringNotification n(&a, "MiniGameFinished", "PlayerTwo");
    center()->PublishNotification(&n);
    EXPECT_EQ(a.payloads, std::vector<std::string>{"PlayerTwo"});
    EXPECT_EQ(n.Publisher(), &a);
}

TEST_F(NotificationCenterTest, TwoDelegatorsOnOneObjectBothRunForEitherName) {
    SceneObject* o;
    int first = 0, second = 0;
    {
        // The names and delegates are filled in after AddComponent returns, so both steps sit
        // inside one scope and the delegators subscribe with their names in place.
        ConstructionScope scope;
        o = &SceneObject::Create("Delegates");
        auto& d1 = o->AddComponent<NotificationDelegator>();
        d1.notificationNames = {"One"};
        d1.eventDelegates.push_back([&] { ++first; });
        auto& d2 = o->AddComponent<NotificationDelegator>();
        d2.notificationNames = {"Two", ""};
        d2.eventDelegates.push_back([&] { ++second; });
    }
    Publish("One");
    EXPECT_EQ(first, 1);
    // The second delegator does not list One, yet its delegate runs too, because delivery reaches
    // both delegators on the object.
    EXPECT_EQ(second, 1);
    Object::DestroyImmediate(o);
    Publish("One");
    Publish("Two");
    // The sum is unchanged from the first publication, so destroying the object ended delivery for
    // both names.
    EXPECT_EQ(first + second, 2);
}

TEST_F(NotificationCenterTest, PublisherPublishesItsConfiguredName) {
    auto& a = MakeListener("A");
    center()->AddSubscriber(&a, "ButtonTapped", "Heard");
    auto& p = SceneObject::Create("P").AddComponent<NotificationPublisher>();
    p.SetNotificationName("ButtonTapped");
    p.PublishNotification();
    EXPECT_EQ(a.names, std::vector<std::string>{"ButtonTapped"});
}

TEST_F(NotificationCenterTest, TeardownWithoutACenterDoesNotCreateOne) {
    SceneObject& o = SceneObject::Create("Lonely");
    {
        // A delegator with no names never touches the center while subscribing.
        o.AddComponent<NotificationDelegator>();
    }
    // Guards the final check, which would prove nothing if a center already existed at this point.
    ASSERT_FALSE(NotificationCenter::DefaultCenterCreated());
    // Teardown must not reach for DefaultCenter, since asking for it would create a new center
    // just to unsubscribe from it.
    Object::DestroyImmediate(&o);
    EXPECT_FALSE(NotificationCenter::DefaultCenterCreated());
}

}  // namespace
