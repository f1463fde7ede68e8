#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Damage.h"

namespace Platform {

class Camera;
class Engine;
class Texture;
class RenderTexture;

// The software renderer. Every frame (Render phase): cameras in increasing
// depth clear their viewport and draw the MeshRenderers and ParticleSystems
// whose layer is in their culling mask; then the overlay passes (screen-space
// user interface) draw into the screen target, which the window presents.
//
// Draw order within a camera: opaque queues before transparent ones, then
// sortingOrder, then farthest first (there is no depth buffer; the
// painter's order is exact for the flat, non-intersecting scenes drawn here).
// Both faces of triangles are drawn.
//
// Frames cost what changed: each frame every drawable's record (see
// Damage.h) is compared with the last frame's, and only the damaged
// rectangles of each target are cleared and drawn again, every draw clipped
// to them. A frame in which nothing changed draws nothing.
class Renderer {
public:
    // Adds the render hook to the engine; once per engine, later calls do nothing.
    static void Install(Engine& engine);
    static bool IsInstalled(const Engine& engine);

    // The target the window shows; created on first use at the screen size.
    static RenderTexture& ScreenTarget();
    // Replaces the screen target by one of the new size (1280 x 800 until
    // set); hold it by Ref or ask again each frame. Cameras clear it opaque.
    static void SetScreenSize(int width, int height);
    static Vector2Int ScreenSize();

    // Runs after every camera of a frame, in increasing order (then in the
    // order added); returns an id for RemoveOverlayPass. Passes stay until removed.
    using OverlayPass = std::function<void(RenderTexture& screen)>;
    static uint64_t AddOverlayPass(OverlayPass pass, int order = 0);
    static void RemoveOverlayPass(uint64_t id);
    // An overlay that says what it changed: `collect` adds the screen pixels
    // whose picture differs from the last frame, `draw` draws touching
    // nothing outside the (disjoint) `clips`. While a plain pass (above) is there, which
    // cannot say, every frame is drawn whole.
    struct TrackedOverlay {
        // `pending`: texels that textures get later in this frame (cameras' targets).
        std::function<void(DamageRegion& damage, const std::function<RectInt(const Texture*)>& pending)> collect;
        std::function<void(RenderTexture& screen, const std::vector<RectInt>& clips)> draw;
    };
    static uint64_t AddOverlayPass(TrackedOverlay pass, int order = 0);

    // Draws every frame whole (a debug switch; TIVOLANTI_FULL_REDRAW=1 sets it).
    static void SetFullRedraw(bool on);
    static bool FullRedraw();
    // The next frame draws everything again.
    static void InvalidateAll();
    // Whether the last frame changed the screen target (nothing to present otherwise).
    static bool ScreenChanged();
    // Something will change the picture by itself within `seconds` (a
    // video's next frame, a timed change): an idle window wakes by then.
    // Asked again in every frame it still holds; NextWake is the soonest
    // asked since the last frame began (infinity when none).
    static void WakeWithin(float seconds);
    static float NextWake();
    // The rectangles of the screen the last frame drew (disjoint).
    static const std::vector<RectInt>& ScreenDamage();
    // How many frames have changed the screen target so far: one more than a
    // presenter last saw means ScreenDamage is all that changed since.
    static uint64_t ScreenChangeCount();

    // One frame of rendering, as the hook runs it.
    static void RenderFrame();
    // Renders one camera into its target (Camera::Render).
    static void RenderCamera(Camera& camera);

    // Counters since the start of the last frame.
    struct FrameStats {
        int cameras = 0;
        int drawCalls = 0;  // meshes and particle systems drawn
        int culled = 0;     // skipped for lying outside a camera's view
        int triangles = 0;
        int particles = 0;
        int damageRects = 0;       // rectangles of the screen drawn
        int64_t damagePixels = 0;  // pixels of the screen drawn
    };
    static const FrameStats& Stats();
};

}  // namespace Platform
