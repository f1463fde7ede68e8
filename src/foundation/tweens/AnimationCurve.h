#pragma once
#include <vector>

namespace Platform {

// One key of an AnimationCurve: a value at a time with the slopes on either side.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v, float in = 0, float out = 0)
        : time(t), value(v), inTangent(in), outTangent(out) {}
};

// A float-to-float curve through keys joined by cubic Hermite segments.
// Before the first key and after the last the end values hold; an infinite
// tangent makes a step.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) { Sort(); }
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys) {
        keys_ = std::move(keys);
        Sort();
    }
    int AddKey(Keyframe key);
    int length() const { return static_cast<int>(keys_.size()); }
    bool Empty() const { return keys_.empty(); }

private:
    void Sort();
    std::vector<Keyframe> keys_;
};

}  // namespace Platform
