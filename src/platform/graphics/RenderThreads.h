#pragma once
// The threads the rasteriser spreads large draws over: a draw's target rows
// are cut into bands, run by a persistent ThreadPool and the calling thread.
// Every row is computed the same way whatever band it falls in, so the
// pixels do not depend on the number of threads.
//
// Small and medium draws (widgets, glyphs, particles, the pieces of an
// incremental frame) stay on the calling thread: for them the hand-over
// would cost more than it saves.
#include <cstdint>
#include <type_traits>

namespace Platform::RenderThreads {

inline constexpr int MaxThreads = 64;
// The default: one per hardware thread, but no more than this. The draws
// of a frame are memory-bound blends that gain little past a few threads,
// while every extra thread is one more that the system can preempt in the
// middle of a band, holding up the frame, on a machine busy with other work.
inline constexpr int DefaultThreads = 4;

// Threads to use, the calling thread included; 0 means the default (one per
// hardware thread up to DefaultThreads, so one on a single-core machine).
// Values are clamped to 1..MaxThreads. Call between frames, from the thread
// that draws.
void SetCount(int threads);
// The number in use.
int Count();

// Draws that went to more than one thread since the start (for tests).
uint64_t ParallelDraws();
// Workers asleep now (for tests).
int SleepingWorkers();

// Below this many pixels a draw runs on the calling thread: widgets,
// glyphs, particles and the medium draws of an incremental frame (each
// clipped to a damage rectangle, tens of microseconds). Such a draw ends
// before a sleeping worker could wake on a busy machine, its rows are
// usually still in this core's cache from the draws before it over the same
// rectangle, and a worker preempted while holding one of its bands would hold
// up the frame for a time slice. Larger draws wake as many sleeping workers
// as they have bands for.
inline constexpr int64_t MinParallelPixels = 256 * 1024;

namespace Detail {
using BandCall = void (*)(void*, int, int);
void ForRows(int yBegin, int yEnd, int64_t pixels, void* object, BandCall call);
}  // namespace Detail

// Calls band(y0, y1) for consecutive row ranges that cover [yBegin, yEnd),
// possibly at the same time on several threads. `pixels` is about how many
// pixels the draw touches, which decides whether it is worth splitting.
template <class F>
void ForRows(int yBegin, int yEnd, int64_t pixels, F&& band) {
    using Band = std::remove_reference_t<F>;
    if (yEnd <= yBegin) return;
    if (pixels < MinParallelPixels || yEnd - yBegin < 2) {
        band(yBegin, yEnd);
        return;
    }
    Detail::ForRows(yBegin, yEnd, pixels, const_cast<void*>(static_cast<const void*>(&band)),
                    [](void* o, int y0, int y1) { (*static_cast<Band*>(o))(y0, y1); });
}

}  // namespace Platform::RenderThreads
