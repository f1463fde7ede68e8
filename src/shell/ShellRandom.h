#pragma once
#include <cstdint>
#include <random>

namespace Tivolanti::UI {

// The shell's random numbers (gate questions and answer order, random
// music). Seeded from the system, or from TIVOLANTI_RANDOM_SEED so that a
// scripted run of the program repeats exactly.
std::mt19937& ShellRandom();
void SeedShellRandom(uint32_t seed);
// Uniform in 0 … count − 1 (count ≥ 1).
size_t RandomIndex(size_t count);

}  // namespace Tivolanti::UI
