#pragma once
#include "platform/ui/Shadow.h"

namespace Platform::UI {

// Four copies around the graphic: an outline.
class Outline : public Shadow {
public:
    int OffsetCount() const override { return 4; }
    Vector2 Offset(int i) const override {
        const Vector2 d = effectDistance;
        const Vector2 all[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        return all[i & 3];
    }
};

}  // namespace Platform::UI
