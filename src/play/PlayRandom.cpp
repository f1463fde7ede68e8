/*
 * Supplies the mini-games' random numbers from one engine shared by all callers, so a fixed seed
 * makes a whole run repeatable.
 */
#include <cstdlib>
#include <string>

#include "play/PlayMemory.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace Tivolanti::Play {

std::mt19937& PlayRandom() {
    static std::mt19937 engine = [] {
        if (const char* s = std::getenv("TIVOLANTI_RANDOM_SEED"); s && *s) {
            char* end = nullptr;
            unsigned long v = std::strtoul(s, &end, 10);
            // The seed counts only when the entire text is a number: "42" is used, while "42x"
            // falls through to a random seed.
            if (end && *end == 0) return std::mt19937(uint32_t(v));
        }
        return std::mt19937(std::random_device{}());
    }();
    return engine;
}

void SeedPlayRandom(uint32_t seed) { PlayRandom().seed(seed); }

float RandomRange(float min, float max) {
    // The distribution requires min not to exceed max; this form also turns away NaN.
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(PlayRandom());
}

int RandomInt(int minInclusive, int maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(PlayRandom());
}

}  // namespace Tivolanti::Play
