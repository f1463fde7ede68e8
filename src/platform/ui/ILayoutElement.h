#pragma once
#include "platform/core/Math.h"

namespace Platform::UI {

// Something that knows the size it would like to have (for size fitters).
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual Vector2 PreferredLayoutSize() = 0;
};

}  // namespace Platform::UI
