#pragma once
#include <memory>

#include "catalogue/DrawingEntriesPage.h"
#include "foundation/ChildComponentList.h"
#include "shell/CanvasRoot.h"
#include "shell/Foldouts.h"
#include "shell/Popups.h"

namespace Tivolanti::UI {

// The drawing pages: their container (the content of a horizontal scroll
// view), the page centring and the delete question.
class DrawingSelectionRoot : public CanvasRoot {
public:
    DrawingSelectionRoot() = default;
    DrawingSelectionRoot(const DrawingSelectionRoot& other)
        : CanvasRoot(other),
          pageContainer(other.pageContainer),
          pageCentering(other.pageCentering),
          deleteDrawingAlertPopup(other.deleteDrawingAlertPopup) {}

    Platform::SceneObject* PageContainer() const { return pageContainer.Get(); }
    Mervanta::Utilities::Collections::ChildComponentList<DrawingEntriesPage>& Pages();
    UICenterOnClosestChild* PageCentering() const { return pageCentering.Get(); }
    AlertPopupController* DeleteDrawingAlertPopup() const { return deleteDrawingAlertPopup.Get(); }
    int NumberOfDrawingEntries();
    // Scrolls (animated) to the page when there is one.
    void CenterOnPage(int index);

    // Scene values.
    Platform::Ref<Platform::SceneObject> pageContainer;
    Platform::Ref<UICenterOnClosestChild> pageCentering;
    Platform::Ref<AlertPopupController> deleteDrawingAlertPopup;

private:
    std::shared_ptr<Mervanta::Utilities::Collections::ChildComponentList<DrawingEntriesPage>> pages;
};

}  // namespace Tivolanti::UI
