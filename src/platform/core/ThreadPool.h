#pragma once
// A small pool of persistent worker threads for data-parallel loops: the
// rasteriser splits a draw into bands of rows and runs them here.
//
//   ThreadPool pool(8);                      // the caller plus 7 workers
//   pool.ParallelFor(bands, [&](int i) { ... band i ... });
//
// Items are claimed one by one by the workers and the calling thread, so a
// worker the system has not scheduled yet only means the others take more
// items; the call returns once every item has run. Workers spin briefly after
// an item, so the draws of one frame do not each pay for a wake-up, then sleep
// on a condition variable (an idle program costs nothing).
//
// One loop at a time: a call made while another runs (from another thread, or
// from inside an item) runs all its items on its own thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Platform {

class ThreadPool {
public:
    // `threads` counts the calling thread: 1 makes no workers.
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls body(i) for every i in [0, count) and returns when all are done.
    // The body must not throw and must be safe to run on several threads at once.
    // `wake` is how many sleeping workers to wake for it (at most count - 1
    // are useful); workers still awake from an earlier loop join in any case.
    template <class F>
    void ParallelFor(int count, F&& body, int wake = MaxWake) {
        using Body = std::remove_reference_t<F>;
        Run(
            count, const_cast<void*>(static_cast<const void*>(&body)),
            [](void* o, int i) { (*static_cast<Body*>(o))(i); }, wake);
    }
    static constexpr int MaxWake = 1 << 30;

    // Workers asleep now (they wake for a loop only when asked to).
    int Sleeping() const { return sleepers_.load(std::memory_order_relaxed); }

    // Items run by the workers (not the caller) since the pool started.
    uint64_t ItemsOnWorkers() const { return itemsOnWorkers_.load(std::memory_order_relaxed); }

    // Hardware threads of the machine (at least 1).
    static int HardwareThreads();

private:
    using Call = void (*)(void*, int);
    void Run(int count, void* object, Call call, int wake);
    void WorkerLoop();
    // Claims and runs items of the job with this generation; false when none is left.
    bool RunOne(uint64_t& state);

    std::vector<std::thread> workers_;
    // generation << 32 | next item << 16 | item count: one word, so claiming an
    // item also proves the job is still the one its fields describe.
    std::atomic<uint64_t> state_{0};
    void* object_ = nullptr;
    Call call_ = nullptr;
    int base_ = 0;  // index of the job's first item in the caller's loop
    std::atomic<int> done_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> sleepers_{0};
    std::atomic<uint64_t> itemsOnWorkers_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

}  // namespace Platform
