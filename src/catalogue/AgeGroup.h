#pragma once
#include <cstdint>
#include <string>

// An age range an album is meant for.
class AgeGroup {
public:
    AgeGroup() = default;
    AgeGroup(int32_t from, int32_t to) : fromAge(from), toAge(to) {}

    // "fromAge-toAge", for example "3-6".
    std::string ToString() const { return std::to_string(fromAge) + "-" + std::to_string(toAge); }

    int32_t fromAge = 0;
    int32_t toAge = 0;
};
