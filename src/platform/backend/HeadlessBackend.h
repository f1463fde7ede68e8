#pragma once
#include "platform/backend/Backend.h"

namespace Platform {

// No window: frames are rendered into Renderer::ScreenTarget() and stay
// there (the application writes them out as pictures), at a fixed frame time
// and as fast as the machine goes.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend(Vector2Int screenSize, float frameSeconds);

    const char* Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }
    float WaitForNextFrame() override { return frameSeconds_; }
    void PollEvents() override {}
    void Present() override {}
    Vector2Int ScreenSize() const override { return size_; }
    bool QuitRequested() const override { return false; }
    // The next frame renders at the new size (a rotated tablet, a resized window).
    void Resize(Vector2Int size) override;

private:
    Vector2Int size_;
    float frameSeconds_;
};

}  // namespace Platform
