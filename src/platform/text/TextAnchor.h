/*
 * Choices for aligning text in its rectangle and for treating text that overflows it.
 */
#pragma once

namespace Platform {

// The order matters: LayoutAt reads the column as value % 3 and the row as value / 3.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

}  // namespace Platform
