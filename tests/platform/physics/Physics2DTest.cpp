/*
 * Steps the engine and checks 2D trigger messages, shape overlap and body motion. The trigger
 * tests build objects that carry a log next to their collider; physics sends its messages during a
 * step, the log keeps them in arrival order, and a test compares the whole history. The overlap
 * tests call the geometry queries directly, with no step between a move and a query, so those must
 * read current transforms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// Writes every trigger message it receives as "event:other".
class TriggerLog : public Component {
public:
    TriggerLog() {
        RegisterMessage("OnTriggerEnter2D", &TriggerLog::Enter);
        RegisterMessage("OnTriggerStay2D", &TriggerLog::Stay);
        RegisterMessage("OnTriggerExit2D", &TriggerLog::Exit);
    }
    void Enter(Collider2D* other) { Note("enter", other); }
    void Stay(Collider2D* other) { Note("stay", other); }
    void Exit(Collider2D* other) { Note("exit", other); }
    std::vector<std::string> events;
    bool destroyOtherOnEnter = false;

private:
    // The event is stored before the destroy request, so the enter entry exists whatever happens
    // to the partner afterwards.
    void Note(const char* what, Collider2D* other) {
        events.push_back(std::string(what) + ":" + (other ? other->sceneObject().Name() : "null"));
        if (destroyOtherOnEnter && std::string(what) == "enter") Object::Destroy(&other->sceneObject());
    }
};

class Physics2DTest : public TestSupport::EngineTest {
protected:
    // Trigger flag and shape are set after AddComponent returns, so callers must finish the setup
    // before the first Step.
    template <class C>
    C& Make(const std::string& name, Vector2 at, bool trigger) {
        SceneObject& o = SceneObject::Create(name);
        o.transform().SetPosition({at, 0});
        logs.push_back(&o.AddComponent<TriggerLog>());
        C& c = o.AddComponent<C>();
        c.isTrigger = trigger;
        return c;
    }
    // Needs an object built by Make, since the log is looked up beside the collider. The reference
    // is to the live vector, so later steps show up in it.
    static std::vector<std::string>& Events(Collider2D& c) { return c.GetComponent<TriggerLog>()->events; }
    std::vector<TriggerLog*> logs;
};

using Strings = std::vector<std::string>;

TEST_F(Physics2DTest, TriggerEnterStayAndExitReachBothObjects) {
    auto& goal = Make<BoxCollider2D>("Goal", {0, 0}, true);
    goal.size = {2, 2};
    goal.sceneObject().SetTag("Goal");
    auto& grain = Make<CircleCollider2D>("Grain", {-5, 0}, false);
    Step();
    EXPECT_TRUE(Events(goal).empty());
    grain.transform().SetPosition({1.4f, 0, 0});  // 1.4 - 0.5 < 1: touching
    Step();
    // Still touching, so this second step gives stay instead of another enter.
    Step();
    grain.transform().SetPosition({5, 0, 0});
    Step();
    // A further step while apart must add nothing: exit is sent once.
    Step();
    EXPECT_EQ(Events(goal), (Strings{"enter:Grain", "stay:Grain", "exit:Grain"}));
    EXPECT_EQ(Events(grain), (Strings{"enter:Goal", "stay:Goal", "exit:Goal"}));
}

TEST_F(Physics2DTest, OnlyPairsWithATriggerAndOnTwoObjectsMeet) {
    auto& a = Make<BoxCollider2D>("A", {0, 0}, false);
    auto& b = Make<BoxCollider2D>("B", {0.5f, 0}, false);
    auto& second = a.sceneObject().AddComponent<CircleCollider2D>();
    second.isTrigger = true;  // overlaps A's box, but on A's own object
    Step();
    // The two boxes overlap as well, being one unit wide and half a unit apart, but neither is a
    // trigger. A single enter on each side shows that this pair stays silent.
    EXPECT_EQ(Events(a), (Strings{"enter:B"})) << "the trigger circle meets B, not its own box";
    EXPECT_EQ(Events(b), (Strings{"enter:A"}));
    second.SetEnabled(false);
    Step();
    EXPECT_EQ(Events(b), (Strings{"enter:A", "exit:A"})) << "disabling ends the contact";
}

TEST_F(Physics2DTest, DestroyedPartnerSendsNoExit) {
    auto& goal = Make<BoxCollider2D>("Goal", {0, 0}, true);
    auto& grain = Make<CircleCollider2D>("Grain", {0, 0}, true);
    goal.GetComponent<TriggerLog>()->destroyOtherOnEnter = true;
    Step();
    Step();
    Step();
    // The partner is gone after the first step, so the two later steps may add neither stay nor
    // exit. From then on grain refers to a destroyed object and its log must not be read.
    EXPECT_EQ(Events(goal), (Strings{"enter:Grain"}));
    (void)grain;
}

struct OverlapCase {
    const char* name;
    Vector2 circleAt;
    float circleRadius;
    float boxAngle;
    bool overlaps;
};

TEST_F(Physics2DTest, ShapesOverlapByTheirRotatedScaledGeometry) {
    // The box reaches 1 from its centre along each axis. Its corner (1, 1) is 0.141 from (1.1,
    // 1.1), within the radius of 0.2. Turned by 45 degrees, its flat side faces that circle at
    // distance 1 while the circle's centre is at 1.556, so they miss; the tip now reaches 1.414
    // along x.
    const OverlapCase cases[] = {
        {"inside", {0, 0}, 0.1f, 0, true},
        {"beside the edge", {1.25f, 0}, 0.2f, 0, false},
        {"across the edge", {1.15f, 0}, 0.2f, 0, true},
        {"box corner region, axis aligned", {1.1f, 1.1f}, 0.2f, 0, true},
        {"same point, box turned 45 degrees", {1.1f, 1.1f}, 0.2f, 45, false},
        {"on the turned box's tip", {1.5f, 0}, 0.2f, 45, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& bo = SceneObject::Create("Box");
        bo.transform().SetLocalRotation(EulerDegrees(0, 0, c.boxAngle));
        auto& box = bo.AddComponent<BoxCollider2D>();
        box.size = {2, 2};
        SceneObject& co = SceneObject::Create("Circle");
        co.transform().SetPosition({c.circleAt, 0});
        auto& circle = co.AddComponent<CircleCollider2D>();
        circle.radius = c.circleRadius;
        EXPECT_EQ(box.Overlaps(circle), c.overlaps);
        EXPECT_EQ(circle.Overlaps(box), c.overlaps);
        // No step runs in this test, so a deferred Destroy would leave the boxes in place, and the
        // point queries below could find one.
        Object::DestroyImmediate(&bo);
        Object::DestroyImmediate(&co);
    }
    // Box against box and the scale of the object.
    SceneObject& a = SceneObject::Create("A");
    auto& ba = a.AddComponent<BoxCollider2D>();
    SceneObject& b = SceneObject::Create("B");
    b.transform().SetPosition({1.2f, 0, 0});
    b.transform().SetLocalRotation(EulerDegrees(0, 0, 45));
    auto& bb = b.AddComponent<BoxCollider2D>();
    // The right edge of A is at 0.5 and the left tip of B at 1.2 - 0.707 = 0.493. Moving B to 1.3
    // puts the tip at 0.593, which A reaches again once its scale moves the edge to 0.75.
    EXPECT_TRUE(ba.Overlaps(bb)) << "the turned box reaches 0.707 to the left";
    b.transform().SetPosition({1.3f, 0, 0});
    EXPECT_FALSE(ba.Overlaps(bb));
    a.transform().SetLocalScale({1.5f, 1, 1});
    EXPECT_TRUE(ba.Overlaps(bb));
    EXPECT_EQ(Physics2D::OverlapPoint({-0.7f, 0.4f}), &ba);
    EXPECT_EQ(Physics2D::OverlapPoint({-0.7f, 0.6f}), nullptr);
}

TEST_F(Physics2DTest, BodiesMoveByTheirType) {
    auto make = [](const char* name, RigidbodyType2D type) -> Rigidbody2D& {
        SceneObject& o = SceneObject::Create(name);
        auto& body = o.AddComponent<Rigidbody2D>();
        body.bodyType = type;
        return body;
    };
    Rigidbody2D& falling = make("Falling", RigidbodyType2D::Dynamic);
    Rigidbody2D& floating = make("Floating", RigidbodyType2D::Dynamic);
    floating.gravityScale = 0;
    floating.velocity = {1, 0};
    Rigidbody2D& pushed = make("Pushed", RigidbodyType2D::Kinematic);
    pushed.velocity = {0, 2};
    Rigidbody2D& fixed = make("Fixed", RigidbodyType2D::Static);
    fixed.velocity = {3, 3};
    // 100 frames of 0.01 make one second. Summing in steps misses the exact fall by about 9.81 *
    // 0.01 / 2 = 0.049, hence the wide tolerance on the falling position.
    StepFrames(100, 0.01f);
    EXPECT_NEAR(falling.velocity.y, -9.81f, 1e-3);
    EXPECT_NEAR(falling.position().y, -4.905f, 0.06f);  // about g t^2 / 2
    EXPECT_NEAR(floating.position().x, 1, 1e-3);
    EXPECT_NEAR(floating.position().y, 0, 1e-6);
    EXPECT_NEAR(pushed.position().y, 2, 1e-3);
    EXPECT_EQ(fixed.position(), Vector2(0, 0));
}

// A moving body carries its trigger into a goal: the end-to-end use.
TEST_F(Physics2DTest, MovingBodyEntersATrigger) {
    auto& goal = Make<BoxCollider2D>("Goal", {3, 0}, true);
    auto& grain = Make<CircleCollider2D>("Grain", {0, 0}, false);
    auto& body = grain.sceneObject().AddComponent<Rigidbody2D>();
    body.bodyType = RigidbodyType2D::Kinematic;
    body.velocity = {6, 0};
    StepFrames(30, 0.01f);  // 1.8 units: still 0.7 away
    EXPECT_TRUE(Events(goal).empty());
    // The centre goes on to 3.0. Contact starts near 2.0, where the radius of 0.5 reaches the
    // goal's left edge at 2.5.
    StepFrames(20, 0.01f);
    ASSERT_FALSE(Events(goal).empty());
    EXPECT_EQ(Events(goal).front(), "enter:Grain");
}

}  // namespace
