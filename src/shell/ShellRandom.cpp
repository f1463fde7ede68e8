/*
 * Keeps one generator for the shell, seeded on first use.
 */
#include "shell/ShellRandom.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace Tivolanti::UI {

std::mt19937& ShellRandom() {
    static std::mt19937 rng = [] {
        if (const char* s = std::getenv("TIVOLANTI_RANDOM_SEED")) {
            uint32_t seed = 0;
            auto [end, ec] = std::from_chars(s, s + std::strlen(s), seed);
            // The whole value must be a number: "12x" stops at the x and falls through to a system
            // seed.
            if (ec == std::errc() && *end == 0) return std::mt19937(seed);
        }
        std::random_device rd;
        return std::mt19937(rd());
    }();
    return rng;
}

void SeedShellRandom(uint32_t seed) { ShellRandom().seed(seed); }

size_t RandomIndex(size_t count) {
    // Also covers 0, where count - 1 would wrap round to the largest size_t.
    if (count <= 1) return 0;
    return std::uniform_int_distribution<size_t>(0, count - 1)(ShellRandom());
}

}  // namespace Tivolanti::UI
