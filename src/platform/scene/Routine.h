#pragma once
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "platform/scene/AsyncOperation.h"

namespace Platform {

class Component;

namespace Detail {
// What a running routine waits for. One per started routine, shared by the
// routines it awaits, so the scheduler only looks at the innermost one.
struct RoutineState {
    enum class Wait { None, NextFrame, EndOfFrame, Seconds, RealSeconds, Until, Operation };
    Wait wait = Wait::None;
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<AsyncOperation> operation;
    std::coroutine_handle<> leaf;
    bool finished = false;
};
}  // namespace Detail

// A time-sliced routine: a coroutine that suspends on the awaitables below and
// is resumed by the frame loop. Started with Component::StartRoutine (runs at
// once up to its first wait), owned by that component and ended with it.
// Awaiting another Routine runs it to completion as a child.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        Detail::RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.continuation) return p.continuation;
                if (p.state) p.state->finished = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle GetHandle() const { return handle_; }

    // co_await child: runs the child now, resumes the parent when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
        handle_.promise().state = parent.promise().state;
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started routine so that it can be stopped.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace Detail {
inline RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) { return *h.promise().state; }
template <RoutineState::Wait W>
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept {
        auto& s = StateOf(h);
        s.wait = W;
        s.leaf = h;
    }
    void await_resume() const noexcept {}
};
}  // namespace Detail

// Resume in the next frame's routine phase.
struct NextFrame : Detail::SimpleWait<Detail::RoutineState::Wait::NextFrame> {};
// Resume after this frame has been rendered.
struct EndOfFrame : Detail::SimpleWait<Detail::RoutineState::Wait::EndOfFrame> {};

// Resume once this much game time (scaled) has passed.
struct Seconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume once this much unscaled time has passed.
struct RealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

// Resume in the first routine phase in which the predicate holds
// (checked once per frame; true at once means no wait).
struct Until {
    std::function<bool()> predicate;
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        auto& s = Detail::StateOf(h);
        s.wait = Detail::RoutineState::Wait::Until;
        s.predicate = predicate;
        s.leaf = h;
    }
    void await_resume() const noexcept {}
};

// co_await an asynchronous operation (scene load, download): resumes in the
// first routine phase after it is done.
template <class T>
    requires std::derived_from<T, AsyncOperation>
struct OperationWait {
    std::shared_ptr<T> operation;
    bool await_ready() const { return !operation || operation->IsDone(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        auto& s = Detail::StateOf(h);
        s.wait = Detail::RoutineState::Wait::Operation;
        s.operation = operation;
        s.leaf = h;
    }
    std::shared_ptr<T> await_resume() const { return operation; }
};
template <class T>
    requires std::derived_from<T, AsyncOperation>
OperationWait<T> operator co_await(std::shared_ptr<T> operation) {
    return OperationWait<T>{std::move(operation)};
}

}  // namespace Platform
