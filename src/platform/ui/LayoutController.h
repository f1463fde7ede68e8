#pragma once

namespace Platform::UI {

// Components that size or place rectangles. The canvas update runs them top
// down (parents before children), size fitters before groups on one object.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayout() = 0;
    // Lower runs first on the same object.
    virtual int LayoutPriority() const { return 1; }
};

}  // namespace Platform::UI
