#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Texture.h"

namespace Platform {

// An 8-bit RGBA render target held on the CPU for the software renderer.
// Rows are bottom row first, as in Texture2D.
//
// Like a GPU target it exists in two states: described (size only) and
// created (pixels allocated). Create allocates, Release frees; making a
// target active creates it. A simulated device loss drops the pixels of every
// created target, which then reports !IsCreated() until Create is called
// again, so that code can be tested for the restore paths.
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, std::string name = {});
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // Allocates transparent black pixels; true when created (also when it already was).
    bool Create();
    bool IsCreated() const { return created_; }
    void Release();
    // The contents need not be kept; here they are cleared to transparent black.
    void DiscardContents();

    // Pixels of a created target (empty span otherwise), bottom row first.
    // Call MarkModified after drawing so that Version changes.
    std::span<Color32> Pixels() { return pixels_; }
    std::span<const Color32> Pixels() const { return pixels_; }
    Color32* Row(int y) { return created_ ? pixels_.data() + size_t(y) * size_t(width_) : nullptr; }
    void Clear(Color32 color);
    void MarkModified() { BumpVersion(); }
    // Only these pixels changed (what a redraw of the texture's users needs).
    void MarkModified(const RectInt& changed) { BumpVersion(changed); }

    // The target that ReadPixels reads and renderers draw into when they have
    // no own target; none means the screen. SetActive creates the target.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* target);

    // Test switches.
    static void SimulateDeviceLoss();
    static void SetCreateFailsForTesting(bool fail);

private:
    std::vector<Color32> pixels_;
    bool created_ = false;
};

}  // namespace Platform
