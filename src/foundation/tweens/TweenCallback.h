#pragma once
#include <cstdint>
#include <functional>

namespace Mervanta::Utilities::Deprecated::Tweens {

// A finish callback of a tween: a scene-configured function with an identity
// (so that it can be removed again and is not added twice) and a one-shot mark.
class TweenCallback {
public:
    TweenCallback() = default;
    TweenCallback(std::function<void()> fn, bool oneShot = false)
        : oneShot(oneShot), fn_(std::move(fn)), id_(NextId()) {}

    void operator()() const {
        if (fn_) fn_();
    }
    bool IsValid() const { return static_cast<bool>(fn_); }
    uint64_t Id() const { return id_; }
    friend bool operator==(const TweenCallback& a, const TweenCallback& b) { return a.id_ == b.id_; }

    // Removed from the tween's list after it has run once.
    bool oneShot = false;

private:
    static uint64_t NextId() {
        static uint64_t next = 0;
        return ++next;
    }
    std::function<void()> fn_;
    uint64_t id_ = 0;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
