/*
 * Checks the base class of the tweens: easing, how the factor moves in each style, delay,
 * direction and what happens at the finish. A test usually sets up a disabled probe, calls a play
 * method, which already moves the factor by the current frame's time, and then steps frames of
 * 0.25 s and reads the factor. A run ends when the factor passes its end, not when it reaches it;
 * the tween then disables itself and runs its callbacks. During those callbacks the static current
 * points to the finishing tween, and this shared pointer also decides whether a tween finishing
 * inside them runs its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tweens/UITweener.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Mervanta::Utilities::Deprecated::Tweens;
using Method = UITweener::Method;
using Style = UITweener::Style;

namespace {

// A tween kind that only records what it is given.
class ProbeTween : public UITweener {
public:
    // -1 lies outside 0 to 1, so a probe that was never sampled can be told from one sampled at 0.
    float last = -1;
    bool lastFinished = false;
    int samples = 0;
    void SetStartToCurrentValue() override {}
    void SetEndToCurrentValue() override {}
    // The plain progress of the run. The value kept in last has also gone through the easing and
    // the curve, so the two agree only where those change nothing.
    float factor() const { return mFactor; }
    bool started() const { return mStarted; }

protected:
    void OnUpdate(float f, bool finished) override {
        last = f;
        lastFinished = finished;
        ++samples;
    }
};

// Receives the named finish message.
class FinishReceiver : public Platform::Component {
public:
    // callWhenFinished has to hold this same name for the message to arrive.
    FinishReceiver() { RegisterMessage("TweenDone", &FinishReceiver::TweenDone); }
    void TweenDone(UITweener* t) {
        ++calls;
        sender = t;
        // Recorded during the call, because current is null again once the finish is over.
        currentDuringCall = UITweener::current.Get();
    }
    int calls = 0;
    UITweener* sender = nullptr;
    UITweener* currentDuringCall = nullptr;
};

class UITweenerTest : public TestSupport::EngineTest {
protected:
    // 0.25 is exact in binary, so four steps add up to exactly 1. The tests that tell reaching the
    // end from passing it depend on this.
    static constexpr float Frame = 0.25f;
    // A disabled probe (tweens are configured in scenes, then played).
    ProbeTween& MakeTween(float duration = 1, Style style = Style::Once) {
        auto& o = Platform::SceneObject::Create("Tween");
        auto& t = o.AddComponent<ProbeTween>();
        t.duration = duration;
        t.style = style;
        // Disabled before the step below, so that this frame does not already start the run.
        t.SetEnabled(false);
        Step(Frame);  // the first frame, so that frames have a duration
        return t;
    }
};

// Ease is static and works on its arguments alone, so a plain TEST without the engine fixture is
// enough.
TEST(UITweenerEase, MatchesTheEasingRulesAtSamplePoints) {
    const float pi = 3.14159265f;
    // The steeper rows are powers: EaseIn gives v² (0.5 to 0.25), EaseOut gives 1 - (1 - v)² (0.25
    // to 1 - 0.5625), and EaseInOut does the same in each half (0.25 to 2 * 0.0625 = 0.125).
    // BounceOut mirrors BounceIn: at 0.8 it is 1 minus BounceIn at 0.2. In the later bounce pieces
    // the squared number is the distance from the centre of the piece, such as 0.545454 - 0.5 =
    // 0.045454.
    struct Case {
        Method method;
        bool steeper;
        float v;
        float expected;
    } cases[] = {
        {Method::Linear, false, 0.3f, 0.3f},
        {Method::EaseIn, false, 0.0f, 0.0f},
        {Method::EaseIn, false, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Method::EaseIn, false, 1.0f, 1.0f},
        {Method::EaseIn, true, 0.5f, 0.25f},
        {Method::EaseOut, false, 0.5f, std::sqrt(0.5f)},
        {Method::EaseOut, true, 0.5f, 0.75f},
        {Method::EaseOut, true, 0.25f, 1.0f - 0.5625f},
        {Method::EaseInOut, false, 0.25f, 0.25f - 1.0f / (2 * pi)},
        {Method::EaseInOut, false, 0.5f, 0.5f},
        {Method::EaseInOut, false, 0.75f, 0.75f + 1.0f / (2 * pi)},
        {Method::EaseInOut, true, 0.25f, 0.125f},
        {Method::EaseInOut, true, 0.5f, 0.5f},
        {Method::EaseInOut, true, 0.75f, 0.875f},
        // First bounce piece uses 7.5685, the others 7.5625.
        {Method::BounceIn, false, 0.2f, 7.5685f * 0.04f},
        {Method::BounceIn, false, 0.5f, 7.5625f * 0.045454f * 0.045454f + 0.75f},
        {Method::BounceIn, false, 0.8f, 7.5625f * 0.018181f * 0.018181f + 0.9375f},
        {Method::BounceIn, false, 0.95f, 7.5625f * 0.0045454f * 0.0045454f + 0.984375f},
        {Method::BounceOut, false, 0.8f, 1.0f - 7.5685f * 0.04f},
        {Method::BounceOut, false, 0.0f, 1.0f - (7.5625f * 0.0454546f * 0.0454546f + 0.984375f)},
        // Outside 0 … 1 the factor is clamped first.
        {Method::Linear, false, 1.5f, 1.0f},
        {Method::EaseOut, false, -0.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UITweener::Ease(c.method, c.steeper, c.v), c.expected, 2e-5f)
            << "method " << int(c.method) << " steeper " << c.steeper << " v " << c.v;
}

TEST_F(UITweenerTest, DefaultsAreThoseOfTheSceneValues) {
    auto& o = Platform::SceneObject::Create("T");
    auto& t = o.AddComponent<ProbeTween>();
    EXPECT_EQ(t.method, Method::Linear);
    EXPECT_EQ(t.style, Style::Once);
    // On by default, so slowing the game down does not slow a tween unless this is switched off.
    EXPECT_TRUE(t.ignoreTimeScale);
    EXPECT_EQ(t.delay, 0);
    EXPECT_EQ(t.duration, 1);
    EXPECT_FALSE(t.steeperCurves);
    // The default curve leaves the eased value as it is.
    for (float v : {0.0f, 0.1f, 0.37f, 0.5f, 0.81f, 1.0f}) EXPECT_NEAR(t.animationCurve.Evaluate(v), v, 1e-6f);
}

TEST_F(UITweenerTest, CurveIsAppliedAfterTheEasing) {
    auto& t = MakeTween();
    t.method = Method::EaseIn;
    t.steeperCurves = true;  // v²
    // A straight line of slope 2, so the curve doubles its input. The order matters: easing first
    // gives 0.5² = 0.25 and then 0.5, while the curve first would give 1, and 1 squared is still
    // 1.
    t.animationCurve = Platform::AnimationCurve{Platform::Keyframe(0, 0, 0, 2), Platform::Keyframe(1, 2, 2, 0)};
    t.Sample(0.5f, false);
    EXPECT_NEAR(t.last, 0.5f, 1e-5f);               // curve doubles 0.25
    t.animationCurve = Platform::AnimationCurve{};  // no curve: the eased value itself
    t.Sample(0.5f, false);
    EXPECT_NEAR(t.last, 0.25f, 1e-6f);
}

TEST_F(UITweenerTest, EachStyleStepsTheFactorAsItsRuleSays) {
    // The first factor is 0.25 because Play itself moves by one frame. Exactly 1.0 is still inside
    // the run, so each style reacts one frame later, at 1.25: Once clamps to 1 and ends, Loop
    // wraps to 0.25, and both PingPong styles turn back to 0.75. At -0.25 PingPong turns up again
    // to 0.25, while PingPongOnce clamps to 0 and ends.
    struct Case {
        Style style;
        std::vector<float> factors;  // after Play, then after each frame
        bool finishes;
    } cases[] = {
        {Style::Once, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}, true},
        {Style::Loop, {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f}, false},
        {Style::PingPong, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f}, false},
        {Style::PingPongOnce, {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        auto& t = MakeTween(1.0f, c.style);
        int finished = 0;
        // The callback refers to this row's counter, so it must not run once the row is over. The
        // finishing styles are done by then, and the other two do not finish.
        t.AddOnFinished([&] { ++finished; });
        t.Play();
        std::vector<float> seen = {t.factor()};
        for (size_t i = 1; i < c.factors.size(); ++i) {
            Step(Frame);
            seen.push_back(t.factor());
        }
        for (size_t i = 0; i < c.factors.size(); ++i) {
            EXPECT_NEAR(seen[i], c.factors[i], 1e-5f) << "style " << int(c.style) << " step " << i;
        }

        EXPECT_EQ(finished, c.finishes ? 1 : 0) << "style " << int(c.style);
        // Finishing switches the component off, while a style without an end has to stay enabled.
        EXPECT_EQ(t.Enabled(), !c.finishes) << "style " << int(c.style);
        if (c.finishes) {
            EXPECT_TRUE(t.lastFinished);
        }
    }
}

TEST_F(UITweenerTest, OnceEndsOnTheFrameThatPassesTheEnd) {
    auto& t = MakeTween(1.0f);
    int finished = 0;
    t.AddOnFinished([&] { ++finished; });
    t.Play();
    StepFrames(3, Frame);  // 0.25 + 3 x 0.25 = 1.0: not past the end yet
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(t.Enabled());
    // This frame would take the factor to 1.25. It is clamped to exactly 1 and sampled there
    // before the tween stops, so the target does not end short of its final value or beyond it.
    Step(Frame);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.factor(), 1.0f);
    EXPECT_EQ(t.last, 1.0f);
}

TEST_F(UITweenerTest, ReversedLoopWrapsInsteadOfStopping) {
    auto& t = MakeTween(1.0f, Style::Loop);
    t.PlayReverse();  // starts at 1, runs down
    EXPECT_NEAR(t.factor(), 0.75f, 1e-6f);
    // 0.5, 0.25, 0, and then -0.25, which wraps to 0.75.
    StepFrames(4, Frame);
    EXPECT_NEAR(t.factor(), 0.75f, 1e-5f);
    EXPECT_TRUE(t.Enabled());
}

TEST_F(UITweenerTest, ZeroDurationEndsAtOnceAtTheEndOfItsDirection) {
    for (bool forward : {true, false}) {
        auto& t = MakeTween(0.0f);
        int finished = 0;
        t.AddOnFinished([&] { ++finished; });
        // No frame is stepped after this: the run has to end inside Play. The counter is local to
        // the loop pass, which works because the callback is called before the pass ends.
        t.Play(forward);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(t.factor(), forward ? 1.0f : 0.0f);
        EXPECT_FALSE(t.Enabled());
    }
}

TEST_F(UITweenerTest, ZeroDurationEndsAtTheEndEvenInAFrameWithoutTime) {
    // Built by hand, because MakeTween would step a frame of 0.25 s. With no frame time, a step
    // computed from time alone would leave the factor at 0.
    auto& o = Platform::SceneObject::Create("T");
    auto& t = o.AddComponent<ProbeTween>();
    t.duration = 0;
    t.SetEnabled(false);
    Step(0.0f);
    t.Play(true);
    EXPECT_EQ(t.factor(), 1.0f);
    EXPECT_EQ(t.last, 1.0f);
}

TEST_F(UITweenerTest, PlayReverseDuringAForwardRunJumpsToTheEndAndRunsBack) {
    auto& t = MakeTween(1.0f);
    t.Play();
    Step(Frame);
    EXPECT_NEAR(t.factor(), 0.5f, 1e-6f);
    // The argument false asks for no reset, yet the run still starts from the far end: 1 - 0.25 =
    // 0.75, not 0.5 - 0.25 = 0.25.
    t.PlayReverse(false);
    EXPECT_NEAR(t.factor(), 0.75f, 1e-6f);  // from 1, one step back
    EXPECT_EQ(t.direction(), AnimationOrTween::Direction::Reverse);
    int finished = 0;
    t.AddOnFinished([&] { ++finished; });
    // 0.5, 0.25, 0, and the fourth frame passes the end. The callback was added in the middle of
    // the run and still counts.
    StepFrames(4, Frame);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(t.factor(), 0.0f);
}

TEST_F(UITweenerTest, ResetToBeginningSamplesTheStartOfTheDirection) {
    auto& t = MakeTween(1.0f);
    t.Play();
    Step(Frame);
    // Besides moving the factor this samples the tween, so the target jumps back at once, and it
    // clears the started flag, so a delay will count again.
    t.ResetToBeginning();
    EXPECT_EQ(t.factor(), 0.0f);
    EXPECT_EQ(t.last, 0.0f);
    EXPECT_FALSE(t.started());
    t.PlayReverse();
    // The run now goes backward, so its beginning is 1.
    t.ResetToBeginning();
    EXPECT_EQ(t.factor(), 1.0f);
    // Stop only disables the tween; the factor stays where it was.
    t.Stop();
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.factor(), 1.0f);
}

TEST_F(UITweenerTest, ToggleReversesARunThatHasMoved) {
    auto& t = MakeTween(1.0f);
    t.Toggle();  // at 0: forward
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(t.direction(), AnimationOrTween::Direction::Forward);
    Step(Frame);
    Step(Frame);
    t.Toggle();  // moved: backward
    EXPECT_EQ(t.direction(), AnimationOrTween::Direction::Reverse);
    // Read after the toggle, so any movement made by Toggle itself is already included and the
    // next frame can be checked on its own.
    const float at = t.factor();
    Step(Frame);
    EXPECT_NEAR(t.factor(), at - 0.25f, 1e-6f);
}

TEST_F(UITweenerTest, DelayWaitsOnlyOnceUntilReset) {
    auto& t = MakeTween(1.0f);
    t.delay = 0.5f;
    t.Play();
    EXPECT_EQ(t.factor(), 0.0f);
    Step(Frame);
    EXPECT_EQ(t.factor(), 0.0f);  // 0.25 s of 0.5
    Step(Frame);
    EXPECT_NEAR(t.factor(), 0.25f, 1e-6f);  // start reached: moves by this frame
    // 0.5, 0.75, 1.0, and the fourth frame passes the end.
    StepFrames(4, Frame);
    EXPECT_FALSE(t.Enabled());
    // Played again without reset: no new delay.
    t.PlayReverse();
    // The first run has already used up the delay, so this one moves at once: 1 - 0.25.
    EXPECT_NEAR(t.factor(), 0.75f, 1e-6f);
    // After a reset the delay counts again.
    t.PlayForward(true);
    // The argument true resets the tween first, so the factor stays at 0 until 0.5 s have gone by
    // again.
    EXPECT_EQ(t.factor(), 0.0f);
    Step(Frame);
    EXPECT_EQ(t.factor(), 0.0f);
    Step(Frame);
    EXPECT_NEAR(t.factor(), 0.25f, 1e-6f);
}

TEST_F(UITweenerTest, TimeScaleCountsOnlyWithoutIgnoreTimeScale) {
    auto& unscaled = MakeTween(1.0f);
    auto& scaled = MakeTween(1.0f);
    scaled.ignoreTimeScale = false;
    Platform::Time::SetTimeScale(0.5f);
    // A frame at the new scale has to pass first, because Play moves by the time of the current
    // frame. After it, the unscaled tween makes two steps of 0.25 and the scaled one two of 0.125.
    Step(Frame);
    unscaled.Play();
    scaled.Play();
    Step(Frame);
    EXPECT_NEAR(unscaled.factor(), 0.5f, 1e-6f);
    EXPECT_NEAR(scaled.factor(), 0.25f, 1e-6f);
    // The scale is static and not part of this test's objects, so it is put back for whatever runs
    // next.
    Platform::Time::SetTimeScale(1.0f);
}

TEST_F(UITweenerTest, DurationChangeTakesEffectWithItsDirection) {
    auto& t = MakeTween(1.0f);
    t.PlayReverse();
    t.duration = 0.5f;
    // 1 / 0.5 = 2 per second, negative because the tween runs in reverse.
    EXPECT_FLOAT_EQ(t.amountPerDelta(), -2.0f);
    t.duration = 0;
    // A duration of zero gives a large fixed rate instead of a division by zero, and the sign
    // still follows the direction.
    EXPECT_FLOAT_EQ(t.amountPerDelta(), -1000.0f);
    // Factors set from outside are clamped to 0 to 1, so 3 becomes 1.
    t.SetTweenFactor(3.0f);
    EXPECT_EQ(t.tweenFactor(), 1.0f);
}

TEST_F(UITweenerTest, OneShotCallbacksRunOnceNormalOnesEveryTime) {
    auto& t = MakeTween(0.5f);
    int normal = 0, once = 0;
    t.AddOnFinished([&] { ++normal; });
    t.AddOnFinished(TweenCallback([&] { ++once; }, true));
    for (int run = 0; run < 3; ++run) {
        // The second argument resets the tween. Without it, the second and third runs would begin
        // where the one before them ended.
        t.Play(true, true);
        // At 0.5 s each frame moves by 0.5: Play gives 0.5, the first frame 1.0, and the second
        // passes the end. The third is spare.
        StepFrames(3, Frame);
    }
    EXPECT_EQ(normal, 3);
    EXPECT_EQ(once, 1);
    // The one-shot callback has been taken off the list and the normal one is still there.
    EXPECT_EQ(t.onFinished.size(), 1u);
}

TEST_F(UITweenerTest, CallbacksSeeTheFinishingTweenAsCurrent) {
    auto& t = MakeTween(0.5f);
    UITweener* seen = nullptr;
    t.AddOnFinished([&] { seen = UITweener::current.Get(); });
    t.Play();
    StepFrames(3, Frame);
    EXPECT_EQ(seen, &t);
    EXPECT_EQ(UITweener::current.Get(), nullptr);
}

TEST_F(UITweenerTest, ATweenFinishingInsideAnotherOnesCallbackSkipsItsCallbacks) {
    auto& outer = MakeTween(0.5f);
    auto& inner = MakeTween(0.0f);
    int innerCalls = 0;
    inner.AddOnFinished([&] { ++innerCalls; });
    // The inner tween has no duration, so it finishes within this call, while current still points
    // to the outer tween.
    outer.AddOnFinished([&] { inner.Play(); });
    outer.Play();
    StepFrames(3, Frame);
    EXPECT_FALSE(inner.Enabled());
    EXPECT_EQ(inner.factor(), 1.0f);  // it did finish
    EXPECT_EQ(innerCalls, 0);
    // No other tween is finishing now, so the callbacks run. This also shows that the skipped
    // finish did not drop them from the list.
    inner.Play(true, true);  // on its own it runs them
    EXPECT_EQ(innerCalls, 1);
}

TEST_F(UITweenerTest, ACallbackAddedDuringTheCallbacksIsKeptForTheNextFinish) {
    auto& t = MakeTween(0.0f);
    int added = 0;
    bool once = false;
    t.AddOnFinished([&] {
        // This changes the list while its callbacks are being run. The flag limits it to one
        // addition, so the count after the second finish is exactly 1.
        if (!once) t.AddOnFinished([&] { ++added; });
        once = true;
    });
    t.Play();
    EXPECT_EQ(added, 0);
    t.Play();
    EXPECT_EQ(added, 1);
}

TEST_F(UITweenerTest, SetAndRemoveOnFinished) {
    auto& t = MakeTween(0.0f);
    int a = 0, b = 0;
    // The returned callback is the handle that identifies this entry: adding it again is
    // recognised as a duplicate, and removal finds it by the same handle.
    TweenCallback ca = t.AddOnFinished([&] { ++a; });
    t.AddOnFinished(ca);  // already present: not twice
    t.Play();
    EXPECT_EQ(a, 1);
    EXPECT_TRUE(t.RemoveOnFinished(ca));
    // The result tells whether something was removed, so a second removal gives false and does no
    // harm.
    EXPECT_FALSE(t.RemoveOnFinished(ca));
    t.SetOnFinished([&] { ++b; });
    t.Play();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(UITweenerTest, NamedMessageGoesToTheReceiverWithTheTween) {
    auto& t = MakeTween(0.0f);
    auto& receiverObject = Platform::SceneObject::Create("Receiver");
    auto& receiver = receiverObject.AddComponent<FinishReceiver>();
    t.eventReceiver = &receiverObject;
    t.callWhenFinished = "TweenDone";
    t.Play();
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.sender, &t);
    EXPECT_EQ(receiver.currentDuringCall, &t);
    // A receiver without that handler is fine.
    t.callWhenFinished = "NoSuchHandler";
    // Cleared so that a line found below can only come from the message that nobody handles.
    log_.Clear();
    t.Play();
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(UITweenerTest, StaticHelpersOverLists) {
    auto& a = MakeTween(0.3f);
    auto& b = MakeTween(0.5f);
    // The delay keeps both tweens waiting when they are played below, so they are still enabled
    // when checked. It also shows that the longest duration leaves delays out: 0.5, not 1.5.
    a.delay = 1;
    b.delay = 1;
    // The null entry in the middle must be skipped without ending the walk, so the tween after it
    // is checked too.
    std::vector<Platform::Ref<UITweener>> list = {&a, nullptr, &b};
    EXPECT_FLOAT_EQ(UITweener::GetLongestDuration(list), 0.5f);
    EXPECT_EQ(UITweener::GetLongestDuration(std::vector<Platform::Ref<UITweener>>{}), 0.0f);
    EXPECT_EQ(UITweener::GetLongestDuration(nullptr), 0.0f);
    UITweener::Play(list, false, false);
    EXPECT_TRUE(a.Enabled());
    EXPECT_TRUE(b.Enabled());
    EXPECT_EQ(a.direction(), AnimationOrTween::Direction::Reverse);
    // Each tween goes to the start of its own direction, which is 1 for these reversed ones.
    UITweener::ResetToBeginning(list);
    EXPECT_EQ(a.factor(), 1.0f);
    // The casts choose the overload, since a bare nullptr would fit both the list pointer and the
    // tween pointer. Both calls have to return without doing anything.
    UITweener::Play(static_cast<const std::vector<Platform::Ref<UITweener>>*>(nullptr), true, false);
    UITweener::Play(static_cast<UITweener*>(nullptr), true, false);
}

TEST_F(UITweenerTest, DisablingKeepsTheFactor) {
    auto& t = MakeTween(1.0f);
    t.Play();
    Step(Frame);
    t.SetEnabled(false);
    // Play and one frame have brought the factor to 0.5. Frames that pass while the tween is
    // disabled must neither move it nor reset it.
    StepFrames(3, Frame);
    EXPECT_NEAR(t.factor(), 0.5f, 1e-6f);
}

}  // namespace
