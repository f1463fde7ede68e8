#include "platform/backend/HeadlessBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"

namespace Platform {

HeadlessBackend::HeadlessBackend(Vector2Int screenSize, float frameSeconds)
    : size_(std::max(screenSize.x, 1), std::max(screenSize.y, 1)),
      frameSeconds_(std::isfinite(frameSeconds) && frameSeconds > 0 ? frameSeconds : 1.0f / 60.0f) {
    Renderer::SetScreenSize(size_.x, size_.y);
    // Scripted runs use the mouse unless the script says otherwise; both are there.
    InputSystem::SetMousePresent(true);
    InputSystem::SetTouchSupported(true);
}

}  // namespace Platform
