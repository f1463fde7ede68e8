#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tweens/AnimationCurve.h"
#include "foundation/tweens/AnimationOrTween.h"
#include "foundation/tweens/TweenCallback.h"
#include "platform/scene/Component.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

// Base of every tween: moves a factor from 0 to 1 (or back) over `duration`,
// eases it and hands it to the kind, which writes one property of its object.
// Configured in scenes; screens drive it with Play, PlayForward, PlayReverse
// and ResetToBeginning.
class UITweener : public Platform::Component {
public:
    enum class Method { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
    enum class Style { Once = 0, Loop = 1, PingPong = 2, PingPongOnce = 3 };

    // The tween whose finish callbacks are running; empty otherwise.
    static inline Platform::Ref<UITweener> current;

    // Scene values.
    Method method = Method::Linear;
    Style style = Style::Once;
    Platform::AnimationCurve animationCurve{Platform::Keyframe(0, 0, 0, 1), Platform::Keyframe(1, 1, 1, 0)};
    bool ignoreTimeScale = true;
    float delay = 0;
    float duration = 1;
    bool steeperCurves = false;
    int32_t tweenGroup = 0;
    std::vector<TweenCallback> onFinished;
    Platform::Ref<Platform::SceneObject> eventReceiver;
    std::string callWhenFinished;

    // Signed factor change per second; refreshed from `duration` when it changed.
    float amountPerDelta();
    float tweenFactor() const { return mFactor; }
    void SetTweenFactor(float factor);
    AnimationOrTween::Direction direction();

    void Play(bool forward, bool resetBeforePlaying = false);
    void Play() { Play(true, false); }
    void PlayForward(bool resetBeforePlaying = false) { Play(true, resetBeforePlaying); }
    void PlayReverse(bool resetBeforePlaying = false) { Play(false, resetBeforePlaying); }
    void ResetToBeginning();
    void Stop();
    void Toggle();

    // Applies the eased value of `factor` to the property.
    void Sample(float factor, bool isFinished);

    void SetOnFinished(TweenCallback callback);
    void SetOnFinished(std::function<void()> handler) { SetOnFinished(TweenCallback(std::move(handler))); }
    void AddOnFinished(TweenCallback callback);
    // A plain handler gets a new identity; keep the result to remove it later.
    TweenCallback AddOnFinished(std::function<void()> handler);
    bool RemoveOnFinished(const TweenCallback& callback);

    // Copies the property's present value into `from` / `to`.
    virtual void SetStartToCurrentValue() = 0;
    virtual void SetEndToCurrentValue() = 0;

    static void Play(UITweener* tweener, bool forward, bool resetBeforePlaying);
    static void Play(const std::vector<Platform::Ref<UITweener>>* list, bool forward, bool resetBeforePlaying);
    static void Play(const std::vector<Platform::Ref<UITweener>>& list, bool forward, bool resetBeforePlaying) {
        Play(&list, forward, resetBeforePlaying);
    }
    static void ResetToBeginning(const std::vector<Platform::Ref<UITweener>>* list);
    static void ResetToBeginning(const std::vector<Platform::Ref<UITweener>>& list) { ResetToBeginning(&list); }
    static float GetLongestDuration(const std::vector<Platform::Ref<UITweener>>* list);
    static float GetLongestDuration(const std::vector<Platform::Ref<UITweener>>& list) {
        return GetLongestDuration(&list);
    }

    // Easing of a factor in 0 … 1, without the curve.
    static float Ease(Method method, bool steeper, float v);
    static float Bounce(float x);

protected:
    // The kind writes its property; `factor` is the eased value.
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    void Update() override { FrameStep(); }

    bool mStarted = false;
    float mStartTime = 0;
    float mDuration = 0;
    float mAmountPerDelta = 1000;
    float mFactor = 0;
    std::vector<TweenCallback> mTemp;

private:
    void FrameStep();
    void Finish();
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
