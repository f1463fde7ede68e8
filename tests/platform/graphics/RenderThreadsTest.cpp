/*
 * Checks that spreading raster work over threads changes who does it but not the result. The pool
 * tests count items and the threads that ran them; the raster tests run the list from Draws() on
 * reproducible Noise() pixels and compare one thread with several; the AVX tests reuse both to
 * watch the processor's register state. RenderThreads keeps one thread count for the whole
 * process, so tests that change it set it back to 0 when they finish. The last tests follow the
 * --threads option from the command line to that count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/Application.h"
#include "platform/core/ThreadPool.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderThreads.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
// Set only where the GNU inline assembly and cpuid.h used below exist; in other builds the tests
// that need them report themselves as skipped.
#define TIVO_TEST_XINUSE 1
#endif

using namespace Platform;

namespace {

// ---- the pool ---------------------------------------------------------------------

TEST(ThreadPoolTest, RunsEveryItemExactlyOnce) {
    // The number includes the calling thread, so 4 means the caller and three workers.
    ThreadPool pool(4);
    ASSERT_EQ(pool.Threads(), 4);
    // 70000 items go past what one job word holds and are run in two jobs.
    for (int count : {0, 1, 2, 3, 7, 64, 1000, 70000}) {
        // One counter per item, because a single total could hide one item run twice and another
        // skipped. With a count of 0 the vector is empty and the body must not be called at all.
        std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
        pool.ParallelFor(count, [&](int i) { hits[static_cast<size_t>(i)].fetch_add(1); });
        for (int i = 0; i < count; ++i) ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << count << " items, #" << i;
    }
}

// Many short loops back to back: a worker that arrives late for one loop must
// not run an item of the next with the old loop's body, or skip one.
TEST(ThreadPoolTest, BackToBackLoopsKeepTheirOwnItems) {
    ThreadPool pool(6);
    for (int round = 0; round < 20000; ++round) {
        // The length cycles through 1 to 9, so neighbouring loops differ. After round 8 with 9
        // items comes round 9 with 1 item, where a leftover index from the longer loop would show
        // up as i >= count.
        const int count = 1 + round % 9;
        std::atomic<int> sum{0};
        std::atomic<int> wrong{0};
        pool.ParallelFor(count, [&, round](int i) {
            if (i >= count) wrong.fetch_add(1);
            sum.fetch_add(i + 1 + round);
        });
        ASSERT_EQ(wrong.load(), 0);
        // Each item adds i + 1 + round, so a body left over from another round changes the total.
        // In round 4 there are 5 items adding 5, 6, 7, 8 and 9, which is 35, and the formula gives
        // 15 + 20.
        ASSERT_EQ(sum.load(), count * (count + 1) / 2 + count * round) << "round " << round;
    }
}

// The inner loop starts from inside an item of the same pool, while the other threads may be busy
// with outer items, so it must be able to finish without waiting for them.
TEST(ThreadPoolTest, WorkersTakeItemsAndNestedLoopsRunInline) {
    ThreadPool pool(4);
    std::mutex m;
    std::set<std::thread::id> threads;
    std::atomic<int> inner{0};
    const uint64_t before = pool.ItemsOnWorkers();
    pool.ParallelFor(8, [&](int) {
        {
            // std::set is not thread safe. The lock is released before the sleep, otherwise the
            // items would run one after another and hide the parallelism.
            std::lock_guard<std::mutex> lock(m);
            threads.insert(std::this_thread::get_id());
        }
        // Long enough that sleeping workers wake and claim items.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pool.ParallelFor(3, [&](int) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), 24);
    // Only a lower bound, since the scheduler decides how many of the threads get an item.
    EXPECT_GT(threads.size(), 1u);
    EXPECT_GT(pool.ItemsOnWorkers(), before);
}

// Waits until every worker of the pool sleeps (they do once no loop came for a while).
template <class Pool>
bool AllAsleep(const Pool& sleeping, int workers) {
    // Takes a callable that returns the number of sleepers, so it serves both a local pool and
    // RenderThreads. It polls up to 2000 times with a pause of at least 1 ms, about two seconds or
    // more, and returns false if the workers are still not all asleep.
    for (int i = 0; i < 2000 && sleeping() < workers; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return sleeping() == workers;
}

// A loop wakes as many sleeping workers as it asks for and no more: each one
// woken costs the caller a system call and then spins on a core.
TEST(ThreadPoolTest, WakesOnlyTheWorkersAskedFor) {
    ThreadPool pool(5);
    // All four workers must sleep before the loop starts: one that is still awake could take items
    // without having been woken and spoil the counts below.
    ASSERT_TRUE(AllAsleep([&] { return pool.Sleeping(); }, 4));
    std::mutex m;
    std::set<std::thread::id> threads;
    auto item = [&](int) {
        {
            std::lock_guard<std::mutex> lock(m);
            threads.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    };
    const uint64_t before = pool.ItemsOnWorkers();
    // The last argument is the number of workers to wake. With 0 the caller runs all six items
    // itself.
    pool.ParallelFor(6, item, 0);
    EXPECT_EQ(pool.ItemsOnWorkers(), before) << "no worker was woken";
    EXPECT_EQ(threads.size(), 1u);
    ASSERT_TRUE(AllAsleep([&] { return pool.Sleeping(); }, 4));
    threads.clear();
    // Twelve items of 3 ms would keep the caller busy for about 36 ms, which leaves the woken
    // worker time to arrive and claim some.
    pool.ParallelFor(12, item, 1);
    EXPECT_EQ(threads.size(), 2u) << "the caller and the one worker woken";
    EXPECT_GT(pool.ItemsOnWorkers(), before);
}

TEST(ThreadPoolTest, OneThreadMeansNoWorkers) {
    ThreadPool pool(1);
    const auto self = std::this_thread::get_id();
    int ran = 0;
    // A plain int is enough here because the body runs on the calling thread only, which is what
    // the count of 5 confirms.
    pool.ParallelFor(5, [&](int) { ran += std::this_thread::get_id() == self ? 1 : 0; });
    EXPECT_EQ(ran, 5);
    EXPECT_GE(ThreadPool::HardwareThreads(), 1);
}

// ---- the raster on 1 and N threads --------------------------------------------------

// Noise with translucent pixels, so "over" takes its exact translucent path too.
std::vector<Color32> Noise(int w, int h, uint32_t seed, bool opaque) {
    // The standard fixes the output of mt19937, so equal arguments give equal pixels everywhere.
    // The tests rely on this when they build the untouched target a second time for comparison.
    std::mt19937 rng(seed);
    std::vector<Color32> p(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (auto& c : p) {
        const uint32_t v = rng();
        // One random number is drawn per pixel in either mode, so for one seed the opaque and the
        // translucent image differ in alpha only.
        c = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), opaque ? uint8_t(255) : uint8_t(v >> 24)};
    }
    return p;
}

// A named raster operation; the name appears in failure messages.
struct Draw {
    const char* name;
    std::function<void(const RasterTarget&, const RasterImage&)> run;
};

// Fields not listed as parameters keep the defaults of DrawState, and an empty clip means that no
// clip rectangle is set.
DrawState With(BlendMode blend, SampleMode sample = SampleMode::Bilinear, std::optional<RectInt> clip = {}) {
    DrawState s;
    s.blend = blend;
    s.sample = sample;
    s.clip = clip;
    return s;
}

// Built once and shared by the thread comparison and the register test. Each entry must change the
// 1283 x 811 noise target and be large enough to be split into bands, because the comparison test
// checks both.
const std::vector<Draw>& Draws() {
    static const std::vector<Draw> draws = {
        {"clear of a rectangle",
         [](const RasterTarget& t, const RasterImage&) {
             const RectInt r{3, 5, 1001, 777};
             Raster::Clear(t, {1, 2, 3, 4}, &r);
         }},
        {"translucent fill, clipped",
         [](const RasterTarget& t, const RasterImage&) {
             Raster::Fill(t, Rect(-10.3f, 2.6f, 1400, 900), Color(0.2f, 0.5f, 0.9f, 0.45f),
                          With(BlendMode::Alpha, SampleMode::Bilinear, RectInt{7, 9, 1111, 703}));
         }},
        {"opaque fill", [](const RasterTarget& t,
                           const RasterImage&) { Raster::Fill(t, Rect(1.5f, 0, 1200.2f, 800.7f), Color(1, 0, 0, 1)); }},
        {"multiply fill",
         [](const RasterTarget& t, const RasterImage&) {
             Raster::Fill(t, Rect(0, 0, 1283, 811), Color(0.7f, 0.3f, 1, 0.6f), With(BlendMode::Multiply));
         }},
        {"1:1 quad over",
         [](const RasterTarget& t, const RasterImage& img) {
             // The quad has the size of the image, so one texel falls on one pixel. Starting at x
             // = -5 puts the first five image columns outside the target.
             Raster::DrawQuad(t, Rect(-5, 3, float(img.width), float(img.height)), img, Rect(0, 0, 1, 1));
         }},
        {"1:1 quad, half-texel rows, tinted",
         [](const RasterTarget& t, const RasterImage& img) {
             // The offset of half a pixel puts each pixel centre on the border between two image
             // rows, so bilinear sampling has to mix both.
             DrawState s;
             s.tint = Color(0.9f, 0.8f, 1, 0.7f);
             Raster::DrawQuad(t, Rect(0, 0.5f, float(img.width), float(img.height)), img, Rect(0, 0, 1, 1), s);
         }},
        {"scaled bilinear quad, clipped",
         [](const RasterTarget& t, const RasterImage& img) {
             Raster::DrawQuad(t, Rect(-40.25f, -13.5f, 1401.3f, 901.7f), img, Rect(0.1f, 0.05f, 0.77f, 0.81f),
                              With(BlendMode::Alpha, SampleMode::Bilinear, RectInt{11, 13, 1203, 699}));
         }},
        {"scaled bilinear copy, repeat",
         [](const RasterTarget& t, const RasterImage& img) {
             // A copy of the descriptor, so that changing the wrap mode leaves the caller's image
             // alone. The source rectangle runs from -0.3 to 2.4 across and from -0.2 to 1.7 up,
             // which goes past the image on all sides.
             RasterImage r = img;
             r.wrapU = r.wrapV = RasterWrap::Repeat;
             Raster::DrawQuad(t, Rect(0, 0, 1283, 811), r, Rect(-0.3f, -0.2f, 2.7f, 1.9f), With(BlendMode::Copy));
         }},
        {"scaled point quad, mirrored, additive",
         [](const RasterTarget& t, const RasterImage& img) {
             // The negative size mirrors the quad on both axes: it runs from x = 1270 back to 19
             // and from y = 805 back to 8.
             Raster::DrawQuad(t, Rect(1270, 805, -1251, -797), img, Rect(0, 0, 1, 1),
                              With(BlendMode::Additive, SampleMode::Point));
         }},
        {"point quad with fractional rows",
         [](const RasterTarget& t, const RasterImage& img) {
             Raster::DrawQuad(t, Rect(0, 0, 1283, 811), img, Rect(0.013f, 0.0071f, 0.9f, 0.93f),
                              With(BlendMode::Alpha, SampleMode::Point));
         }},
        {"shaded triangle, perspective",
         [](const RasterTarget& t, const RasterImage& img) {
             // The last number differs between the three vertices, so texture coordinates and
             // colours do not vary evenly across the screen.
             RasterVertex a{{-30, 5}, {0, 0}, Color(1, 0, 0, 1), 1.0f};
             RasterVertex b{{1300, 90.5f}, {1, 0}, Color(0, 1, 0, 0.5f), 3.0f};
             RasterVertex c{{600.3f, 820}, {0.5f, 1}, Color(0, 0, 1, 1), 1.5f};
             auto shader = [&](const FragmentSpan& span, Color32* out) {
                 Raster::SampleSpan(img, span.uv, span.count, SampleMode::Bilinear, out);
                 Raster::MultiplyColors(out, span.color, span.count);
                 // Mixes the pixel position into blue, so a span handed over with a wrong start or
                 // row changes the bytes even where the image and colours would look alike.
                 for (int i = 0; i < span.count; ++i) out[i].b = uint8_t(out[i].b ^ uint8_t(span.x + i + span.y));
             };
             Raster::RasterizeTriangle(
                 t, a, b, c, With(BlendMode::Alpha, SampleMode::Bilinear, RectInt{0, 2, 1280, 805}), shader, true);
         }},
        {"vertex-coloured triangles",
         [](const RasterTarget& t, const RasterImage& img) {
             // Two triangles that share the diagonal from (0, 0) to (1283, 811). The list has no
             // indices, so the two shared vertices are written twice.
             const RasterVertex v[6] = {
                 {{0, 0}, {0, 0}, Color(1, 1, 1, 0.8f)},      {{1283, 0}, {1, 0}, Color(1, 0, 1, 1)},
                 {{1283, 811}, {1, 1}, Color(0, 1, 1, 0.3f)}, {{0, 0}, {0, 0}, Color(1, 1, 1, 0.8f)},
                 {{1283, 811}, {1, 1}, Color(0, 1, 1, 0.3f)}, {{0, 811}, {0, 1}, Color(1, 1, 0, 1)}};
             Raster::DrawTriangles(t, v, 6, &img, With(BlendMode::Alpha));
         }},
    };
    return draws;
}

class RasterThreadsTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so the thread count does not leak into later
    // tests.
    ~RasterThreadsTest() override { RenderThreads::SetCount(0); }

    // The target after one draw on `threads` threads.
    static std::vector<Color32> Render(const Draw& draw, int threads, bool opaqueTarget) {
        constexpr int W = 1283, H = 811;  // odd sizes: bands of unequal height
        // These images are static because making a million random pixels for each combination of
        // draw and thread count would dominate the run time.
        static const std::vector<Color32> image = Noise(997, 603, 7, false);
        static const std::vector<Color32> opaque = Noise(W, H, 11, true), translucent = Noise(W, H, 11, false);
        RenderThreads::SetCount(threads);
        // Draws write in place, so each run starts from a fresh copy of the same target.
        std::vector<Color32> pixels = opaqueTarget ? opaque : translucent;
        const RasterImage img{image.data(), 997, 603, 997, RasterWrap::Clamp, RasterWrap::Clamp};
        draw.run({pixels.data(), W, H, W}, img);
        return pixels;
    }
};

TEST_F(RasterThreadsTest, EveryDrawMakesTheSameBytesOnOneAndOnManyThreads) {
    for (const Draw& draw : Draws())
        for (bool opaqueTarget : {true, false}) {
            const auto one = Render(draw, 1, opaqueTarget);
            // Without this, a draw that does nothing, for example because it is clipped away,
            // would pass the comparison below.
            EXPECT_NE(one, Noise(1283, 811, 11, opaqueTarget)) << draw.name << ": the draw changes the target";
            for (int threads : {2, 3, 7, 16}) {
                // The counter only tells that bands were used through its growth. A draw that
                // stayed on one thread would match trivially and prove nothing.
                const uint64_t before = RenderThreads::ParallelDraws();
                const auto many = Render(draw, threads, opaqueTarget);
                EXPECT_GT(RenderThreads::ParallelDraws(), before) << draw.name << ": split into bands";
                ASSERT_EQ(one.size(), many.size());
                size_t firstDiff = 0;
                // Finds the first differing pixel, so a failure names one position instead of
                // printing over a million pixels. Index 2571 would be reported as 5, 2, since 2571
                // = 2 * 1283 + 5. If all pixels match, the index ends at one.size().
                while (firstDiff < one.size() && std::memcmp(&one[firstDiff], &many[firstDiff], sizeof(Color32)) == 0)
                    ++firstDiff;
                EXPECT_EQ(firstDiff, one.size())
                    << draw.name << " on " << threads << " threads" << (opaqueTarget ? "" : " (translucent target)")
                    << ": first difference at pixel " << firstDiff % 1283 << ", " << firstDiff / 1283;
            }
        }
}

// Small and medium draws stay on the calling thread, also right after a
// large draw left the workers awake; a large draw is split, also when every
// worker sleeps (it wakes them).
TEST_F(RasterThreadsTest, OnlyLargeDrawsAreSplit) {
    // Four threads are the caller and three workers, which is why three sleepers are awaited
    // further down.
    RenderThreads::SetCount(4);
    std::vector<Color32> pixels(1024 * 512);
    const RasterTarget t{pixels.data(), 1024, 512, 1024};
    const Color grey(0.5f, 0.5f, 0.5f, 0.5f);
    uint64_t before = RenderThreads::ParallelDraws();
    Raster::Fill(t, Rect(0, 0, 1024, 512), grey);
    EXPECT_EQ(RenderThreads::ParallelDraws(), before + 1) << "512 K pixels";
    before = RenderThreads::ParallelDraws();
    Raster::Fill(t, Rect(0, 0, 100, 100), grey);
    // 500 x 500 is 250000 pixels, against 524288 in the fill that is split.
    Raster::Fill(t, Rect(0, 0, 500, 500), grey);  // just below MinParallelPixels
    EXPECT_EQ(RenderThreads::ParallelDraws(), before);
    ASSERT_TRUE(AllAsleep([] { return RenderThreads::SleepingWorkers(); }, 3));
    // The small fills left the counter unchanged, so the value saved before them still serves as
    // the starting point.
    Raster::Fill(t, Rect(0, 0, 1024, 512), grey);
    EXPECT_EQ(RenderThreads::ParallelDraws(), before + 1) << "the sleeping workers are woken";
}

TEST_F(RasterThreadsTest, CountIsClampedAndZeroMeansOnePerCoreUpToTheDefault) {
    RenderThreads::SetCount(0);
    // Zero picks the smaller of the core count and the default, so a machine with fewer cores than
    // DefaultThreads gets one thread per core.
    EXPECT_EQ(RenderThreads::Count(), std::min(ThreadPool::HardwareThreads(), RenderThreads::DefaultThreads));
    // An explicit count is limited by neither the cores nor the default, only by MaxThreads.
    RenderThreads::SetCount(RenderThreads::DefaultThreads + 3);
    EXPECT_EQ(RenderThreads::Count(), RenderThreads::DefaultThreads + 3) << "asked for: more than the default";
    RenderThreads::SetCount(1000);
    EXPECT_EQ(RenderThreads::Count(), RenderThreads::MaxThreads);
    RenderThreads::SetCount(1);
    EXPECT_EQ(RenderThreads::Count(), 1);
}

// ---- the AVX state ------------------------------------------------------------------

#ifdef TIVO_TEST_XINUSE
// XGETBV with ECX = 1 reads XINUSE: bit 2 is set while the upper halves of
// the YMM registers hold something, the state that slows later SSE code.
bool CanReadXinuse() {
    // XGETBV faults if the system has not enabled it, so OSXSAVE is checked first. Bit 2 of EAX in
    // CPUID leaf 0xD, subleaf 1, then says whether ECX = 1 is accepted; without that support the
    // instruction would fault as well. Leaves beyond the processor's highest make the helper
    // return 0, which also ends in false.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
    return (a & (1u << 2)) != 0;
}
// Call this only after CanReadXinuse() has returned true.
inline bool UpperYmmInUse() {
    uint32_t lo = 0, hi = 0;
    // The assembly has the same input each time, so without volatile the compiler could merge the
    // reads before and after a kernel into one.
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & (1u << 2)) != 0;
}
#endif

// Spans that end on every path of the kernels: whole blocks, tails of each
// length, translucent destinations, clear and opaque sources.
TEST(RasterAvxState, EveryAvxKernelLeavesTheUpperStateClean) {
#ifndef TIVO_TEST_XINUSE
    GTEST_SKIP() << "not an x86-64 build";
#else
    if (!CanReadXinuse()) GTEST_SKIP() << "the CPU cannot report XINUSE";
    int avxKernels = 0;
    for (const Raster::SpanKernel& kernel : Raster::SpanKernels()) {
        if (!kernel.avx) continue;
        ++avxKernels;
        // A YMM register holds eight 4-byte pixels. So 7 is only a tail, 8 one full register, 13 a
        // register and five left over, and 255 is 31 registers and a tail of seven.
        for (int n : {1, 4, 7, 8, 9, 13, 176, 180, 255, 256})
            for (int variant = 0; variant < 4; ++variant) {
                // Case 0 has a translucent source on an opaque destination, case 1 an opaque
                // source, case 2 a translucent destination, and case 3 a source whose alpha is all
                // zero while its colour bytes stay random.
                auto src = Noise(n, 1, 3 + variant, variant == 1);
                auto dst = Noise(n, 1, 5 + variant, variant != 2);
                if (variant == 3)
                    for (auto& c : src) c.a = 0;
                // Read right before the call, so that state left behind by other code is not
                // blamed on the kernel.
                if (UpperYmmInUse()) GTEST_SKIP() << "the upper state is in use before the call";
                kernel.run(dst.data(), src.data(), n);
                // Stored before the assertion, because the test library's own code could change
                // the registers before they are read.
                const bool dirty = UpperYmmInUse();
                EXPECT_FALSE(dirty) << kernel.name << ", " << n << " pixels, case " << variant;
            }
    }
    // With no AVX kernel the loop checked nothing, so the test reports a skip instead of a pass.
    if (avxKernels == 0) GTEST_SKIP() << "this CPU runs no AVX kernel";
#endif
}

// Each AVX kernel gives the bytes of the SSE2 kernel it stands for ("over
// avx2" and "over sse2").
TEST(RasterAvxState, AvxKernelsMatchTheirSse2Kernel) {
    for (const auto& kernel : Raster::SpanKernels()) {
        if (!kernel.avx) continue;
        std::string name = kernel.name;
        // Relies on the name of each AVX kernel containing "avx2"; otherwise find returns npos and
        // replace throws.
        name.replace(name.find("avx2"), 4, "sse2");
        const Raster::SpanKernel* sse2 = nullptr;
        for (const auto& k : Raster::SpanKernels())
            if (name == k.name) sse2 = &k;
        ASSERT_NE(sse2, nullptr) << kernel.name;
        for (int n : {1, 7, 8, 13, 180, 256})
            for (int variant = 0; variant < 3; ++variant) {
                const auto src = Noise(n, 1, 21 + variant, variant == 1);
                // Kernels write into their destination, so both need their own copy with the same
                // starting pixels.
                auto a = Noise(n, 1, 31 + variant, variant != 2), b = a;
                sse2->run(a.data(), src.data(), n);
                kernel.run(b.data(), src.data(), n);
                EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Color32)))
                    << kernel.name << ", " << n << " pixels, case " << variant;
            }
    }
}

// The public draws reach kernels that are not span kernels (row filters):
// after each, on the calling thread, the state is clean too.
TEST_F(RasterThreadsTest, EveryDrawLeavesTheUpperStateClean) {
#ifndef TIVO_TEST_XINUSE
    GTEST_SKIP() << "not an x86-64 build";
#else
    if (!CanReadXinuse()) GTEST_SKIP() << "the CPU cannot report XINUSE";
    std::vector<Color32> pixels(1283 * 811);
    static const std::vector<Color32> image = Noise(997, 603, 7, false);
    const RasterImage img{image.data(), 997, 603, 997, RasterWrap::Clamp, RasterWrap::Clamp};
    // The register state belongs to a thread and only the caller's can be read here, so the whole
    // draw has to run on this thread.
    RenderThreads::SetCount(1);
    for (const Draw& draw : Draws())
        for (bool opaqueTarget : {true, false}) {
            pixels = Noise(1283, 811, 11, opaqueTarget);
            if (UpperYmmInUse()) GTEST_SKIP() << "the upper state is in use before the draw";
            draw.run({pixels.data(), 1283, 811, 1283}, img);
            const bool dirty = UpperYmmInUse();
            EXPECT_FALSE(dirty) << draw.name;
        }
#endif
}

// ---- --threads ------------------------------------------------------------------------

TEST(ThreadsOptionTest, ReadsABoundedCount) {
    std::string error;
    auto o = Application::ParseCommandLine({"--threads", "4"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->threads, 4);
    // Both spellings are accepted, with the value as its own argument or after an equals sign. 64
    // is the highest count allowed.
    EXPECT_EQ(Application::ParseCommandLine({"--threads=64"}, &error)->threads, 64);
    EXPECT_EQ(Application::ParseCommandLine({}, &error)->threads, 0) << "the default count";
    // 0 stands for the default in the parsed options but is refused when typed. 65 is one past the
    // limit, and "3x" checks that digits followed by other text are not read as 3.
    for (const char* bad : {"0", "65", "-1", "two", "3x", ""}) {
        // Cleared each time, so that every bad value has to produce its own message naming the
        // option.
        error.clear();
        EXPECT_FALSE(Application::ParseCommandLine({"--threads", bad}, &error)) << bad;
        EXPECT_NE(error.find("--threads"), std::string::npos) << bad;
    }
    EXPECT_FALSE(Application::ParseCommandLine({"--threads"}, &error));
    EXPECT_NE(Application::Usage("tivolanti").find("--threads N"), std::string::npos);
}

TEST(ThreadsOptionTest, BootUsesTheCount) {
    // Declared before the application, so the directory outlives it.
    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    std::vector<std::string> args = {"--headless", "--frames", "1", "--threads", "3"};
    for (const char* flag : {"--data-dir", "--cache-dir", "--content-dir"}) {
        args.push_back(flag);
        // Dropping the two dashes turns the flag into a folder name: "--data-dir" points to
        // data-dir inside the temporary directory.
        args.push_back((dir.Path() / (std::string(flag).substr(2))).string());
    }
    std::string error;
    auto options = Application::ParseCommandLine(args, &error);
    ASSERT_TRUE(options) << error;
    {
        Application app(*options);
        ASSERT_TRUE(app.Boot([] { SceneManager::RegisterScene("Empty", [](Scene&) {}); }, "Empty"));
        // Checked after Boot and before Run, so the count must already be in force when the first
        // frame starts.
        EXPECT_EQ(RenderThreads::Count(), 3);
        EXPECT_EQ(app.Run(), 0);
    }
    // This test has no fixture that restores the count, so it does so itself once the application
    // is gone.
    RenderThreads::SetCount(0);
}

}  // namespace
