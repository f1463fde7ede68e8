/*
 * Drives scripted pointer input over one shape cell in a sideways list and checks who reacts: the
 * list moves its content for a sideways drag, and the shape raises its drag event for an upward
 * one. The fixture wires counters to the shape's events; the tests compare them, or the content's
 * x, after a few frames.
 */
#include <gtest/gtest.h>

#include "maker/DrawingMakerShape.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UIFixture.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// A sideways-scrolling shape list, 400 x 200 at (100, 100), over content twice
// as wide, with one shape of 150 x 150 in its first cell; real pointer input.
class DrawingMakerShapeListTest : public UITest::UIFixture {
protected:
    DrawingMakerShapeListTest() {
        auto& view = Box("List", {100, 100, 400, 200});
        list = &view.AddComponent<ScrollRect>();
        list->vertical = false;
        list->inertia = false;
        auto& c = Box("Content", {0, 0, 800, 200}, &view);
        content = c.rectTransform();
        list->content = content;
        auto& cell = Box("Cell", {10, 25, 150, 150}, &c);
        shape = &cell.AddComponent<DrawingMakerShape>();
        shape->scrollRect = list;
        shape->DraggedEvent.Add([this](DrawingMakerShape*, PointerEventData*) { ++dragged; });
        shape->PointerEntered.Add([this](DrawingMakerShape*) { ++entered; });
        shape->PointerExited.Add([this](DrawingMakerShape*) { ++exited; });
        Step();
    }
    float X() const { return content->anchoredPosition().x; }

    ScrollRect* list = nullptr;
    RectTransform* content = nullptr;
    DrawingMakerShape* shape = nullptr;
    int dragged = 0, entered = 0, exited = 0;
};

TEST_F(DrawingMakerShapeListTest, ASidewaysDragOnAShapeScrollsTheList) {
    const float before = X();
    // 120 units left against 5 up: the sideways part wins, so the content's x falls and the
    // shape's own drag event stays silent.
    script.Drag({{200, 200}, {80, 205}}, 8);
    StepFrames(2);
    EXPECT_LT(X(), before - 50);
    EXPECT_EQ(dragged, 0);
}

TEST_F(DrawingMakerShapeListTest, AnUpwardDragIsRaisedAndADisabledListStaysPut) {
    list->SetEnabled(false);
    const float before = X();
    script.Drag({{200, 200}, {190, 400}}, 8);
    StepFrames(2);
    EXPECT_GT(dragged, 0);
    EXPECT_EQ(X(), before);
}

TEST_F(DrawingMakerShapeListTest, HoverIsRaisedOnEnterAndExit) {
    // The pointer starts outside the list, which begins at (100, 100). The cell spans 110 to 260
    // in x and 125 to 275 in y, so the move to (200, 200) is a real entry.
    script.Press({50, 50});
    StepFrames(2);
    script.MoveTo({200, 200});
    StepFrames(2);
    EXPECT_EQ(entered, 1);
    script.MoveTo({700, 700});
    StepFrames(2);
    EXPECT_EQ(exited, 1);
    script.Release();
    StepFrames(2);
}

}  // namespace
