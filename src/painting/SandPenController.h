#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

// A sand pen of one colour. This is the part the catalogue and the projects
// need (its colour category and the category names, which are the fill-level
// keys and the pen names); pouring and draining come with the drawing scene.
class SandPenController : public Platform::Component {
public:
    enum class ColorCategory {
        None = 0,  // the peeler
        White,
        Black,
        Pink,
        Brown,
        Turquoise,
        Blue,
        Green,
        OliveGreen,
        Orange,
        Red,
        Yellow,
        Purple,
    };
    static constexpr int ColorCategoryCount = 13;

    // "None", "White", ... exactly as the enumeration names them.
    static const char* ColorCategoryName(ColorCategory category);
    static std::optional<ColorCategory> ParseColorCategory(std::string_view name);

    ColorCategory GetColorCategory() const { return colorCategory; }
    ColorCategory Category() const { return colorCategory; }
    Platform::Color GetColor() const { return color; }

    // Scene values.
    ColorCategory colorCategory = ColorCategory::None;
    Platform::Color color{1, 1, 1, 1};
};
