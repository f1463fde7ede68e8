/*
 * Lays out children in equal cells in two steps: CellCounts finds how many columns and rows are
 * allowed, then SetLayout shrinks that to the block the children fill, aligns it and places each
 * child by its index. PreferredLayoutSize works out its own counts from the present width, so its
 * height depends on the width being set first.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform::UI {

namespace {
// Children that are inactive, destroyed or without a RectTransform take no cell, so the rest close
// up in child order.
std::vector<RectTransform*> LayoutChildren(const SceneObject& o) {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        SceneObject* c = o.Child(i);
        if (!c->ActiveSelf() || c->IsDestroyed()) continue;
        if (auto* rt = c->rectTransform()) out.push_back(rt);
    }
    return out;
}

// Rounds up for positive b: 7 children in rows of 3 give (7 + 3 - 1) / 3 = 3 rows.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }
}  // namespace

void GridLayoutGroup::CellCounts(int n, float width, float height, int& cellsX, int& cellsY) const {
    cellsX = cellsY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellsX = std::max(1, constraintCount);
        cellsY = std::max(1, CeilDiv(n, cellsX));
    } else if (constraint == Constraint::FixedRowCount) {
        cellsY = std::max(1, constraintCount);
        cellsX = std::max(1, CeilDiv(n, cellsY));
    } else {
        // Cells have one gap fewer than their number, so one spacing is added to the room before
        // dividing. A width of 320 with no padding, cells of 100 and gaps of 10 gives 330 / 110 =
        // 3. The 0.001 keeps an exact fit from being rounded down.
        const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        cellsX = stepX <= 0
                     ? INT_MAX
                     : std::max(1, int(std::floor((width - float(padding.horizontal()) + spacing.x + 0.001f) / stepX)));
        cellsY = stepY <= 0
                     ? INT_MAX
                     : std::max(1, int(std::floor((height - float(padding.vertical()) + spacing.y + 0.001f) / stepY)));
    }
}

void GridLayoutGroup::SetLayout() {
    RectTransform* self = sceneObject().rectTransform();
    if (!self) return;
    std::vector<RectTransform*> children = LayoutChildren(sceneObject());
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const Rect r = self->rect();
    int cellsX, cellsY;
    CellCounts(n, r.width, r.height, cellsX, cellsY);
    // The corner's value splits into a right bit and a lower bit: LowerRight, 3, gives 1 and 1.
    const int cornerX = int(startCorner) % 2, cornerY = int(startCorner) / 2;
    int perMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMainAxis = cellsX;
        // Only cells in use count for the alignment: 2 children with room for 5 columns make a
        // block 2 wide, which can then be centred.
        actualX = std::clamp(cellsX, 1, n);
        actualY = std::clamp(cellsY, 1, CeilDiv(n, perMainAxis));
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, n);
        actualX = std::clamp(cellsX, 1, CeilDiv(n, perMainAxis));
    }
    const Vector2 required(float(actualX) * cellSize.x + float(actualX - 1) * spacing.x,
                           float(actualY) * cellSize.y + float(actualY - 1) * spacing.y);
    // Offsets from the left and from the top edge.
    const float alignX = float(int(childAlignment) % 3) * 0.5f, alignY = float(int(childAlignment) / 3) * 0.5f;
    // Shares out the space left over: a width of 500 with a block of 320, no padding and alignX
    // 0.5 starts at 90.
    const float startX = float(padding.left) + (r.width - required.x - float(padding.horizontal())) * alignX;
    const float startY = float(padding.top) + (r.height - required.y - float(padding.vertical())) * alignY;
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal)
            px = i % perMainAxis, py = i / perMainAxis;
        else
            px = i / perMainAxis, py = i % perMainAxis;
        // Mirrors within the used block, so with 3 columns the first child goes to column 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform* c = children[size_t(i)];
        c->SetAnchors({0, 1}, {0, 1});
        c->SetSizeDelta(cellSize);
        const Vector2 pivot = c->pivot();
        const float x = startX + (cellSize.x + spacing.x) * float(px);
        const float y = startY + (cellSize.y + spacing.y) * float(py);
        // The position is that of the pivot, with y pointing up from the top edge. The first cell
        // of 100 by 100 with a centred pivot lands at (50, -50).
        c->SetAnchoredPosition({x + cellSize.x * pivot.x, -y - cellSize.y * (1 - pivot.y)});
    }
}

Vector2 GridLayoutGroup::PreferredLayoutSize() {
    RectTransform* self = sceneObject().rectTransform();
    const int n = static_cast<int>(LayoutChildren(sceneObject()).size());
    int cols, rows;
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        // Without children this is 0 rows, which leaves just the padding as height.
        rows = CeilDiv(n, cols);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = CeilDiv(n, rows);
    } else {
        // Columns that fit the present width; rows as many as needed.
        const float width = self ? self->rect().width : 0;
        const float stepX = cellSize.x + spacing.x;
        cols = stepX <= 0
                   ? std::max(1, n)
                   : std::max(1, int(std::floor((width - float(padding.horizontal()) + spacing.x + 0.001f) / stepX)));
        rows = CeilDiv(n, cols);
    }
    auto extent = [](int count, float cell, float gap) {
        // Zero cells must give zero, not a negative gap.
        return count > 0 ? float(count) * cell + float(count - 1) * gap : 0.0f;
    };
    return {float(padding.horizontal()) + extent(cols, cellSize.x, spacing.x),
            float(padding.vertical()) + extent(rows, cellSize.y, spacing.y)};
}

}  // namespace Platform::UI
