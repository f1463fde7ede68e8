/*
 * Checks where a grid puts its children and how tall a fitter makes the grid's panel. A test
 * builds a panel of small boxes, sets the grid's fields and calls Step once, so that layout has
 * run before anything is measured. TopLeftOffset then turns a child's local position into a
 * distance from the panel's upper-left corner, which lets the expected values be worked out from
 * padding, cell size and spacing.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class GridLayoutGroupTest : public UITest::UIFixture {
protected:
    // A 500 x 400 panel with n children; returns the panel.
    SceneObject& Panel(int n) {
        auto& panel = Box("Panel", {0, 0, 500, 400});
        // The boxes start at 10 x 10, so a width of 100 after the layout shows that the grid
        // resized them.
        for (int i = 0; i < n; ++i) Box("Cell" + std::to_string(i), {0, 0, 10, 10}, &panel);
        return panel;
    }
    // A child's lower-left corner relative to the panel's upper-left corner (y down).
    static Vector2 TopLeftOffset(SceneObject& panel, int i) {
        RectTransform* c = panel.Child(size_t(i))->rectTransform();
        Rect pr = panel.rectTransform()->rect();
        Vector3 lp = c->localPosition();
        Rect r = c->rect();
        // A rect is relative to its own pivot, so position plus rect edge gives the child's edge
        // in the panel's space whatever the pivots are. The top edge is subtracted from the
        // panel's top because y grows upwards there. Rotation and scale are not taken into
        // account.
        return {lp.x + r.x - pr.x, pr.yMax() - (lp.y + r.yMax())};
    }
};

TEST_F(GridLayoutGroupTest, CellsFollowTheirRules) {
    struct Case {
        const char* name;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        GridLayoutGroup::Constraint constraint;
        int count;
        // Alignment places the block of cells as a whole, while the start corner sets the order
        // inside it: from the upper right, child 0 is at x 10 + 2 * 105 = 220, not at 370 against
        // the right padding.
        TextAnchor align;
        int children;
        std::vector<std::pair<int, Vector2>> expected;  // child, (x from left, y from top) of its top-left corner
    } cases[] = {
        // Padding left 10, top 20; cells 100 x 50; spacing 5 x 8.
        {"three columns",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         3,
         TextAnchor::UpperLeft,
         7,
         {{0, {10, 20}}, {1, {115, 20}}, {2, {220, 20}}, {3, {10, 78}}, {6, {10, 136}}}},
        {"from the upper right",
         GridLayoutGroup::Corner::UpperRight,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         3,
         TextAnchor::UpperLeft,
         4,
         {{0, {220, 20}}, {2, {10, 20}}, {3, {220, 78}}}},
        {"columns first",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         GridLayoutGroup::Constraint::FixedRowCount,
         2,
         TextAnchor::UpperLeft,
         5,
         {{0, {10, 20}}, {1, {10, 78}}, {2, {115, 20}}, {4, {220, 20}}}},
        {"from the lower left",
         GridLayoutGroup::Corner::LowerLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::UpperLeft,
         4,
         {{0, {10, 78}}, {2, {10, 20}}}},
        // Flexible: (500 - 10 - 30 + 5) / 105 = 4 columns.
        {"flexible",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::Flexible,
         0,
         TextAnchor::UpperLeft,
         6,
         {{3, {325, 20}}, {4, {10, 78}}}},
        // Centred block of 2 x 1 cells (205 x 50) in the 460 x 370 inside the padding.
        {"centred",
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         GridLayoutGroup::Constraint::FixedColumnCount,
         2,
         TextAnchor::MiddleCenter,
         2,
         {{0, {10 + 127.5f, 20 + 160}}, {1, {10 + 127.5f + 105, 20 + 160}}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& panel = Panel(c.children);
        auto& grid = panel.AddComponent<GridLayoutGroup>();
        // The order is left, right, top, bottom, which leaves 460 x 370 for the cells.
        grid.padding = {10, 30, 20, 10};
        grid.cellSize = {100, 50};
        grid.spacing = {5, 8};
        grid.startCorner = c.corner;
        grid.startAxis = c.axis;
        grid.constraint = c.constraint;
        grid.constraintCount = c.count;
        grid.childAlignment = c.align;
        Step();
        for (auto& [child, at] : c.expected) {
            Vector2 got = TopLeftOffset(panel, child);
            EXPECT_NEAR(got.x, at.x, 1e-3f) << "child " << child;
            EXPECT_NEAR(got.y, at.y, 1e-3f) << "child " << child;
            EXPECT_EQ(panel.Child(size_t(child))->rectTransform()->rect().width, 100);
        }
        // The next case builds its own panel; both references are dead from here on.
        Object::DestroyImmediate(&panel);
    }
}

TEST_F(GridLayoutGroupTest, InactiveChildrenLeaveNoGap) {
    auto& panel = Panel(3);
    auto& grid = panel.AddComponent<GridLayoutGroup>();
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    panel.Child(0)->SetActive(false);
    Step();
    EXPECT_NEAR(TopLeftOffset(panel, 1).x, 0, 1e-3f);
    // Cell size and spacing keep their defaults in this test, so the 100 depends on those two
    // adding up to 100 across.
    EXPECT_NEAR(TopLeftOffset(panel, 2).x, 100, 1e-3f);
}

TEST_F(GridLayoutGroupTest, AFitterGrowsTheContentWithItsRows) {
    auto& panel = Panel(7);
    auto& grid = panel.AddComponent<GridLayoutGroup>();
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 3;
    grid.cellSize = {100, 50};
    grid.spacing = {0, 10};
    grid.padding = {0, 0, 5, 5};
    // Seven cells in three columns need three rows, so the height goes from 400 to 180. The
    // horizontal fit is not set, and the width must stay at 500.
    panel.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Step();
    EXPECT_NEAR(panel.rectTransform()->rect().height, 5 + 3 * 50 + 2 * 10 + 5, 1e-3f);
    EXPECT_NEAR(panel.rectTransform()->rect().width, 500, 1e-3f);
}

}  // namespace
