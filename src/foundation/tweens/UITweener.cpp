/*
 * Runs a tween's clock and its finish callbacks. Each FrameStep advances the shared factor by a
 * signed speed, applies the play style, and passes the result through Sample, which eases it and
 * calls the kind's OnUpdate. When a run ends, the tween disables itself and Finish calls the
 * registered callbacks. The sign of the speed is the direction, so Play, Toggle and the ping-pong
 * styles turn the tween by changing only that sign.
 */
#include "foundation/tweens/UITweener.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

using Platform::Mathf::Clamp01;
using Platform::Mathf::PI;

// Recomputes the speed only when `duration` differs from the cached one, and keeps the sign so
// that a new duration does not turn a reversed tween round. A duration of 4 gives 0.25 per second;
// zero or less gives 1000.
float UITweener::amountPerDelta() {
    if (duration != mDuration) {
        mDuration = duration;
        const float magnitude = duration > 0 ? 1.0f / duration : 1000.0f;
        mAmountPerDelta = std::fabs(magnitude) * (mAmountPerDelta < 0 ? -1.0f : 1.0f);
    }
    return mAmountPerDelta;
}

void UITweener::SetTweenFactor(float factor) { mFactor = Clamp01(factor); }

AnimationOrTween::Direction UITweener::direction() {
    return amountPerDelta() < 0 ? AnimationOrTween::Direction::Reverse : AnimationOrTween::Direction::Forward;
}

// Forward play continues from the present factor, while reverse play starts at 1. After a finished
// forward run the factor is still 1, so a replay needs `resetBeforePlaying`. The first step is
// taken at once instead of waiting for the next Update.
void UITweener::Play(bool forward, bool resetBeforePlaying) {
    mAmountPerDelta = std::fabs(amountPerDelta());
    if (!forward) {
        mAmountPerDelta = -mAmountPerDelta;
        mFactor = 1;
    }
    if (resetBeforePlaying) ResetToBeginning();
    SetEnabled(true);
    FrameStep();
}

void UITweener::ResetToBeginning() {
    // Clearing this makes the next step count `delay` again; Play alone does not restart the
    // delay.
    mStarted = false;
    // The beginning depends on the direction: a reversed tween begins at 1. The property is
    // written at once.
    mFactor = amountPerDelta() < 0 ? 1.0f : 0.0f;
    Sample(mFactor, false);
}

// Puts the property back to its beginning rather than freezing it, and runs no finish callbacks.
void UITweener::Stop() {
    ResetToBeginning();
    SetEnabled(false);
}

void UITweener::Toggle() {
    // Above 0 the present direction is flipped, even in mid-run; at 0 there is only forward to go.
    if (mFactor > 0)
        mAmountPerDelta = -amountPerDelta();
    else
        mAmountPerDelta = std::fabs(amountPerDelta());
    SetEnabled(true);
}

float UITweener::Bounce(float x) {
    if (x < 0.363636f) return 7.5685f * x * x;
    // The later pieces are parabolas with their low points at 0.75, 0.9375 and 0.984375. For x =
    // 0.5 the shift gives -0.0455, and the result is about 0.766.
    if (x < 0.727272f) {
        x -= 0.545454f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909f) {
        x -= 0.818181f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.9545454f;
    return 7.5625f * x * x + 0.984375f;
}

float UITweener::Ease(Method method, bool steeper, float v) {
    v = Clamp01(v);
    switch (method) {
        case Method::Linear:
            return v;
        case Method::EaseIn:
            // At v = 0.5 the steeper form gives 0.25 and the sine form about 0.293.
            if (steeper) return v * v;
            return 1.0f - std::sin(0.5f * PI * (1.0f - v));
        case Method::EaseOut:
            if (steeper) {
                const float w = 1.0f - v;
                return 1.0f - w * w;
            }
            return std::sin(0.5f * PI * v);
        case Method::EaseInOut: {
            if (!steeper) {
                const float pi2 = PI * 2.0f;
                return v - std::sin(v * pi2) / pi2;
            }
            // Maps v to -1 … 1, eases the distance from the middle and restores the sign. For v =
            // 0.25, w goes from -0.5 to 0.5 to 0.75, and the result is 0.125.
            float w = v * 2.0f - 1.0f;
            const float sign = w < 0 ? -1.0f : 1.0f;
            w = 1.0f - std::fabs(w);
            w = 1.0f - w * w;
            return sign * w * 0.5f + 0.5f;
        }
        case Method::BounceIn:
            return Bounce(v);
        case Method::BounceOut:
            return 1.0f - Bounce(1.0f - v);
    }
    // Reached for a number outside the enumerators, which then acts as linear.
    return v;
}

void UITweener::Sample(float factor, bool isFinished) {
    float v = Ease(method, steeperCurves, factor);
    // The curve is applied on top of the easing, and its result is not clamped before the kind
    // receives it.
    if (!animationCurve.Empty()) v = animationCurve.Evaluate(v);
    OnUpdate(v, isFinished);
}

void UITweener::FrameStep() {
    // The step and the start time must come from the same clock, or the delay would be measured
    // against the wrong one.
    const float delta = ignoreTimeScale ? Platform::Time::unscaledDeltaTime() : Platform::Time::deltaTime();
    const float now = static_cast<float>(ignoreTimeScale ? Platform::Time::unscaledTime() : Platform::Time::time());

    // The delay runs from the first step. Until it has passed, neither the factor nor the property
    // changes.
    if (!mStarted) {
        mStarted = true;
        mStartTime = now + delay;
    }
    if (now < mStartTime) return;

    mFactor += amountPerDelta() * delta;

    bool ends = false;
    switch (style) {
        case Style::Loop:
            if (mFactor > 1) mFactor -= std::floor(mFactor);
            // A reversed loop wraps the other way instead of sticking at the start.
            else if (mFactor < 0)
                mFactor -= std::floor(mFactor);
            break;
        case Style::PingPong:
        case Style::PingPongOnce:
            // The overshoot is reflected: 1.25 becomes 0.75 and the speed changes sign.
            if (mFactor > 1) {
                mFactor = 1.0f - (mFactor - std::floor(mFactor));
                mAmountPerDelta = -mAmountPerDelta;
            } else if (style == Style::PingPong && mFactor < 0) {
                mFactor = -mFactor;
                mFactor -= std::floor(mFactor);
                mAmountPerDelta = -mAmountPerDelta;
            }
            // The turn at 1 does not end this style; coming back below 0 does.
            if (style == Style::PingPongOnce && mFactor < 0) ends = true;
            break;
        case Style::Once:
            if (duration == 0) {
                // No time to run: land on the end of the pass, even in a frame without time.
                mFactor = mAmountPerDelta < 0 ? 0.0f : 1.0f;
                ends = true;
            } else if (mFactor > 1 || mFactor < 0) {
                // The comparisons are strict, so a factor of exactly 1 is sampled as an ordinary
                // step and the run ends on a later one.
                ends = true;
            }
            break;
    }

    if (!ends) {
        Sample(mFactor, false);
        return;
    }
    // Removes the overshoot, so the last write uses exactly 0 or 1 before easing.
    mFactor = Clamp01(mFactor);
    Sample(mFactor, true);
    // Disabled before the callbacks, because one of them may call Play and enable the tween again.
    SetEnabled(false);
    Finish();
}

void UITweener::Finish() {
    // A tween that ends while another's callbacks are running does not run its own.
    if (current) return;
    Platform::Ref<UITweener> self(this);
    Platform::Ref<UITweener> previous = current;
    current = self;

    // The list is moved aside so that callbacks can add to `onFinished` without disturbing the
    // loop.
    mTemp = std::move(onFinished);
    onFinished.clear();
    for (size_t i = 0; i < mTemp.size(); ++i) {
        // The call goes through a copy, which outlives the list entry if the callback destroys the
        // tween.
        TweenCallback callback = mTemp[i];
        callback();
        if (!self) break;  // a callback destroyed this tween
    }
    if (self) {
        // Lasting callbacks go back behind those added meanwhile, and equal ones are not doubled.
        // One-shot callbacks are dropped.
        for (auto& callback : mTemp) {
            if (callback.oneShot) continue;
            if (std::find(onFinished.begin(), onFinished.end(), callback) == onFinished.end())
                onFinished.push_back(callback);
        }
        mTemp.clear();
        if (eventReceiver && !callWhenFinished.empty())
            eventReceiver->SendMessage(callWhenFinished, Platform::MessageArg(this));
    }
    // Uses only static and local state, since the receiver may have destroyed this tween.
    current = previous;
}

void UITweener::SetOnFinished(TweenCallback callback) {
    onFinished.clear();
    if (callback.IsValid()) onFinished.push_back(std::move(callback));
}

void UITweener::AddOnFinished(TweenCallback callback) {
    if (!callback.IsValid()) return;
    // Keeps each callback in the list at most once.
    if (std::find(onFinished.begin(), onFinished.end(), callback) != onFinished.end()) return;
    onFinished.push_back(std::move(callback));
}

TweenCallback UITweener::AddOnFinished(std::function<void()> handler) {
    TweenCallback callback(std::move(handler));
    AddOnFinished(callback);
    return callback;
}

bool UITweener::RemoveOnFinished(const TweenCallback& callback) {
    auto it = std::find(onFinished.begin(), onFinished.end(), callback);
    if (it != onFinished.end()) {
        onFinished.erase(it);
        return true;
    }
    // Removing from inside a finish callback: drop it from the list being run, too.
    auto jt = std::find(mTemp.begin(), mTemp.end(), callback);
    if (jt != mTemp.end()) {
        // Marked instead of erased, because Finish may be walking this vector by index; a one-shot
        // entry is not put back.
        jt->oneShot = true;
        return true;
    }
    return false;
}

void UITweener::Play(UITweener* tweener, bool forward, bool resetBeforePlaying) {
    if (tweener) tweener->Play(forward, resetBeforePlaying);
}

void UITweener::Play(const std::vector<Platform::Ref<UITweener>>* list, bool forward, bool resetBeforePlaying) {
    if (!list) return;
    for (auto& t : *list) Play(t.Get(), forward, resetBeforePlaying);
}

void UITweener::ResetToBeginning(const std::vector<Platform::Ref<UITweener>>* list) {
    if (!list) return;
    for (auto& t : *list)
        if (auto* tw = t.Get()) tw->ResetToBeginning();
}

// Delays are not counted, and an absent or empty list gives 0.
float UITweener::GetLongestDuration(const std::vector<Platform::Ref<UITweener>>* list) {
    float longest = 0;
    if (!list) return longest;
    for (auto& t : *list)
        if (auto* tw = t.Get()) longest = std::max(longest, tw->duration);
    return longest;
}

}  // namespace Mervanta::Utilities::Deprecated::Tweens
