#pragma once
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform {
class DamageRegion;
class RenderTexture;
class Texture;
}  // namespace Platform

namespace Platform::UI {

// The root of a user interface drawn over the cameras. Its RectTransform is
// laid over the screen: local units are screen pixels divided by
// scaleFactor, origin at the lower-left corner. Canvases draw in ascending
// sortingOrder (creation order among equals); a canvas below another one
// only sorts on its own with overrideSorting.
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    bool pixelPerfect = false;

    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float scale);
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas' size in its own units.
    Vector2 size() const;

    // Canvases that draw on their own (roots and overriding ones), in draw order.
    static std::vector<Canvas*> SortedCanvases();
    // Applies screen size, scalers and layout groups to every canvas now.
    static void ForceUpdateCanvases();
    // The size of the screen the canvases cover, in pixels (the renderer's screen).
    static Vector2 ScreenSize();
    // The same for a screen of the given size (drawing into another target).
    static void UpdateCanvases(Vector2 screenSize);

    // Draws every canvas into the target (the renderer's overlay pass).
    static void DrawAll(RenderTexture& target);
    // Draws this canvas' tree into the target.
    void Draw(RenderTexture& target);

    // Damage tracking of the overlay pass: adds the screen pixels whose
    // picture changed since the last collection (every graphic's draw calls
    // are recorded and compared), then draws every canvas touching only the
    // disjoint `clips`.
    static void CollectDamage(DamageRegion& damage, const std::function<RectInt(const Texture*)>& pending = {});
    static void DrawClipped(RenderTexture& target, const std::vector<RectInt>& clips);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CanvasScaler;
    void ApplyScreen(Vector2 screen);
    float scaleFactor_ = 1.0f;
    uint64_t order_ = 0;
};

}  // namespace Platform::UI
