/*
 * Checks the registry that stands between paint actors and paint surfaces. Actors register and
 * receive an id; a request then schedules a sort, which copies the registered actors by priority
 * into a dynamic array and passes that array to the surfaces. Because the sort runs after a delay,
 * the tests step about 0.3 s between a change and its check. Some tests use bare brushes that they
 * own, others go through full actors and surfaces that find the registry themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PaintTestSupport.h"
#include "painting/TexturePaintConnector.h"

using namespace Platform;
using namespace PaintTest;

namespace {

// Compared with whole log lines, so it must match the logged text character for character, double
// spaces included.
const char* const FullMessage =
    "TexturePaintConnector tried to assign an Influence Actor but the array is full.  Texture Paint defaults to a "
    "maximum of 128 actors cached in the array.  If you need to use more than 128 actors, change the "
    "TexturePaintConnector script variable colorActorArraySize to a larger value.";

class TexturePaintConnectorTest : public PaintTestBase {
protected:
    // Looks the registry up on first use and keeps it. A test that sets connector_ itself must do
    // so before calling this, or it gets the one FindOrCreate returns.
    TexturePaintConnector& Connector() {
        if (!connector_) connector_ = TexturePaintConnector::FindOrCreate();
        return *connector_;
    }
    // Free brushes, owned by the test.
    colorInfluenceClass* Brush(int priority) {
        // Held by pointer, so the addresses given to the registry stay valid while this vector
        // grows.
        brushes_.push_back(std::make_unique<colorInfluenceClass>());
        brushes_.back()->actorPriority = priority;
        return brushes_.back().get();
    }
    std::vector<colorInfluenceClass*> HandedOver() {
        std::vector<colorInfluenceClass*> out;
        for (int i = 0; i < Connector().DynamicArrayCount(); ++i)
            out.push_back(Connector().ColorActorDynamicArray()[size_t(i)].Get());
        return out;
    }
    Ref<TexturePaintConnector> connector_;
    std::vector<std::unique_ptr<colorInfluenceClass>> brushes_;
};

// For {2, 2, 5, 1, 5, 2} the two fives come first as 2 and 4, then the twos as 0, 1 and 5, and the
// one last as 3: equal priorities keep the order of registration.
TEST_F(TexturePaintConnectorTest, HandsOverByPriorityKeepingSlotOrderWithinOne) {
    struct Case {
        std::vector<int> priorities;
        std::vector<int> order;  // registration indices, as handed over
    };
    const Case cases[] = {
        {{3, 5, 3}, {1, 0, 2}},
        {{1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
        {{2, 2, 5, 1, 5, 2}, {2, 4, 0, 1, 5, 3}},
        {{9, 0, 3}, {0, 2, 1}},  // scene values outside 1 ... 5 count as the nearest end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.priorities));
        brushes_.clear();
        connector_ = nullptr;
        SceneObject& holder = SceneObject::Create("Registry");
        connector_ = &holder.AddComponent<TexturePaintConnector>();
        std::vector<colorInfluenceClass*> registered;
        for (int p : c.priorities) {
            registered.push_back(Brush(p));
            Connector().AddInfluenceActor(registered.back());
        }
        StepSeconds(0.3f, 0.02f);
        std::vector<colorInfluenceClass*> expected;
        for (int i : c.order) expected.push_back(registered[size_t(i)]);
        EXPECT_EQ(HandedOver(), expected);
        // Each case needs an empty registry. This one is destroyed before the next pass clears the
        // brushes, so it is gone before the brushes it was given are freed.
        Object::DestroyImmediate(&holder);
    }
}

TEST_F(TexturePaintConnectorTest, TheSortIsThrottledAndServesEveryRequest) {
    auto& surface = MakeSurface();
    Step(0.02f);
    ASSERT_EQ(&Connector(), surface.colorConnectorScript.Get());
    auto* a = Brush(3);
    Connector().AddInfluenceActor(a);
    EXPECT_TRUE(Connector().IsSortScheduled());
    StepSeconds(0.1f, 0.02f);
    auto* b = Brush(5);
    Connector().AddInfluenceActor(b);  // inside the throttle: nothing new is scheduled
    EXPECT_EQ(surface.dynamicInputArrayLength, 0) << "nothing before the sort runs";
    // At 0.3 s after the first request the pending sort has run; the second request did not push
    // it back.
    StepSeconds(0.2f, 0.02f);
    EXPECT_FALSE(Connector().IsSortScheduled());
    EXPECT_EQ(HandedOver(), (std::vector<colorInfluenceClass*>{b, a})) << "the scheduled sort read both";
    EXPECT_EQ(surface.dynamicInputArrayLength, 2);
    EXPECT_EQ(surface.colorActorDynamicArray[0].Get(), b);

    // Later requests schedule a new sort.
    auto* c = Brush(4);
    Connector().AddInfluenceActor(c);
    EXPECT_TRUE(Connector().IsSortScheduled());
    StepSeconds(0.3f, 0.02f);
    EXPECT_EQ(surface.dynamicInputArrayLength, 3);
    EXPECT_EQ(surface.colorActorDynamicArray[1].Get(), c);
}

TEST_F(TexturePaintConnectorTest, AtMost128ActorsWithTheFullMessageBeyond) {
    std::vector<int> ids;
    for (int i = 0; i < 130; ++i) ids.push_back(Connector().AddInfluenceActor(Brush(3)));
    for (int i = 0; i < 128; ++i) ASSERT_EQ(ids[size_t(i)], i + 1);
    // Ids start at 1, so the 128th accepted actor has id 128. A refused one gets that same number
    // back, and the log line is what tells them apart.
    EXPECT_EQ(ids[128], 128);
    EXPECT_EQ(ids[129], 128);
    int messages = 0;
    for (const auto& line : log_.Lines()) messages += line == FullMessage;
    EXPECT_EQ(messages, 2) << "once per actor turned away";
    StepSeconds(0.3f, 0.02f);
    EXPECT_EQ(Connector().DynamicArrayCount(), 128);
    // All priorities are equal, so slot order holds and the last accepted brush is at the end.
    EXPECT_EQ(HandedOver().back(), brushes_[127].get());
}

TEST_F(TexturePaintConnectorTest, AtMost128SurfacesWithAMessageBeyond) {
    for (int i = 0; i < 129; ++i) MakeSurface({}, "Surface" + std::to_string(i));
    EXPECT_EQ(Connector().ColorSimCount(), 128);
    EXPECT_TRUE(log_.Contains(
        "TexturePaintConnector tried to assign a TexturePaint surface but the array is full.  Texture Paint defaults "
        "to a maximum of 128 surfaces cached in the array."));
}

TEST_F(TexturePaintConnectorTest, RemovedAndDestroyedActorsLeaveTheHandOver) {
    auto& surface = MakeSurface();
    auto& kept = MakeActor({0, 0, 0}, SolidBrush(), Color::Red(), 1, 3, "Kept");
    auto& removed = MakeActor({1, 0, 0}, SolidBrush(), Color::Red(), 1, 3, "Removed");
    auto& destroyed = MakeActor({2, 0, 0}, SolidBrush(), Color::Red(), 1, 3, "Destroyed");
    Settle();
    EXPECT_EQ(surface.dynamicInputArrayLength, 3);
    EXPECT_EQ(removed.colorActorId, 2);
    Connector().RemoveInfluenceActor(removed.colorActorId);
    StepSeconds(0.3f, 0.02f);
    EXPECT_EQ(surface.dynamicInputArrayLength, 2);

    // Destroying the object does not take the entry out of the surface's array at once; that
    // happens after the surface's own update has found it empty.
    Object::Destroy(&destroyed.sceneObject());
    Step(0.02f);
    surface.ForceColorUpdate();  // meets the missing brush and asks for a new hand-over
    EXPECT_FALSE(surface.updateInfluenceArray);
    StepSeconds(0.3f, 0.02f);
    EXPECT_EQ(surface.dynamicInputArrayLength, 1);
    EXPECT_EQ(surface.colorActorDynamicArray[0].Get(), &kept.colorDetails);
}

TEST_F(TexturePaintConnectorTest, ActorsShareOneRegistryAndClampTheirPriority) {
    auto& first = MakeActor({0, 0, 0}, nullptr, Color::Red(), 1, 3, "First");
    auto& second = MakeActor({0, 0, 0}, nullptr, Color::Red(), 1, 3, "Second");
    Step(0.02f);
    ASSERT_NE(first.colorConnectorScript.Get(), nullptr);
    EXPECT_EQ(first.colorConnectorScript.Get(), second.colorConnectorScript.Get());
    EXPECT_EQ(first.colorConnectorObject->Name(), "dynamiclyCreatedTexturePaintConnector");
    EXPECT_EQ(first.colorActorId, 1);
    EXPECT_EQ(second.colorActorId, 2);
    EXPECT_EQ(first.colorDetails.myTransform.Get(), &first.transform());
    StepSeconds(0.3f, 0.02f);

    struct Case {
        int requested, stored;
    };
    for (Case c : {Case{9, 5}, Case{0, 1}, Case{-4, 1}, Case{4, 4}}) {
        // Values are held to 1 ... 5 when stored: 9 becomes 5, 0 and -4 become 1, and 4 stays.
        second.ChangeActorPriority(c.requested);
        EXPECT_EQ(second.colorDetails.actorPriority, c.stored) << c.requested;
    }
    second.ChangeActorPriority(5);
    // The change of priority asks for the sort by itself; without it the surfaces would keep the
    // old order.
    EXPECT_TRUE(first.colorConnectorScript->IsSortScheduled());
    StepSeconds(0.3f, 0.02f);
    EXPECT_EQ(HandedOver().front(), &second.colorDetails);
}

}  // namespace
