/*
 * Shared choices for what triggers a tween, which way it plays and how it treats the object's
 * enabled state.
 */
#pragma once

namespace Mervanta::Utilities::Deprecated::Tweens::AnimationOrTween {

enum class Trigger { OnClick, OnHover, OnPress, OnHoverTrue, OnHoverFalse, OnPressTrue, OnPressFalse, OnActivate };
enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };
enum class EnableCondition { DoNothing = 0, EnableThenPlay, IgnoreDisabledState };
// Numbered like Direction: -1 for reverse, 1 for forward.
enum class DisableCondition { DisableAfterReverse = -1, DoNotDisable = 0, DisableAfterForward = 1 };

}  // namespace Mervanta::Utilities::Deprecated::Tweens::AnimationOrTween
