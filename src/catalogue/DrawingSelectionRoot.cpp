/*
 * Builds the list of page components on first use, then answers from it for the entry total and
 * for scrolling to a page.
 */
#include "catalogue/DrawingSelectionRoot.h"

#include "platform/scene/SceneObject.h"

using namespace Platform;
using Mervanta::Utilities::Collections::ChildComponentList;

namespace Tivolanti::UI {

ChildComponentList<DrawingEntriesPage>& DrawingSelectionRoot::Pages() {
    if (!pages) pages = std::make_shared<ChildComponentList<DrawingEntriesPage>>(pageContainer.Get(), true, false);
    return *pages;
}

int DrawingSelectionRoot::NumberOfDrawingEntries() {
    int n = 0;
    for (DrawingEntriesPage* page : Pages().Components()) n += page->NumberOfDrawingEntries();
    return n;
}

void DrawingSelectionRoot::CenterOnPage(int index) {
    UICenterOnClosestChild* centring = pageCentering.Get();
    auto list = Pages().Components();
    // Without a centring component, or with an index outside the list (-1, or 3 for three pages),
    // the view stays where it is.
    if (!centring || index < 0 || size_t(index) >= list.size()) return;
    centring->CenterOn(&list[size_t(index)]->transform(), false);
}

}  // namespace Tivolanti::UI
