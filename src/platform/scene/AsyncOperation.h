#pragma once
#include <functional>
#include <vector>

namespace Platform {

// Work that completes on a later frame (scene loads, downloads, bundle loads).
// Routines co_await it; others poll IsDone or add a completion callback.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool IsDone() const { return done_; }
    float Progress() const { return done_ ? 1.0f : progress_; }
    void SetProgress(float p) { progress_ = p; }
    // Runs at once when already done.
    void OnCompleted(std::function<void()> callback) {
        if (done_) callback();
        else callbacks_.push_back(std::move(callback));
    }
    void Complete() {
        if (done_) return;
        done_ = true;
        auto callbacks = std::move(callbacks_);
        callbacks_.clear();
        for (auto& c : callbacks) c();
    }

private:
    bool done_ = false;
    float progress_ = 0;
    std::vector<std::function<void()>> callbacks_;
};

}  // namespace Platform
