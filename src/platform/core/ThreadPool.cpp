#include "platform/core/ThreadPool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace Platform {

namespace {

constexpr uint64_t MaxItems = 0xFFFF;
// How long a worker keeps looking for the next loop before it sleeps: long
// enough to span the gap between two draws of a frame, short enough that an
// idle program does not hold the cores.
constexpr auto SpinTime = std::chrono::microseconds(100);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

inline uint32_t Generation(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

}  // namespace

int ThreadPool::HardwareThreads() {
#if defined(__linux__)
    // The cores this process may run on (taskset, containers), not all of the machine's.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(int threads) {
    const int workers = std::max(0, threads - 1);
    workers_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    stop_.store(true);
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

bool ThreadPool::RunOne(uint64_t& state) {
    const uint32_t generation = Generation(state);
    uint64_t s = state_.load(std::memory_order_acquire);
    for (;;) {
        if (Generation(s) != generation) return false;
        const uint64_t next = (s >> 16) & MaxItems, count = s & MaxItems;
        if (next >= count) return false;
        // A successful claim proves the job of this generation still waits for
        // the item, so its object and call are the ones published with it.
        if (state_.compare_exchange_weak(s, s + (uint64_t{1} << 16), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            call_(object_, static_cast<int>(next) + base_);
            return true;
        }
    }
}

void ThreadPool::WorkerLoop() {
    uint32_t seen = 0;
    for (;;) {
        uint64_t s = state_.load(std::memory_order_acquire);
        if (Generation(s) == seen && !stop_.load(std::memory_order_relaxed)) {
            const auto until = std::chrono::steady_clock::now() + SpinTime;
            for (int k = 0;; ++k) {
                Pause();
                s = state_.load(std::memory_order_acquire);
                if (Generation(s) != seen || stop_.load(std::memory_order_relaxed)) break;
                if ((k & 63) == 63 && std::chrono::steady_clock::now() >= until) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    sleepers_.fetch_add(1);
                    wake_.wait(lock, [&] { return stop_.load() || Generation(state_.load()) != seen; });
                    sleepers_.fetch_sub(1);
                    s = state_.load(std::memory_order_acquire);
                    break;
                }
            }
        }
        if (stop_.load()) return;
        seen = Generation(s);
        while (RunOne(s)) {
            itemsOnWorkers_.fetch_add(1, std::memory_order_relaxed);
            done_.fetch_add(1, std::memory_order_release);
        }
    }
}

void ThreadPool::Run(int count, void* object, Call call, int wake) {
    if (count <= 0) return;
    if (workers_.empty() || count == 1 || busy_.exchange(true, std::memory_order_acquire)) {
        for (int i = 0; i < count; ++i) call(object, i);
        return;
    }
    for (int first = 0; first < count; first += static_cast<int>(MaxItems)) {
        const int n = std::min(count - first, static_cast<int>(MaxItems));
        object_ = object;
        call_ = call;
        base_ = first;
        done_.store(0, std::memory_order_relaxed);
        const uint64_t generation = Generation(state_.load(std::memory_order_relaxed)) + 1u;
        uint64_t s = (generation << 32) | static_cast<uint64_t>(n);
        state_.store(s);
        // Each woken worker costs the caller a system call and, when it finds
        // nothing left, spins on a core for nothing: wake only those asked for.
        if (const int sleeping = sleepers_.load(); sleeping > 0 && wake > 0) {
            const int n = std::min(wake, count - 1);
            { std::lock_guard<std::mutex> lock(mutex_); }
            if (n >= sleeping)
                wake_.notify_all();
            else
                for (int i = 0; i < n; ++i) wake_.notify_one();
        }
        int mine = 0;
        while (RunOne(s)) ++mine;
        // Items the workers claimed may still be running.
        for (int k = 0; done_.load(std::memory_order_acquire) < n - mine; ++k) {
            if (k < 4096)
                Pause();
            else
                std::this_thread::yield();
        }
    }
    busy_.store(false, std::memory_order_release);
}

}  // namespace Platform
