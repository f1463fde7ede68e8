/*
 * Converts between a colour category and its name through one table indexed by the enumeration's
 * value.
 */
#include "painting/SandPenController.h"

namespace {
// The order must follow the enumerators, because both lookups use the index as the value: Names[3]
// is "Pink", category 3.
constexpr const char* Names[SandPenController::ColorCategoryCount] = {
    "None", "White", "Black", "Pink", "Brown", "Turquoise", "Blue",
    "Green", "OliveGreen", "Orange", "Red", "Yellow", "Purple"};
}

const char* SandPenController::ColorCategoryName(ColorCategory category) {
    const int i = static_cast<int>(category);
    return i >= 0 && i < ColorCategoryCount ? Names[i] : "";
}

std::optional<SandPenController::ColorCategory> SandPenController::ParseColorCategory(std::string_view name) {
    for (int i = 0; i < ColorCategoryCount; ++i)
        if (name == Names[i]) return static_cast<ColorCategory>(i);
    return std::nullopt;
}
