#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/LayoutController.h"

namespace Platform::UI {

// Resizes its rectangle to what its layout group or graphic would like
// (a scroll view's content growing with its grid, a label with its text).
class ContentSizeFitter : public Component, public ILayoutController {
public:
    enum class FitMode { Unconstrained, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayout() override;
    int LayoutPriority() const override { return 0; }
};

}  // namespace Platform::UI
