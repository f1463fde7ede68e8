/*
 * Exercises the scene core: object lifetime, cloning, messages, routines, delayed calls, scene
 * loading, events, asset release and layout. Recorder components append "object.call" strings to a
 * journal that the fixture points at its own vector, so call order can be compared as one list.
 * Tests advance time by stepping frames, and deferred work such as destruction, Start and
 * asynchronous scene loads shows its result after a step. Many tests clear the list between phases
 * so that each comparison covers one phase.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "support/EngineFixture.h"

using namespace Platform;

namespace {

// A global, because AddComponent and Instantiate create the recorders and leave no place to hand
// them a vector. Null means that nobody is listening.
std::vector<std::string>* journal = nullptr;

// Records every lifecycle call with its object's name.
class Recorder : public Component {
public:
    Recorder() { RegisterMessage("Ping", &Recorder::Ping); }
    void Ping(std::string text) { Note("Ping:" + text); }
    // These two play no part in recording. The cloning test aims them inside and outside the
    // copied subtree to see which ones get remapped.
    Ref<SceneObject> target;
    Ref<Recorder> peer;
    // Updates are counted and not journaled, so the expected call lists do not depend on how many
    // frames ran.
    int updates = 0;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The name is read at the moment of the call, so a clone appears with its "(Clone)" suffix.
    void Note(const std::string& what) {
        if (journal) journal->push_back(sceneObject().Name() + "." + what);
    }
};

class SceneCoreTest : public TestSupport::EngineTest {
protected:
    SceneCoreTest() { journal = &calls; }
    // This body runs before the vector is destroyed and before the base class is torn down.
    // Without the reset, a lifecycle call made during that teardown would write into a dead
    // vector.
    ~SceneCoreTest() override { journal = nullptr; }
    std::vector<std::string> calls;
};

TEST_F(SceneCoreTest, RefReadsEmptyOnlyAfterDeferredDestroyCompletes) {
    SceneObject& o = SceneObject::Create("Box");
    Ref<SceneObject> ref(&o);
    Ref<Recorder> comp(&o.AddComponent<Recorder>());
    Object::Destroy(&o);
    EXPECT_TRUE(ref) << "destruction is deferred to the end of the frame";
    EXPECT_TRUE(o.IsDestroyPending());
    Step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    EXPECT_EQ(ref.Get(), nullptr);
    // Start appears although Destroy was called before the first step: the object lives through
    // that whole frame. After the step o dangles, so only the Refs and the journal are read.
    EXPECT_EQ(calls, (std::vector<std::string>{"Box.Awake", "Box.OnEnable", "Box.Start", "Box.OnDisable", "Box.OnDestroy"}));
}

TEST_F(SceneCoreTest, LifecycleFollowsActivationAndConstructionScope) {
    SceneObject* parent;
    {
        ConstructionScope scope;
        parent = &SceneObject::Create("Parent");
        SceneObject& child = SceneObject::Create("Child", parent);
        child.AddComponent<Recorder>();
        EXPECT_TRUE(calls.empty()) << "nothing wakes inside a construction scope";
    }
    // Awake and OnEnable arrive when the scope closes. Start is absent because it waits for a
    // frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"Child.Awake", "Child.OnEnable"}));
    calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"Child.OnDisable"}));
    Step();
    EXPECT_EQ(parent->FindChild("Child")->GetComponent<Recorder>()->updates, 0) << "inactive objects do not update";
    calls.clear();
    parent->SetActive(true);
    Step();
    // Awake is not repeated on reactivation. Start comes only now because the earlier step ran
    // while the object was inactive.
    EXPECT_EQ(calls, (std::vector<std::string>{"Child.OnEnable", "Child.Start"}));
}

TEST_F(SceneCoreTest, InactiveObjectIsNotAwokenUntilActivated) {
    SceneObject& o = SceneObject::Create("Sleeper");
    o.SetActive(false);
    // On an active object this call would run Awake and OnEnable at once; here both are held back
    // until SetActive(true).
    o.AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    o.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"Sleeper.Awake", "Sleeper.OnEnable"}));
}

TEST_F(SceneCoreTest, StartRunsOnceBeforeFirstUpdateAndDisabledComponentsSkipUpdate) {
    auto& r = SceneObject::Create("R").AddComponent<Recorder>();
    StepFrames(3);
    // Three frames give three updates, so Start and the first Update share a frame.
    EXPECT_EQ(r.updates, 3);
    r.SetEnabled(false);
    StepFrames(2);
    EXPECT_EQ(r.updates, 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "R.Start"), 1);
}

TEST_F(SceneCoreTest, InstantiateRemapsInternalReferencesAndKeepsExternalOnes) {
    SceneObject& outside = SceneObject::Create("Outside");
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& child = SceneObject::Create("Child", &root);
    auto& a = root.AddComponent<Recorder>();
    auto& b = child.AddComponent<Recorder>();
    // The references form a cycle between the two recorders, plus one that leaves the tree. A
    // clone therefore cannot be right by copying pointers alone, nor by resolving each object as
    // it is created.
    a.target = &child;  // inside
    a.peer = &b;        // inside
    b.target = &outside;
    b.peer = &a;
    calls.clear();

    SceneObject& copy = Instantiate(root);
    EXPECT_EQ(copy.Name(), "Root(Clone)");
    SceneObject* copyChild = copy.FindChild("Child");
    ASSERT_NE(copyChild, nullptr);
    auto* ca = copy.GetComponent<Recorder>();
    auto* cb = copyChild->GetComponent<Recorder>();
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(ca->target.Get(), copyChild);
    EXPECT_EQ(ca->peer.Get(), cb);
    EXPECT_EQ(cb->peer.Get(), ca);
    EXPECT_EQ(cb->target.Get(), &outside) << "references leaving the subtree stay as they are";
    EXPECT_EQ(a.target.Get(), &child) << "the original is untouched";
    // Copies wake after the whole subtree exists.
    EXPECT_EQ(calls, (std::vector<std::string>{"Root(Clone).Awake", "Root(Clone).OnEnable", "Child.Awake",
                                               "Child.OnEnable"}));
}

TEST_F(SceneCoreTest, SendMessageReachesEveryComponentWithTheHandler) {
    SceneObject& o = SceneObject::Create("M");
    o.AddComponent<Recorder>();
    o.AddComponent<Recorder>();
    calls.clear();
    // The argument is built as std::string, the parameter type of the registered handler, and not
    // passed as a literal.
    o.SendMessage("Ping", std::string("hi"));
    o.SendMessage("Unknown", std::string("ignored"));
    EXPECT_EQ(calls, (std::vector<std::string>{"M.Ping:hi", "M.Ping:hi"}));
}

TEST_F(SceneCoreTest, FindSeesOnlyActiveObjects) {
    SceneObject& a = SceneObject::Create("Needle");
    EXPECT_EQ(SceneObject::Find("Needle"), &a);
    a.SetActive(false);
    EXPECT_EQ(SceneObject::Find("Needle"), nullptr);
}

// ---- routines --------------------------------------------------------------

class Runner : public Component {
public:
    std::vector<std::string> log;
    Routine Child() {
        log.push_back("child-start");
        co_await NextFrame{};
        log.push_back("child-end");
    }
    // Each entry carries the frame in which the code after an await went on, so the log shows how
    // long every wait took. Child is awaited like any other wait, and its own NextFrame delays
    // Main by one frame.
    Routine Main() {
        log.push_back("start@" + std::to_string(Time::frameCount()));
        co_await NextFrame{};
        log.push_back("next@" + std::to_string(Time::frameCount()));
        co_await Child();
        log.push_back("after-child@" + std::to_string(Time::frameCount()));
        co_await Seconds{0.5};
        log.push_back("seconds@" + std::to_string(Time::frameCount()));
    }
    // Counts once before the first wait, so after n frames the counter is n + 1. The counter must
    // outlive the routine, which keeps just a pointer to it.
    Routine Forever(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    }
    // The shared pointer is taken by value, so the suspended routine keeps the operation alive
    // while it waits.
    Routine WaitFor(std::shared_ptr<AsyncOperation> op) {
        co_await op;
        log.push_back("op-done@" + std::to_string(Time::frameCount()));
    }
};

TEST_F(SceneCoreTest, RoutineRunsAtOnceThenResumesFrameByFrame) {
    auto& r = SceneObject::Create("Run").AddComponent<Runner>();
    Step();  // frame 1
    // The body runs inside this call up to its first co_await, so "start@1" is there before
    // another step.
    r.StartRoutine(r.Main());
    EXPECT_EQ(r.log, (std::vector<std::string>{"start@1"}));
    Step();  // frame 2
    // "next@2" was logged just before it in the same frame: awaiting a child starts it without a
    // delay.
    EXPECT_EQ(r.log.back(), "child-start");
    Step();  // frame 3
    EXPECT_EQ(r.log.back(), "after-child@3") << "a finished child resumes its parent in the same frame";
    StepSeconds(0.5f, 0.1f);
    // A search from position 0 matches only at the start of the string, which leaves the exact
    // frame number open.
    EXPECT_EQ(r.log.back().rfind("seconds@", 0), 0u);
}

TEST_F(SceneCoreTest, RoutineEndsWithItsOwnerAndWithDeactivation) {
    int counter = 0;
    auto& o = SceneObject::Create("Owner");
    auto& r = o.AddComponent<Runner>();
    r.StartRoutine(r.Forever(&counter));
    StepFrames(3);
    // One count from StartRoutine itself and one for each of the three frames.
    EXPECT_EQ(counter, 4);
    o.SetActive(false);
    StepFrames(3);
    EXPECT_EQ(counter, 4) << "deactivating the object stops its routines";
    o.SetActive(true);
    // Reactivation does not revive the old routine. The new one counts to 5 here and to 6 in the
    // next frame, at whose end the object dies; a revived routine would push the total higher.
    r.StartRoutine(r.Forever(&counter));
    Object::Destroy(&o);
    StepFrames(3);
    EXPECT_EQ(counter, 6) << "runs in the frame of the Destroy call, then never again";
}

TEST_F(SceneCoreTest, StopRoutineStopsOnlyThatRoutine) {
    int a = 0, b = 0;
    auto& r = SceneObject::Create("Two").AddComponent<Runner>();
    auto ha = r.StartRoutine(r.Forever(&a));
    r.StartRoutine(r.Forever(&b));
    Step();
    r.StopRoutine(ha);
    StepFrames(2);
    // The first routine counted at its start and in one frame. The second went on for two more
    // frames, giving 1 + 3 = 4.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
}

TEST_F(SceneCoreTest, AwaitedOperationResumesAfterCompletion) {
    auto& r = SceneObject::Create("Op").AddComponent<Runner>();
    auto op = std::make_shared<AsyncOperation>();
    r.StartRoutine(r.WaitFor(op));
    StepFrames(2);
    EXPECT_TRUE(r.log.empty());
    op->Complete();
    // The log is checked after one more frame, so the test does not fix whether Complete itself
    // resumes the routine.
    Step();
    ASSERT_EQ(r.log.size(), 1u);
}

// ---- delayed calls -----------------------------------------------------------

class Timer : public Component {
public:
    // Invoke, IsInvoking and CancelInvoke refer to the handler by this registered name.
    Timer() { RegisterMessage("Ring", &Timer::Ring); }
    void Ring() { rings.push_back(Time::time()); }
    std::vector<double> rings;
};

TEST_F(SceneCoreTest, InvokeRunsAfterGameTimeAndCanBeCancelled) {
    auto& t = SceneObject::Create("T").AddComponent<Timer>();
    t.Invoke("Ring", 0.25f);
    EXPECT_TRUE(t.IsInvoking("Ring"));
    // With steps of 0.1 the clock stands at 0.2, short of the 0.25 delay. The next step reaches
    // 0.3 and the call is due.
    StepSeconds(0.2f, 0.1f);
    EXPECT_TRUE(t.rings.empty());
    StepSeconds(0.1f, 0.1f);
    ASSERT_EQ(t.rings.size(), 1u);
    EXPECT_FALSE(t.IsInvoking("Ring"));

    t.Invoke("Ring", 0.1f);
    t.CancelInvoke("Ring");
    // Three times the delay passes, so a call that was merely late would still be caught.
    StepSeconds(0.3f, 0.1f);
    EXPECT_EQ(t.rings.size(), 1u);
}

TEST_F(SceneCoreTest, TimeScaleSlowsGameTimeButNotUnscaledTime) {
    Time::SetTimeScale(0.5f);
    // The frame length given here is unscaled: 10 * 0.1 = 1.0, of which game time gets half. Real
    // time follows the stepped frames too, not the wall clock.
    StepFrames(10, 0.1f);
    EXPECT_NEAR(Time::time(), 0.5, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-6);
}

// ---- scenes ------------------------------------------------------------------

TEST_F(SceneCoreTest, SceneLoadCompletesOnALaterFrameAndReplacesAllButPersistentObjects) {
    SceneManager::RegisterScene("One", [](Scene&) { SceneObject::Create("InOne").AddComponent<Recorder>(); });
    SceneManager::RegisterScene("Two", [](Scene&) { SceneObject::Create("InTwo"); });
    // The plain load runs the registered builder before it returns, so InOne can be found below
    // without a step.
    SceneManager::LoadScene("One");
    SceneObject& keeper = SceneObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    // Held as a Ref because the object is destroyed by the second load, and a raw pointer could
    // not be tested afterwards.
    Ref<SceneObject> inOne(SceneObject::Find("InOne"));
    ASSERT_TRUE(inOne);

    auto op = SceneManager::LoadSceneAsync("Two");
    EXPECT_FALSE(op->IsDone());
    // The old scene stays complete until the frame in which the new one replaces it.
    EXPECT_TRUE(inOne);
    Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(inOne);
    EXPECT_NE(SceneObject::Find("InTwo"), nullptr);
    EXPECT_EQ(SceneObject::Find("Keeper"), &keeper);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Two");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "InOne.OnDestroy"), calls.end());
}

TEST_F(SceneCoreTest, AdditiveLoadKeepsTheActiveScene) {
    SceneManager::RegisterScene("Base", [](Scene&) { SceneObject::Create("A"); });
    SceneManager::RegisterScene("Extra", [](Scene&) { SceneObject::Create("B"); });
    SceneManager::LoadScene("Base");
    SceneManager::LoadSceneAsync("Extra", LoadSceneMode::Additive);
    Step();
    EXPECT_NE(SceneObject::Find("A"), nullptr);
    EXPECT_NE(SceneObject::Find("B"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Base");
    EXPECT_EQ(SceneManager::LoadedScenes().size(), 2u);
}

TEST_F(SceneCoreTest, UnknownSceneCompletesWithAnError) {
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    // Done at once, without a step, so code waiting on the operation is not left hanging. The null
    // scene is how a caller tells this from success.
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->scene, nullptr);
    EXPECT_TRUE(log_.Contains("Nowhere"));
}

TEST_F(SceneCoreTest, RoutineOwnedByLoadedSceneDiesWithIt) {
    int counter = 0;
    SceneManager::RegisterScene("Busy", [&](Scene&) { SceneObject::Create("Worker").AddComponent<Runner>(); });
    SceneManager::RegisterScene("Quiet", [](Scene&) {});
    SceneManager::LoadScene("Busy");
    auto* r = SceneObject::Find("Worker")->GetComponent<Runner>();
    r->StartRoutine(r->Forever(&counter));
    SceneManager::LoadSceneAsync("Quiet");
    StepFrames(4);
    // One count from StartRoutine and at most one in the frame that swaps the scenes. After that r
    // dangles, so only the counter is read.
    EXPECT_LE(counter, 2);
}

TEST_F(SceneCoreTest, TemplatesAreBuiltOnceStayAsleepAndCloneAwake) {
    int builds = 0;
    Templates::Register("Widget", [&](SceneObject& root) {
        ++builds;
        root.AddComponent<Recorder>();
    });
    SceneObject* t = Templates::Find("Widget");
    ASSERT_NE(t, nullptr);
    // The second lookup returns the same object and does not run the builder again.
    EXPECT_EQ(Templates::Find("Widget"), t);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(calls.empty()) << "templates are never awoken";
    EXPECT_EQ(SceneObject::Find("Widget"), nullptr) << "templates are not part of any scene";
    SceneObject& copy = Instantiate(*t);
    // The clone wakes inside Instantiate, although the template it was copied from never did.
    EXPECT_EQ(calls, (std::vector<std::string>{"Widget(Clone).Awake", "Widget(Clone).OnEnable"}));
    EXPECT_TRUE(copy.ActiveInHierarchy());
}

// ---- events ------------------------------------------------------------------

struct Listener : Component {
    int got = 0;
    void Heard(int v) { got += v; }
    // Unsubscribes while the event is still calling its subscribers, the case in which a changing
    // list could skip a neighbour.
    void HeardAndLeft(int v) {
        got += v;
        if (source) source->Remove(this, &Listener::HeardAndLeft);
    }
    // Not owned. The event has to outlive the handler's use of it, and null leaves the listener
    // subscribed.
    Event<int>* source = nullptr;
};

TEST_F(SceneCoreTest, EventsAddRemoveByMemberAndSkipDestroyedSubscribers) {
    Event<int> evt;
    EXPECT_TRUE(evt.Empty());
    auto& a = SceneObject::Create("A").AddComponent<Listener>();
    auto& b = SceneObject::Create("B").AddComponent<Listener>();
    evt.Add(&a, &Listener::Heard);
    evt.Add(&b, &Listener::Heard);
    Events::Notify(evt, 2);
    EXPECT_EQ(a.got + b.got, 4);
    evt.Remove(&a, &Listener::Heard);
    Events::Notify(evt, 1);
    EXPECT_EQ(a.got, 2);
    EXPECT_EQ(b.got, 3);
    // A false first argument suppresses the call. The value 100 would make a wrong delivery
    // obvious in the sum.
    Events::Notify(false, evt, 100);
    EXPECT_EQ(b.got, 3);
    // The listener is still subscribed when it is freed, so the event itself has to notice that it
    // is gone.
    Object::DestroyImmediate(&b.sceneObject());
    Events::Notify(evt, 1);  // must not touch freed memory (sanitizer build checks it)
    SUCCEED();
}

TEST_F(SceneCoreTest, EventHandlerRemovingItselfStillLetsLaterOnesRun) {
    Event<int> evt;
    auto& a = SceneObject::Create("A").AddComponent<Listener>();
    auto& b = SceneObject::Create("B").AddComponent<Listener>();
    a.source = &evt;
    evt.Add(&a, &Listener::HeardAndLeft);
    // Added after a on purpose: a removes itself before b's turn, and b must still hear both
    // rounds while a hears one.
    evt.Add(&b, &Listener::Heard);
    Events::Notify(evt, 1);
    Events::Notify(evt, 1);
    EXPECT_EQ(a.got, 1);
    EXPECT_EQ(b.got, 2);
}

// ---- assets ------------------------------------------------------------------

struct Blob : Object {};

TEST_F(SceneCoreTest, UnusedAssetsAreReleasedOnlyWhenNoRefPointsAtThem) {
    Blob* kept = AssetRegistry::Create<Blob>();
    Blob* dropped = AssetRegistry::Create<Blob>();
    Ref<Blob> holder(kept);
    Ref<Blob> watcher;
    {
        Ref<Blob> temp(dropped);
        watcher = temp;
    }
    watcher.Reset();
    // Taking a new Ref from the raw pointer relies on the asset still existing. Losing the last
    // Ref does not free it; that waits for UnloadUnused, which returns the number released.
    Ref<Blob> observe(dropped);
    observe.Reset();
    EXPECT_EQ(AssetRegistry::UnloadUnused(), 1);
    EXPECT_TRUE(holder);
}

// ---- transforms --------------------------------------------------------------

TEST_F(SceneCoreTest, RectTransformLaysOutInsideItsParent) {
    SceneObject& root = SceneObject::CreateUI("Canvas");
    // The root is centred on the origin, so its edges lie at x = -400 and 400 and at y = -300 and
    // 300.
    root.rectTransform()->SetRootSize({800, 600});
    root.rectTransform()->StretchToParent();
    SceneObject& panel = SceneObject::CreateUI("Panel", &root);
    auto* rt = panel.rectTransform();
    rt->SetAnchors({0, 1}, {0, 1});  // top-left corner
    // With the pivot at the panel's own top-left corner, the anchored position places that corner
    // directly, 10 right of and 20 below the parent's corner.
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({200, 100});
    rt->SetAnchoredPosition({10, -20});
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    EXPECT_FLOAT_EQ(corners[1].x, -400 + 10);  // top-left
    EXPECT_FLOAT_EQ(corners[1].y, 300 - 20);
    // The far corner adds the size to the offset: 10 + 200 across and 20 + 100 down.
    EXPECT_FLOAT_EQ(corners[3].x, -400 + 210);  // bottom-right
    EXPECT_FLOAT_EQ(corners[3].y, 300 - 120);
    SceneObject& fill = SceneObject::CreateUI("Fill", &panel);
    fill.rectTransform()->StretchToParent();
    EXPECT_FLOAT_EQ(fill.rectTransform()->rect().width, 200);
}

TEST_F(SceneCoreTest, WorldPositionFollowsParents) {
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B", &a);
    a.transform().SetLocalPosition({1, 2, 3});
    a.transform().SetLocalScale({2, 2, 2});
    b.transform().SetLocalPosition({1, 0, 0});
    // The parent's scale applies to the child's offset before its position is added: 1 + 2 * 1 =
    // 3.
    EXPECT_FLOAT_EQ(b.transform().position().x, 3);
    // The second argument keeps the world position, so the local x must change from 1 to 3 once
    // the parent no longer contributes.
    b.SetParent(nullptr, true);
    EXPECT_FLOAT_EQ(b.transform().position().x, 3);
}

}  // namespace
