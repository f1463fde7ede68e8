#include "platform/graphics/Raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/RenderThreads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TIVO_RASTER_AVX2 1
#endif

namespace Platform::Raster {

namespace {

inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }
inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

// Tint and draw alpha folded into one integer colour (255 = unchanged).
struct Tint {
    uint32_t r = 255, g = 255, b = 255, a = 255;
    bool Identity() const { return (r & g & b & a) == 255; }
};
Tint MakeTint(const DrawState& state) {
    return {ToByte(state.tint.r), ToByte(state.tint.g), ToByte(state.tint.b),
            ToByte(Mathf::Clamp01(state.tint.a) * Mathf::Clamp01(state.alpha))};
}

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }
inline uint32_t Bits(Color32 c) { return std::bit_cast<uint32_t>(c); }
inline Color32 FromBits(uint32_t v) { return std::bit_cast<Color32>(v); }

// Reused scratch rows and tables, one set per thread: the bands of a draw
// run on the render threads.
struct Scratch {
    std::vector<Color32> a, b, c;
    std::vector<int> cols, rows;
    std::vector<uint16_t> colFrac, rowFrac;
    std::vector<uint32_t> weights;  // per column: upper weight << 16 | lower weight
};
Scratch& TheScratch() {
    thread_local Scratch s;
    return s;
}

// ---- blend kernels (no tint) ------------------------------------------------

using KernelFn = void (*)(Color32*, const Color32*, int);

// Exact "over" for a translucent destination, straight alpha in and out.
// Always inlined, so the AVX2 kernel runs it as AVX code (no call into SSE code).
[[gnu::always_inline]] inline Color32 OverGeneral(Color32 s, Color32 d) {
    const uint32_t sa = s.a;
    if (sa == 255) return s;
    if (sa == 0) return d;
    const uint32_t A = sa * 255, B = d.a * (255 - sa), T = A + B;
    if (T == 0) return {0, 0, 0, 0};
    const uint32_t h = T / 2;
    return {static_cast<uint8_t>((s.r * A + d.r * B + h) / T), static_cast<uint8_t>((s.g * A + d.g * B + h) / T),
            static_cast<uint8_t>((s.b * A + d.b * B + h) / T), static_cast<uint8_t>(Div255(T))};
}

inline Color32 OverScalar(Color32 s, Color32 d) {
    if (d.a != 255) return OverGeneral(s, d);
    const uint32_t a = s.a, ia = 255 - a;
    return {static_cast<uint8_t>(Div255(s.r * a + d.r * ia)), static_cast<uint8_t>(Div255(s.g * a + d.g * ia)),
            static_cast<uint8_t>(Div255(s.b * a + d.b * ia)), 255};
}

inline Color32 AddScalar(Color32 s, Color32 d) {
    const uint32_t a = s.a;
    return {static_cast<uint8_t>(std::min<uint32_t>(255, d.r + Div255(s.r * a))),
            static_cast<uint8_t>(std::min<uint32_t>(255, d.g + Div255(s.g * a))),
            static_cast<uint8_t>(std::min<uint32_t>(255, d.b + Div255(s.b * a))),
            static_cast<uint8_t>(std::min<uint32_t>(255, d.a + a))};
}

inline Color32 MultiplyScalar(Color32 s, Color32 d) {
    const uint32_t a = s.a, ia = 255 - a;
    auto m = [&](uint32_t sc, uint32_t dc) { return static_cast<uint8_t>(Div255(dc * Div255(sc * a + 255 * ia))); };
    return {m(s.r, d.r), m(s.g, d.g), m(s.b, d.b), d.a};
}

#if defined(__SSE2__)
// Exact rounded v / 255 for v <= 65025: ((v + 128) * 257) >> 16.
inline __m128i Div255x8(__m128i v) {
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i AlphaLanes(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }
#endif

void BlendOverSse2(Color32* dst, const Color32* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sa = _mm_and_si128(s, amask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, amask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, amask), amask)) != 0xFFFF) {
            for (int k = 0; k < 4; ++k) dst[i + k] = OverGeneral(src[i + k], dst[i + k]);
            continue;
        }
        const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
        const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
        const __m128i al = AlphaLanes(sl), ah = AlphaLanes(sh);
        const __m128i rl =
            Div255x8(_mm_add_epi16(_mm_mullo_epi16(sl, al), _mm_mullo_epi16(dl, _mm_sub_epi16(c255, al))));
        const __m128i rh =
            Div255x8(_mm_add_epi16(_mm_mullo_epi16(sh, ah), _mm_mullo_epi16(dh, _mm_sub_epi16(c255, ah))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(rl, rh), amask));
    }
#endif
    for (; i < n; ++i) {
        const uint8_t a = src[i].a;
        if (a == 0) continue;
        dst[i] = a == 255 ? src[i] : OverScalar(src[i], dst[i]);
    }
}

#ifdef TIVO_RASTER_AVX2
// Eight pixels at a time where the CPU has AVX2; the tail goes to the SSE2 path.
// Every exit clears the upper halves of the YMM registers first: legacy SSE
// code that runs while they are dirty is several times slower (every SSE2
// kernel after this one, for the rest of the frame), and the compiler leaves
// out its own vzeroupper before a tail call.
__attribute__((target("avx2"))) void BlendOverAvx2(Color32* dst, const Color32* src, int n) {
    int i = 0;
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i c128 = _mm256_set1_epi16(128);
    const __m256i c257 = _mm256_set1_epi16(257);
    // Alpha byte of each pixel into all four 16-bit lanes of that pixel.
    const __m256i alphaShuffle = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                  7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i sa = _mm256_and_si256(s, amask);
        const int clear = _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero));
        if (clear == -1) continue;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, amask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, amask), amask)) != -1) {
            for (int k = 0; k < 8; ++k) dst[i + k] = OverGeneral(src[i + k], dst[i + k]);
            continue;
        }
        const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
        const __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
        const __m256i al = _mm256_shuffle_epi8(sl, alphaShuffle), ah = _mm256_shuffle_epi8(sh, alphaShuffle);
        __m256i rl = _mm256_add_epi16(_mm256_mullo_epi16(sl, al), _mm256_mullo_epi16(dl, _mm256_sub_epi16(c255, al)));
        __m256i rh = _mm256_add_epi16(_mm256_mullo_epi16(sh, ah), _mm256_mullo_epi16(dh, _mm256_sub_epi16(c255, ah)));
        rl = _mm256_mulhi_epu16(_mm256_add_epi16(rl, c128), c257);
        rh = _mm256_mulhi_epu16(_mm256_add_epi16(rh, c128), c257);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_packus_epi16(rl, rh), amask));
    }
    _mm256_zeroupper();
    if (i < n) BlendOverSse2(dst + i, src + i, n - i);
}
#endif

KernelFn ChooseBlendOver() {
#ifdef TIVO_RASTER_AVX2
    if (__builtin_cpu_supports("avx2")) return BlendOverAvx2;
#endif
    return BlendOverSse2;
}
void BlendOver(Color32* dst, const Color32* src, int n) {
    static const KernelFn kernel = ChooseBlendOver();
    kernel(dst, src, n);
}

void BlendAdd(Color32* dst, const Color32* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i rgbLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
        const __m128i ml = _mm_or_si128(_mm_and_si128(AlphaLanes(sl), rgbLanes), alphaLane);
        const __m128i mh = _mm_or_si128(_mm_and_si128(AlphaLanes(sh), rgbLanes), alphaLane);
        const __m128i add = _mm_packus_epi16(Div255x8(_mm_mullo_epi16(sl, ml)), Div255x8(_mm_mullo_epi16(sh, mh)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(d, add));
    }
#endif
    for (; i < n; ++i) dst[i] = AddScalar(src[i], dst[i]);
}

void BlendMultiplySse2(Color32* dst, const Color32* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = AlphaLanes(s16);
        __m128i m = Div255x8(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(c255, _mm_sub_epi16(c255, a))));
        m = _mm_or_si128(m, alphaLane);  // the destination keeps its alpha
        return Div255x8(_mm_mullo_epi16(d16, m));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i rl = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i rh = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(rl, rh));
    }
#endif
    for (; i < n; ++i) dst[i] = MultiplyScalar(src[i], dst[i]);
}

#ifdef TIVO_RASTER_AVX2
// The SSE2 kernel's arithmetic on eight pixels at a time; the state is
// cleared before the tail runs as SSE2 code and before returning.
// Exact rounded v / 255 for v <= 65025, sixteen lanes.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i Div255x16(__m256i v) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}
// Four pixels widened to 16 bits: destination x (source weighted by its alpha).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i MultiplyHalfAvx2(__m256i s16, __m256i d16) {
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    __m256i m =
        Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(c255, _mm256_sub_epi16(c255, a))));
    m = _mm256_or_si256(m, alphaLane);  // the destination keeps its alpha
    return Div255x16(_mm256_mullo_epi16(d16, m));
}

__attribute__((target("avx2"))) void BlendMultiplyAvx2(Color32* dst, const Color32* src, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i rl = MultiplyHalfAvx2(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
        const __m256i rh = MultiplyHalfAvx2(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(rl, rh));
    }
    _mm256_zeroupper();
    if (i < n) BlendMultiplySse2(dst + i, src + i, n - i);
}
#endif

void BlendMultiply(Color32* dst, const Color32* src, int n) {
#ifdef TIVO_RASTER_AVX2
    static const KernelFn kernel = __builtin_cpu_supports("avx2") ? BlendMultiplyAvx2 : BlendMultiplySse2;
#else
    static const KernelFn kernel = BlendMultiplySse2;
#endif
    kernel(dst, src, n);
}

void BlendPlain(Color32* dst, const Color32* src, int n, BlendMode mode) {
    switch (mode) {
        case BlendMode::Alpha:
            BlendOver(dst, src, n);
            break;
        case BlendMode::Additive:
            BlendAdd(dst, src, n);
            break;
        case BlendMode::Copy:
            std::memmove(dst, src, static_cast<size_t>(n) * sizeof(Color32));
            break;
        case BlendMode::Multiply:
            BlendMultiply(dst, src, n);
            break;
    }
}

// out = src x tint, per channel.
void Modulate(const Color32* src, Color32* out, int n, const Tint& t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i t16 = _mm_set_epi16(static_cast<short>(t.a), static_cast<short>(t.b), static_cast<short>(t.g),
                                      static_cast<short>(t.r), static_cast<short>(t.a), static_cast<short>(t.b),
                                      static_cast<short>(t.g), static_cast<short>(t.r));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i l = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), t16));
        const __m128i h = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), t16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(l, h));
    }
#endif
    for (; i < n; ++i)
        out[i] = {static_cast<uint8_t>(Div255(src[i].r * t.r)), static_cast<uint8_t>(Div255(src[i].g * t.g)),
                  static_cast<uint8_t>(Div255(src[i].b * t.b)), static_cast<uint8_t>(Div255(src[i].a * t.a))};
}

void BlendTinted(Color32* dst, const Color32* src, int n, BlendMode mode, const Tint& tint) {
    if (tint.Identity()) {
        BlendPlain(dst, src, n, mode);
        return;
    }
    if (tint.a == 0 && mode != BlendMode::Copy) return;
    Color32 tmp[MaxSpan];
    for (int i = 0; i < n; i += MaxSpan) {
        const int k = std::min(MaxSpan, n - i);
        Modulate(src + i, tmp, k, tint);
        BlendPlain(dst + i, tmp, k, mode);
    }
}

// ---- sampling tables -----------------------------------------------------------

inline int WrapIndex(long i, int size, RasterWrap wrap) {
    if (wrap == RasterWrap::Repeat) {
        long m = i % size;
        return static_cast<int>(m < 0 ? m + size : m);
    }
    return static_cast<int>(std::clamp<long>(i, 0, size - 1));
}

// Source texel of each destination pixel along one axis. Point: index only.
// Bilinear: index of the lower neighbour and weight 0..256 of the upper one,
// where the upper neighbour is index + 1 in a row buffer that holds it (see
// BuildRow); at clamped edges the weight is 0.
void BuildAxis(int first, int count, double start, double end, double t0, double t1, int size, RasterWrap wrap,
               SampleMode mode, std::vector<int>& index, std::vector<uint16_t>& frac) {
    index.resize(static_cast<size_t>(count));
    frac.resize(static_cast<size_t>(count));
    const double scale = (t1 - t0) / (end - start) * size;
    for (int k = 0; k < count; ++k) {
        const double t = t0 * size + (first + k + 0.5 - start) * scale;
        if (mode == SampleMode::Point) {
            index[k] = WrapIndex(static_cast<long>(std::floor(t)), size, wrap);
            frac[k] = 0;
            continue;
        }
        const double p = t - 0.5;
        long i = static_cast<long>(std::floor(p));
        long f = std::lround((p - static_cast<double>(i)) * 256.0);
        if (f >= 256) ++i, f = 0;
        if (wrap == RasterWrap::Clamp) {
            if (i < 0) i = 0, f = 0;
            if (i >= size - 1) i = size - 1, f = 0;
            index[k] = static_cast<int>(i);
        } else {
            index[k] = WrapIndex(i, size, wrap);
        }
        frac[k] = static_cast<uint16_t>(f);
    }
}

inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t f) {
    // Two channels at a time in 0x00FF00FF lanes.
    const uint32_t rb = (((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t ga = ((((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f)) & 0xFF00FF00u;
    return rb | ga;
}

#ifdef TIVO_RASTER_AVX2
// out[i] = a[i] x (256 - fy) + b[i] x fy, >> 8, eight pixels at a time, like
// BuildRow's SSE2 loop; returns how many pixels it did (a multiple of 8).
__attribute__((target("avx2"))) int LerpRowsAvx2(const Color32* a, const Color32* b, uint32_t fy, int n, Color32* out) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(fy)), wa = _mm256_set1_epi16(static_cast<short>(256 - fy));
    for (; i + 8 <= n; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i l = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb)),
                                            8);
        const __m256i h = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb)),
                                            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(l, h));
    }
    _mm256_zeroupper();
    return i;
}
#endif

// Vertical blend of two source rows over [lo, hi] plus the texel after hi
// (its wrapped or clamped neighbour), written to out[0 .. hi-lo+1].
void BuildRow(const RasterImage& img, int r0, int r1, uint32_t fy, int lo, int hi, Color32* out) {
    const Color32* a = img.Row(r0);
    const Color32* b = img.Row(r1);
    const int n = hi - lo + 1;
    if (fy == 0) {
        std::memcpy(out, a + lo, static_cast<size_t>(n) * sizeof(Color32));
    } else {
        int i = 0;
#ifdef TIVO_RASTER_AVX2
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) i = LerpRowsAvx2(a + lo, b + lo, fy, n, out);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i wb = _mm_set1_epi16(static_cast<short>(fy)), wa = _mm_set1_epi16(static_cast<short>(256 - fy));
        for (; i + 4 <= n; i += 4) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + lo + i));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + lo + i));
            const __m128i l = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                           _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                                             8);
            const __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                           _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                                             8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(l, h));
        }
#endif
        for (; i < n; ++i) out[i] = FromBits(Lerp2(Bits(a[lo + i]), Bits(b[lo + i]), fy));
    }
    const int next = img.wrapU == RasterWrap::Repeat ? WrapIndex(hi + 1, img.width, RasterWrap::Repeat)
                                                     : std::min(hi + 1, img.width - 1);
    out[n] = fy == 0 ? a[next] : FromBits(Lerp2(Bits(a[next]), Bits(b[next]), fy));
}

// out[k] = row[cols[k]] and row[cols[k] + 1] blended by the column's weights.
void HorizontalTaps(const Color32* row, const int* cols, const uint32_t* weights, int n, Color32* out) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Channels of the two neighbours interleaved (r r g g b b a a), so that one
    // multiply-add per pixel yields the four weighted sums.
    auto pair = [&](int i) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + cols[i]));
        return _mm_unpacklo_epi8(x, _mm_srli_epi64(x, 32));
    };
    auto taps = [&](int i) {
        const __m128i both = _mm_unpacklo_epi64(pair(i), pair(i + 1));
        const __m128i a = _mm_madd_epi16(_mm_unpacklo_epi8(both, zero), _mm_set1_epi32(static_cast<int>(weights[i])));
        const __m128i b =
            _mm_madd_epi16(_mm_unpackhi_epi8(both, zero), _mm_set1_epi32(static_cast<int>(weights[i + 1])));
        return _mm_packs_epi32(_mm_srli_epi32(a, 8), _mm_srli_epi32(b, 8));
    };
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(taps(k), taps(k + 2)));
#endif
    for (; k < n; ++k) {
        const uint32_t f = weights[k] >> 16;
        out[k] = FromBits(Lerp2(Bits(row[cols[k]]), Bits(row[cols[k] + 1]), f));
    }
}

// The texels a scaled draw reads: columns c0..c1 (lo..hi with the right
// neighbour of hi when filtering) of rows r0..r1 (each row with its upper
// neighbour where it is blended with it). A range that wrapped covers more
// than is read: still sound for the checks below, only stricter.
struct SourceRange {
    int c0, c1, r0, r1;
    int64_t Texels() const { return int64_t{c1 - c0 + 1} * (r1 - r0 + 1); }
};
SourceRange ReadRange(const RasterImage& img, int lo, int hi, bool filterX, const int* rows, const uint16_t* rowFrac,
                      int h) {
    auto next = [](int i, int size, RasterWrap wrap) {
        return wrap == RasterWrap::Repeat ? WrapIndex(i + 1, size, wrap) : std::min(i + 1, size - 1);
    };
    SourceRange r{lo, hi, rows[0], rows[0]};
    if (filterX)
        r.c0 = std::min(r.c0, next(hi, img.width, img.wrapU)), r.c1 = std::max(r.c1, next(hi, img.width, img.wrapU));
    for (int y = 0; y < h; ++y) {
        r.r0 = std::min(r.r0, rows[y]), r.r1 = std::max(r.r1, rows[y]);
        if (rowFrac[y] != 0) {
            const int n = next(rows[y], img.height, img.wrapV);
            r.r0 = std::min(r.r0, n), r.r1 = std::max(r.r1, n);
        }
    }
    return r;
}

// Whether texels c0..c1 of a row all have one colour.
bool RowOfOneColour(const RasterImage& img, int row, int c0, int c1) {
    const Color32* p = img.Row(row);
    const uint32_t first = Bits(p[c0]);
    for (int c = c0 + 1; c <= c1; ++c)
        if (Bits(p[c]) != first) return false;
    return true;
}

// Whether every texel a scaled draw samples has one colour. Only tried where
// the source is much smaller than the drawn area, so the scan costs a
// fraction of the draw, and it stops at the first texel that differs.
bool UniformSource(const RasterImage& img, const SourceRange& r, int64_t pixels, Color32& colour) {
    if (r.Texels() * 16 > pixels) return false;
    const uint32_t first = Bits(img.Row(r.r0)[r.c0]);
    for (int y = r.r0; y <= r.r1; ++y)
        if (Bits(img.Row(y)[r.c0]) != first || !RowOfOneColour(img, y, r.c0, r.c1)) return false;
    colour = FromBits(first);
    return true;
}

// The next two checks pay where a sliced panel's edges are stretched along
// them. They are tried where the source has at most as many texels as the
// draw has pixels (a texel compared costs far less than a pixel filtered and
// blended) and stop at the first texel that differs.
//
// Each row read has one colour (a top or bottom edge stretched sideways):
// then every drawn pixel of a row is the vertical blend of its two rows'
// colours, since a texel filtered with itself is that texel.
bool RowsOfOneColour(const RasterImage& img, const SourceRange& r, int64_t pixels) {
    if (r.Texels() > pixels) return false;
    for (int y = r.r0; y <= r.r1; ++y)
        if (!RowOfOneColour(img, y, r.c0, r.c1)) return false;
    return true;
}
// Every row read is the same (a left or right edge stretched up or down):
// then every drawn row is the same too, whatever rows and weights it has.
bool RowsAlike(const RasterImage& img, const SourceRange& r, int64_t pixels) {
    if (r.Texels() > pixels) return false;
    const size_t bytes = static_cast<size_t>(r.c1 - r.c0 + 1) * sizeof(Color32);
    for (int y = r.r0 + 1; y <= r.r1; ++y)
        if (std::memcmp(img.Row(y) + r.c0, img.Row(r.r0) + r.c0, bytes) != 0) return false;
    return true;
}

// n pixels of one colour blended exactly as BlendTinted blends a row of it.
void BlendColour(Color32* dst, Color32 c, int n, BlendMode mode, const Tint& tint) {
    if (!tint.Identity()) {
        if (tint.a == 0 && mode != BlendMode::Copy) return;
        Modulate(&c, &c, 1, tint);
    }
    // "Over" writes an opaque source as it is.
    if (mode == BlendMode::Copy || (mode == BlendMode::Alpha && c.a == 255)) {
        std::fill_n(dst, n, c);
        return;
    }
    if (mode == BlendMode::Alpha && c.a == 0) return;
    Color32 row[MaxSpan];
    std::fill_n(row, std::min(n, MaxSpan), c);
    for (int i = 0; i < n; i += MaxSpan) BlendPlain(dst + i, row, std::min(MaxSpan, n - i), mode);
}

inline Color32 BilinearAt(const RasterImage& img, float u, float v, bool bilinear) {
    const float tu = u * static_cast<float>(img.width), tv = v * static_cast<float>(img.height);
    if (!bilinear) {
        const int x = WrapIndex(static_cast<long>(std::floor(tu)), img.width, img.wrapU);
        const int y = WrapIndex(static_cast<long>(std::floor(tv)), img.height, img.wrapV);
        return img.Row(y)[x];
    }
    const float pu = tu - 0.5f, pv = tv - 0.5f;
    const float fu = std::floor(pu), fv = std::floor(pv);
    const long iu = static_cast<long>(fu), iv = static_cast<long>(fv);
    const uint32_t wx = static_cast<uint32_t>((pu - fu) * 256.0f + 0.5f);
    const uint32_t wy = static_cast<uint32_t>((pv - fv) * 256.0f + 0.5f);
    const int x0 = WrapIndex(iu, img.width, img.wrapU), x1 = WrapIndex(iu + 1, img.width, img.wrapU);
    const int y0 = WrapIndex(iv, img.height, img.wrapV), y1 = WrapIndex(iv + 1, img.height, img.wrapV);
    const Color32* r0 = img.Row(y0);
    const Color32* r1 = img.Row(y1);
    const uint32_t top = Lerp2(Bits(r0[x0]), Bits(r0[x1]), std::min<uint32_t>(wx, 256));
    const uint32_t bottom = Lerp2(Bits(r1[x0]), Bits(r1[x1]), std::min<uint32_t>(wx, 256));
    return FromBits(Lerp2(top, bottom, std::min<uint32_t>(wy, 256)));
}

}  // namespace

// ---- public -----------------------------------------------------------------------

const std::vector<SpanKernel>& SpanKernels() {
    static const std::vector<SpanKernel> kernels = [] {
        std::vector<SpanKernel> k = {{"over sse2", BlendOverSse2, false},
                                     {"add sse2", BlendAdd, false},
                                     {"multiply sse2", BlendMultiplySse2, false}};
#ifdef TIVO_RASTER_AVX2
        if (__builtin_cpu_supports("avx2")) {
            k.push_back({"over avx2", BlendOverAvx2, true});
            k.push_back({"multiply avx2", BlendMultiplyAvx2, true});
        }
#endif
        return k;
    }();
    return kernels;
}

RectInt ClipBounds(const RasterTarget& target, const DrawState& state) {
    RectInt r{0, 0, target.width, target.height};
    if (state.clip) {
        const int x0 = std::max(r.x, state.clip->x), y0 = std::max(r.y, state.clip->y);
        const int x1 = std::min(r.xMax(), state.clip->xMax()), y1 = std::min(r.yMax(), state.clip->yMax());
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return r;
}

void Clear(const RasterTarget& target, Color32 value, const RectInt* rect) {
    if (!target.Valid()) return;
    RectInt r{0, 0, target.width, target.height};
    if (rect) {
        DrawState s;
        s.clip = *rect;
        r = ClipBounds(target, s);
    }
    if (r.Empty()) return;
    RenderThreads::ForRows(r.y, r.yMax(), int64_t{r.width} * r.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) std::fill_n(target.Row(y) + r.x, r.width, value);
    });
}

void BlendSpan(Color32* dst, const Color32* src, int n, const DrawState& state) {
    if (n > 0) BlendTinted(dst, src, n, state.blend, MakeTint(state));
}

void Fill(const RasterTarget& target, const Rect& rect, Color color, const DrawState& state) {
    if (!target.Valid()) return;
    const RectInt b = ClipBounds(target, state);
    const int x0 = std::max(b.x, static_cast<int>(std::ceil(std::min(rect.xMin(), rect.xMax()) - 0.5f)));
    const int x1 = std::min(b.xMax(), static_cast<int>(std::ceil(std::max(rect.xMin(), rect.xMax()) - 0.5f)));
    const int y0 = std::max(b.y, static_cast<int>(std::ceil(std::min(rect.yMin(), rect.yMax()) - 0.5f)));
    const int y1 = std::min(b.yMax(), static_cast<int>(std::ceil(std::max(rect.yMin(), rect.yMax()) - 0.5f)));
    if (x0 >= x1 || y0 >= y1) return;
    const Color32 c = (color * state.tint).ToColor32();
    const Color32 src{c.r, c.g, c.b, ToByte(c.a / 255.0f * Mathf::Clamp01(state.alpha))};
    const int64_t pixels = int64_t{x1 - x0} * (y1 - y0);
    if (state.blend == BlendMode::Copy || (state.blend == BlendMode::Alpha && src.a == 255)) {
        RenderThreads::ForRows(y0, y1, pixels, [&](int b0, int b1) {
            for (int y = b0; y < b1; ++y) std::fill_n(target.Row(y) + x0, x1 - x0, src);
        });
        return;
    }
    if (src.a == 0 && state.blend != BlendMode::Multiply) return;
    RenderThreads::ForRows(y0, y1, pixels, [&](int b0, int b1) {
        Color32 row[MaxSpan];
        std::fill_n(row, MaxSpan, src);
        for (int y = b0; y < b1; ++y)
            for (int x = x0; x < x1; x += MaxSpan)
                BlendPlain(target.Row(y) + x, row, std::min(MaxSpan, x1 - x), state.blend);
    });
}

namespace {

// DrawQuad's work for the pixels of `b` (target coordinates, already clipped),
// written to `out`, whose row 0 and column 0 are target pixel (ox, oy): the
// screen itself (origin 0, 0) or a copy of part of it (ResampleQuad). The
// tables are built in target coordinates either way, so every pixel gets the
// same colour wherever it is written.
void QuadPixels(const RasterTarget& out, int ox, int oy, const RectInt& b, const Rect& rectIn, const RasterImage& image,
                const Rect& uvIn, const DrawState& state) {
    // Normalise to positive extents; a mirrored rectangle mirrors the UVs.
    double rx0 = rectIn.xMin(), rx1 = rectIn.xMax(), ry0 = rectIn.yMin(), ry1 = rectIn.yMax();
    double u0 = uvIn.xMin(), u1 = uvIn.xMax(), v0 = uvIn.yMin(), v1 = uvIn.yMax();
    if (rx1 < rx0) std::swap(rx0, rx1), std::swap(u0, u1);
    if (ry1 < ry0) std::swap(ry0, ry1), std::swap(v0, v1);
    if (rx1 - rx0 <= 0 || ry1 - ry0 <= 0) return;
    const int x0 = std::max(b.x, static_cast<int>(std::ceil(std::max(rx0, -1e9) - 0.5)));
    const int x1 = std::min(b.xMax(), static_cast<int>(std::ceil(std::min(rx1, 1e9) - 0.5)));
    const int y0 = std::max(b.y, static_cast<int>(std::ceil(std::max(ry0, -1e9) - 0.5)));
    const int y1 = std::min(b.yMax(), static_cast<int>(std::ceil(std::min(ry1, 1e9) - 0.5)));
    if (x0 >= x1 || y0 >= y1) return;
    const int w = x1 - x0, h = y1 - y0;
    const Tint tint = MakeTint(state);
    if (tint.a == 0 && (state.blend == BlendMode::Alpha || state.blend == BlendMode::Additive)) return;

    // Tables on this thread, read by every band; row buffers per thread.
    Scratch& s = TheScratch();
    BuildAxis(x0, w, rx0, rx1, u0, u1, image.width, image.wrapU, state.sample, s.cols, s.colFrac);
    BuildAxis(y0, h, ry0, ry1, v0, v1, image.height, image.wrapV, state.sample, s.rows, s.rowFrac);
    const int* cols = s.cols.data();
    const int* rows = s.rows.data();
    const uint16_t* rowFrac = s.rowFrac.data();
    const int64_t pixels = int64_t{w} * h;
    auto dstRow = [&](int y) { return out.Row(y0 + y - oy) + (x0 - ox); };
    auto nextRow = [&](int r0) {
        return image.wrapV == RasterWrap::Repeat ? WrapIndex(r0 + 1, image.height, image.wrapV)
                                                 : std::min(r0 + 1, image.height - 1);
    };

    bool contiguous = true, noFrac = true;
    for (int k = 0; k < w; ++k) {
        contiguous &= cols[k] == cols[0] + k;
        noFrac &= s.colFrac[k] == 0;
    }
    const bool pointX = state.sample == SampleMode::Point || noFrac;

    if (pointX && contiguous) {
        // 1:1 columns: straight from the source rows.
        RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
            std::vector<Color32>& buffer = TheScratch().a;
            for (int y = b0; y < b1; ++y) {
                Color32* dst = dstRow(y);
                const uint16_t fy = rowFrac[y];
                if (fy == 0) {
                    BlendTinted(dst, image.Row(rows[y]) + cols[0], w, state.blend, tint);
                } else {
                    buffer.resize(static_cast<size_t>(w) + 1);
                    BuildRow(image, rows[y], nextRow(rows[y]), fy, cols[0], cols[0] + w - 1, buffer.data());
                    BlendTinted(dst, buffer.data(), w, state.blend, tint);
                }
            }
        });
        return;
    }

    int lo = cols[0], hi = cols[0];
    for (int k = 0; k < w; ++k) lo = std::min(lo, cols[k]), hi = std::max(hi, cols[k]);
    const bool direct = state.blend == BlendMode::Copy && tint.Identity();

    // A patch of one colour stretched over many pixels (the middle of a sliced
    // panel, a plain card): every sample, point or bilinear, is that colour
    // exactly, so it is blended as a fill instead of sampled pixel by pixel.
    const SourceRange read = ReadRange(image, lo, hi, !pointX, rows, rowFrac, h);
    if (Color32 uniform; UniformSource(image, read, pixels, uniform)) {
        RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
            for (int y = b0; y < b1; ++y) BlendColour(dstRow(y), uniform, w, state.blend, tint);
        });
        return;
    }

    if (pointX) {
        // Scaled point sampling (or bilinear that lands on texel centres).
        RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
            Scratch& own = TheScratch();
            own.b.resize(static_cast<size_t>(w));
            for (int y = b0; y < b1; ++y) {
                Color32* dst = dstRow(y);
                const Color32* src = image.Row(rows[y]);
                const uint16_t fy = rowFrac[y];
                int offset = 0;
                if (fy != 0) {
                    own.a.resize(static_cast<size_t>(hi - lo) + 2);
                    BuildRow(image, rows[y], nextRow(rows[y]), fy, lo, hi, own.a.data());
                    src = own.a.data();
                    offset = lo;
                }
                Color32* out = direct ? dst : own.b.data();
                for (int k = 0; k < w; ++k) out[k] = src[cols[k] - offset];
                if (!direct) BlendTinted(dst, out, w, state.blend, tint);
            }
        });
        return;
    }

    if (RowsOfOneColour(image, read, pixels)) {
        // The colour of each drawn row is that of its two source rows blended, as BuildRow blends them.
        RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
            for (int y = b0; y < b1; ++y) {
                const Color32 a = image.Row(rows[y])[read.c0];
                const Color32 c =
                    rowFrac[y] == 0 ? a
                                    : FromBits(Lerp2(Bits(a), Bits(image.Row(nextRow(rows[y]))[read.c0]), rowFrac[y]));
                BlendColour(dstRow(y), c, w, state.blend, tint);
            }
        });
        return;
    }

    // Scaled bilinear: a vertically blended source row, then horizontal taps.
    s.weights.resize(static_cast<size_t>(w));
    for (int k = 0; k < w; ++k) {
        s.cols[k] -= lo;
        s.weights[k] = (static_cast<uint32_t>(s.colFrac[k]) << 16) | (256u - s.colFrac[k]);
    }
    const uint32_t* weights = s.weights.data();
    if (RowsAlike(image, read, pixels)) {
        // One row filtered once (blending a row with its equal leaves it as it is) and blended into every row.
        s.a.resize(static_cast<size_t>(hi - lo) + 2);
        s.c.resize(static_cast<size_t>(w));
        BuildRow(image, rows[0], rows[0], 0, lo, hi, s.a.data());
        HorizontalTaps(s.a.data(), s.cols.data(), weights, w, s.c.data());
        const Color32* filtered = s.c.data();
        RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
            for (int y = b0; y < b1; ++y) BlendTinted(dstRow(y), filtered, w, state.blend, tint);
        });
        return;
    }
    RenderThreads::ForRows(0, h, pixels, [&](int b0, int b1) {
        Scratch& own = TheScratch();
        own.a.resize(static_cast<size_t>(hi - lo) + 2);
        own.b.resize(static_cast<size_t>(w));
        int builtRow = -1;
        uint16_t builtFrac = 0;
        for (int y = b0; y < b1; ++y) {
            const int r0 = rows[y];
            const uint16_t fy = rowFrac[y];
            if (r0 != builtRow || fy != builtFrac) {
                BuildRow(image, r0, nextRow(r0), fy, lo, hi, own.a.data());
                builtRow = r0, builtFrac = fy;
            }
            Color32* dst = dstRow(y);
            Color32* out = direct ? dst : own.b.data();
            HorizontalTaps(own.a.data(), cols, weights, w, out);
            if (!direct) BlendTinted(dst, out, w, state.blend, tint);
        }
    });
}

}  // namespace

void DrawQuad(const RasterTarget& target, const Rect& rect, const RasterImage& image, const Rect& uv,
              const DrawState& state) {
    if (!target.Valid() || !image.Valid()) return;
    QuadPixels(target, 0, 0, ClipBounds(target, state), rect, image, uv, state);
}

void ResampleQuad(const Rect& rect, const RasterImage& image, const Rect& uv, SampleMode sample, const RectInt& area,
                  Color32* out, int stride) {
    if (!image.Valid() || !out || area.Empty() || stride < area.width) return;
    DrawState copy;
    copy.blend = BlendMode::Copy;
    copy.sample = sample;
    QuadPixels(RasterTarget{out, area.width, area.height, stride}, area.x, area.y, area, rect, image, uv, copy);
}

void BlendImage(const RasterTarget& target, int x, int y, const RasterImage& image, const DrawState& state) {
    if (!target.Valid() || !image.Valid()) return;
    const RectInt b = ClipBounds(target, state);
    const int x0 = std::max(b.x, x), x1 = std::min(b.xMax(), x + image.width);
    const int y0 = std::max(b.y, y), y1 = std::min(b.yMax(), y + image.height);
    if (x0 >= x1 || y0 >= y1) return;
    const Tint tint = MakeTint(state);
    RenderThreads::ForRows(y0, y1, int64_t{x1 - x0} * (y1 - y0), [&](int b0, int b1) {
        for (int row = b0; row < b1; ++row)
            BlendTinted(target.Row(row) + x0, image.Row(row - y) + (x0 - x), x1 - x0, state.blend, tint);
    });
}

void MultiplyColors(Color32* pixels, int n, Color tint) {
    const Tint t{ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
    if (!t.Identity()) Modulate(pixels, pixels, n, t);
}

void MultiplyColors(Color32* pixels, const Color* tints, int n) {
    for (int i = 0; i < n; ++i) {
        const Color& k = tints[i];
        if (k.r >= 1 && k.g >= 1 && k.b >= 1 && k.a >= 1) continue;
        Color32& p = pixels[i];
        p = {static_cast<uint8_t>(Div255(p.r * ToByte(k.r))), static_cast<uint8_t>(Div255(p.g * ToByte(k.g))),
             static_cast<uint8_t>(Div255(p.b * ToByte(k.b))), static_cast<uint8_t>(Div255(p.a * ToByte(k.a)))};
    }
}

Color32 Sample(const RasterImage& image, Vector2 uv, SampleMode mode) {
    if (!image.Valid()) return {};
    return BilinearAt(image, uv.x, uv.y, mode == SampleMode::Bilinear);
}

void SampleSpan(const RasterImage& image, const Vector2* uv, int n, SampleMode mode, Color32* out) {
    if (!image.Valid()) {
        std::fill_n(out, n, Color32{});
        return;
    }
    const bool bilinear = mode == SampleMode::Bilinear;
    for (int i = 0; i < n; ++i) out[i] = BilinearAt(image, uv[i].x, uv[i].y, bilinear);
}

void RasterizeTriangle(const RasterTarget& target, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                       const DrawState& state, SpanShader shader, bool perspective) {
    if (!target.Valid()) return;
    const double ax = a.position.x, ay = a.position.y;
    const double e1x = b.position.x - ax, e1y = b.position.y - ay;
    const double e2x = c.position.x - ax, e2y = c.position.y - ay;
    const double area = e1x * e2y - e2x * e1y;
    if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) return;
    const RectInt bounds = ClipBounds(target, state);
    if (bounds.Empty()) return;

    const double minY = std::min({a.position.y, b.position.y, c.position.y});
    const double maxY = std::max({a.position.y, b.position.y, c.position.y});
    const int yBegin = std::max(bounds.y, static_cast<int>(std::ceil(std::max(minY, -1e9) - 0.5)));
    const int yEnd = std::min(bounds.yMax(), static_cast<int>(std::ceil(std::min(maxY, 1e9) - 0.5)));
    if (yBegin >= yEnd) return;

    // Edges ordered by (y, x) so that two triangles sharing an edge compute
    // exactly the same crossings and never both draw a pixel.
    struct Edge {
        double x0, y0, x1, y1, slope;
    };
    Edge edges[3];
    const RasterVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        Vector2 p = v[i]->position, q = v[(i + 1) % 3]->position;
        if (q.y < p.y || (q.y == p.y && q.x < p.x)) std::swap(p, q);
        edges[i] = {p.x, p.y, q.x, q.y,
                    q.y != p.y ? (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y) : 0};
    }

    // Barycentric weights of b and c as planes over the screen: l = l0 + dx*x + dy*y.
    const double l1dx = e2y / area, l1dy = -e2x / area;
    const double l2dx = -e1y / area, l2dy = e1x / area;
    // Attributes (u, v, r, g, b, a, q), premultiplied by q = 1/w for perspective.
    double fa[7] = {a.uv.x, a.uv.y, a.color.r, a.color.g, a.color.b, a.color.a, 1.0};
    double fb[7] = {b.uv.x, b.uv.y, b.color.r, b.color.g, b.color.b, b.color.a, 1.0};
    double fc[7] = {c.uv.x, c.uv.y, c.color.r, c.color.g, c.color.b, c.color.a, 1.0};
    if (perspective) {
        const double qa = 1.0 / a.w, qb = 1.0 / b.w, qc = 1.0 / c.w;
        if (!std::isfinite(qa) || !std::isfinite(qb) || !std::isfinite(qc)) return;
        for (int k = 0; k < 7; ++k) fa[k] *= qa, fb[k] *= qb, fc[k] *= qc;
    }
    const bool flatColor = a.color == b.color && b.color == c.color;
    const int attrCount = flatColor ? 2 : 6;
    // Per-pixel steps along x, and the planes' slopes.
    double ddx[7], d1[7], d2[7];
    for (int k = 0; k < 7; ++k) {
        d1[k] = fb[k] - fa[k], d2[k] = fc[k] - fa[k];
        ddx[k] = d1[k] * l1dx + d2[k] * l2dx;
    }

    const Tint tint = MakeTint(state);
    const double minX = std::min({a.position.x, b.position.x, c.position.x});
    const double maxX = std::max({a.position.x, b.position.x, c.position.x});
    const int64_t spanWidth = std::clamp<int64_t>(
        static_cast<int64_t>(std::ceil(std::min(maxX, 1e9))) - static_cast<int64_t>(std::floor(std::max(minX, -1e9))),
        0, bounds.width);
    // About half the bounding box is inside the triangle.
    const int64_t pixels = spanWidth * (yEnd - yBegin) / 2;

    RenderThreads::ForRows(yBegin, yEnd, pixels, [&](int bandBegin, int bandEnd) {
        Vector2 uvs[MaxSpan];
        Color cols[MaxSpan];
        Color32 out[MaxSpan];
        float lane[7][MaxSpan];
        if (flatColor) std::fill_n(cols, MaxSpan, a.color);

        for (int y = bandBegin; y < bandEnd; ++y) {
            const double yc = y + 0.5;
            double xs[2];
            int found = 0;
            for (auto& e : edges)
                if (e.y0 <= yc && yc < e.y1 && found < 2) xs[found++] = e.x0 + (yc - e.y0) * e.slope;
            if (found < 2) continue;
            const double xl = std::min(xs[0], xs[1]), xr = std::max(xs[0], xs[1]);
            const int xBegin = std::max(bounds.x, static_cast<int>(std::ceil(std::max(xl, -1e9) - 0.5)));
            const int xEnd = std::min(bounds.xMax(), static_cast<int>(std::ceil(std::min(xr, 1e9) - 0.5)));
            for (int x = xBegin; x < xEnd; x += MaxSpan) {
                const int n = std::min(MaxSpan, xEnd - x);
                const double px = x + 0.5 - ax, py = yc - ay;
                const double l1 = l1dx * px + l1dy * py, l2 = l2dx * px + l2dy * py;
                // Start values in double, then start + i * step in float: exact
                // enough over one span and free of accumulated drift.
                auto fillLane = [&](int k) {
                    const float start = static_cast<float>(fa[k] + d1[k] * l1 + d2[k] * l2);
                    const float step = static_cast<float>(ddx[k]);
                    float* dst = lane[k];
                    for (int i = 0; i < n; ++i) dst[i] = start + static_cast<float>(i) * step;
                };
                for (int k = 0; k < attrCount; ++k) fillLane(k);
                if (perspective) {
                    fillLane(6);
                    for (int i = 0; i < n; ++i) {
                        const float inv = lane[6][i] != 0.0f ? 1.0f / lane[6][i] : 0.0f;
                        for (int k = 0; k < attrCount; ++k) lane[k][i] *= inv;
                    }
                }
                for (int i = 0; i < n; ++i) uvs[i] = {lane[0][i], lane[1][i]};
                if (!flatColor)
                    for (int i = 0; i < n; ++i) cols[i] = {lane[2][i], lane[3][i], lane[4][i], lane[5][i]};
                FragmentSpan span{x, y, n, uvs, cols};
                shader(span, out);
                BlendTinted(target.Row(y) + x, out, n, state.blend, tint);
            }
        }
    });
}

void DrawTriangles(const RasterTarget& target, const RasterVertex* vertices, int count, const RasterImage* image,
                   const DrawState& state) {
    if (!target.Valid() || !vertices) return;
    const bool textured = image && image->Valid();
    auto shade = [&](const FragmentSpan& span, Color32* out) {
        if (textured)
            SampleSpan(*image, span.uv, span.count, state.sample, out);
        else
            std::fill_n(out, span.count, Color32{255, 255, 255, 255});
        MultiplyColors(out, span.color, span.count);
    };
    for (int i = 0; i + 2 < count; i += 3)
        RasterizeTriangle(target, vertices[i], vertices[i + 1], vertices[i + 2], state, shade, false);
}

}  // namespace Platform::Raster
