#pragma once
#include <cstdint>

// A cheap integer mixer for per-pixel noise: grain patterns must look random
// yet be the same on every run.
namespace PixelHash {

inline uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

}  // namespace PixelHash
