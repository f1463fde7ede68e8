#pragma once
// Checks of a screen's layout for scene tests: every control a player can
// press lies on the screen, at any window size.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace Platform {
class SceneObject;
}

namespace TestSupport {

// The screen rectangle of a user-interface object in pixels (origin
// bottom-left): the bounds of its four corners, rotation and scale included.
Platform::Rect ScreenRectOf(const Platform::SceneObject& object);
Platform::Vector2 ScreenCentreOf(const Platform::SceneObject& object);
// The part of it that is not clipped away by a RectMask2D or Mask above it;
// empty (width or height 0) when nothing of it shows.
Platform::Rect VisibleScreenRectOf(const Platform::SceneObject& object);

// "Canvas/Controls/Sand": the names from the root down.
std::string PathOf(const Platform::SceneObject& object);

// The first active object with a RectTransform whose path ends in `path`
// ("Red", "Pens/Red", "Canvas/Pens/Red"); none when there is no such object.
Platform::SceneObject* FindUI(std::string_view path);

// Window sizes every screen is tried at: portrait and landscape, small
// laptops and tablets up to a large desktop.
inline constexpr Platform::Vector2Int CommonScreenSizes[] = {
    {600, 800}, {800, 600}, {1024, 600}, {1280, 800}, {1366, 768}, {1920, 1080}, {2560, 1440},
};

struct LayoutOffender {
    std::string path;
    Platform::Rect rect;  // the visible screen rectangle
};

// Every active and enabled Button and Toggle whose visible rectangle is not
// wholly inside a screen of that size (by more than `tolerance` pixels).
// Controls clipped away entirely (entries scrolled out of a list) do not
// count; the part of a list entry that shows does.
std::vector<LayoutOffender> ButtonsOutsideScreen(Platform::Vector2Int screen, float tolerance = 0.5f);
// The same for the renderer's screen.
std::vector<LayoutOffender> ButtonsOutsideScreen();
// The number of active and enabled Buttons and Toggles (so a check does not pass on an empty screen).
int CountButtons();

// One line per offender, for a test's failure message.
std::string Describe(const std::vector<LayoutOffender>& offenders);

}  // namespace TestSupport
