#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/text/TextAnchor.h"
#include "platform/ui/ILayoutElement.h"
#include "platform/ui/LayoutController.h"
#include "platform/ui/RectOffset.h"

namespace Platform::UI {

// Places its active children in a grid of equal cells: row by row (or column
// by column) from startCorner, inside the padding, with the grid block
// aligned by childAlignment. Children get top-left anchors and the cell size.
class GridLayoutGroup : public Component, public ILayoutController, public ILayoutElement {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    RectOffset padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    // Width for the columns it would use and height for the rows that follow.
    Vector2 PreferredLayoutSize() override;

private:
    void CellCounts(int childCount, float width, float height, int& cellsX, int& cellsY) const;
};

}  // namespace Platform::UI
