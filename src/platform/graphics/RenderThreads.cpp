#include "platform/graphics/RenderThreads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/ThreadPool.h"

namespace Platform::RenderThreads {

namespace {

// Each band at least this big, so that the hand-over stays small beside the work.
constexpr int64_t PixelsPerBand = 16 * 1024;
// Bands per thread: more than one, so a thread that started late or drew
// cheaper rows takes fewer bands and no one waits long for the last.
constexpr int BandsPerThread = 4;

std::atomic<int> requested{0};
std::mutex poolMutex;  // draws from a second thread may ask for the pool too
std::unique_ptr<ThreadPool> pool;
std::atomic<uint64_t> parallelDraws{0};

int Resolve(int threads) {
    static const int hardware = ThreadPool::HardwareThreads();
    if (threads <= 0) threads = std::min(hardware, DefaultThreads);
    return std::clamp(threads, 1, MaxThreads);
}

ThreadPool* Pool() {
    std::lock_guard<std::mutex> lock(poolMutex);
    const int n = Resolve(requested);
    if (n <= 1) return nullptr;
    if (!pool || pool->Threads() != n) {
        pool.reset();
        pool = std::make_unique<ThreadPool>(n);
    }
    return pool.get();
}

}  // namespace

void SetCount(int threads) {
    std::lock_guard<std::mutex> lock(poolMutex);
    requested = threads <= 0 ? 0 : std::clamp(threads, 1, MaxThreads);
    if (pool && pool->Threads() != Resolve(requested)) pool.reset();
}

int Count() { return Resolve(requested); }

uint64_t ParallelDraws() { return parallelDraws.load(std::memory_order_relaxed); }

int SleepingWorkers() {
    std::lock_guard<std::mutex> lock(poolMutex);
    return pool ? pool->Sleeping() : 0;
}

void Detail::ForRows(int yBegin, int yEnd, int64_t pixels, void* object, BandCall call) {
    ThreadPool* p = Pool();
    const int rows = yEnd - yBegin;
    const int64_t wanted = std::min<int64_t>(pixels / PixelsPerBand, int64_t{Count()} * BandsPerThread);
    const int bands = static_cast<int>(std::clamp<int64_t>(wanted, 1, rows));
    if (!p || bands < 2) {
        call(object, yBegin, yEnd);
        return;
    }
    // Only draws of MinParallelPixels or more get here (see the header for
    // why medium ones do not): each wakes as many sleeping workers as it has
    // bands for, not all of them.
    const int wake = bands - 1;
    parallelDraws.fetch_add(1, std::memory_order_relaxed);
    p->ParallelFor(
        bands,
        [&](int i) {
            const int y0 = yBegin + static_cast<int>(int64_t{rows} * i / bands);
            const int y1 = yBegin + static_cast<int>(int64_t{rows} * (i + 1) / bands);
            call(object, y0, y1);
        },
        wake);
}

}  // namespace Platform::RenderThreads
