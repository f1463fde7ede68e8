#include "platform/backend/HeadlessBackend.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/CanvasScaler.h"

namespace Platform {

HeadlessBackend::HeadlessBackend(Vector2Int screenSize, float frameSeconds)
    : size_(std::clamp(screenSize.x, 1, MaxImageDimension), std::clamp(screenSize.y, 1, MaxImageDimension)),
      frameSeconds_(std::isfinite(frameSeconds) && frameSeconds > 0 ? frameSeconds : 1.0f / 60.0f) {
    Renderer::SetScreenSize(size_.x, size_.y);
    UI::CanvasScaler::SetDisplayScale(1.0f);  // pictures come out the same on every machine
    // Scripted runs use the mouse unless the script says otherwise; both are there.
    InputSystem::SetMousePresent(true);
    InputSystem::SetTouchSupported(true);
}

void HeadlessBackend::Resize(Vector2Int size) {
    size_ = {std::clamp(size.x, 1, MaxImageDimension), std::clamp(size.y, 1, MaxImageDimension)};
    Renderer::SetScreenSize(size_.x, size_.y);
}

}  // namespace Platform
