#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// The frame loop. One frame, in this order (never changes; code relies on it):
//   1. Input      input hooks (backends poll events and update Input)
//   2. Load       pending scene loads and unloads are performed
//   3. Timers     due delayed calls (Invoke) run
//   4. Start      Start of every component that has not started yet
//   5. Update     Update of every active and enabled component
//   6. Routines   routines waiting for the next frame, seconds, a predicate or an operation resume
//   7. LateUpdate
//   8. Render     render hooks (cameras draw, the window presents)
//   9. EndOfFrame routines waiting for the end of the frame resume
//  10. Destroy    deferred destruction is carried out
// Time advances before step 1.
class Engine {
public:
    enum class Phase { Input, Render, EndOfFrame };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Runs one frame that took unscaledSeconds.
    void Step(float unscaledSeconds);
    void RunFrames(int count, float unscaledSeconds);
    // Steps until the predicate holds or maxFrames ran; returns whether it held.
    bool RunUntil(const std::function<bool()>& predicate, int maxFrames, float unscaledSeconds);

    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Services hook into the loop here; returns an id for RemoveHook.
    uint64_t AddHook(Phase phase, std::function<void()> hook);
    void RemoveHook(uint64_t id);

private:
    struct Hook {
        uint64_t id;
        Phase phase;
        std::function<void()> fn;
    };
    void RunHooks(Phase phase);
    std::vector<Hook> hooks_;
    uint64_t nextHookId_ = 1;
    bool quitRequested_ = false;
};

}  // namespace Platform
