#pragma once
#include <vector>

#include "catalogue/DrawingSelectionRoot.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

namespace Tivolanti::UI {

// A row of dots under the drawing pages, one per page, the page in view
// marked, so a child sees that there is more to swipe to. Hidden for one page.
class PageDots : public Platform::Component {
public:
    int ShownPages() const { return shownPages; }
    int ShownPage() const { return shownPage; }

    // Scene values.
    Platform::Ref<DrawingSelectionRoot> root;
    Platform::Ref<Platform::Sprite> dotSprite;
    float dotSize = 22;
    float dotSpacing = 14;
    Platform::Color currentColor = Platform::Color::White();
    Platform::Color otherColor = Platform::Color(1, 1, 1, 0.45f);

protected:
    void LateUpdate() override;

private:
    void Rebuild(int pages);
    std::vector<Platform::Ref<Platform::UI::Image>> dots;
    int shownPages = -1;
    int shownPage = -1;
};

}  // namespace Tivolanti::UI
