#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

namespace Platform {

// A resizable SDL2 window showing the renderer's screen target through a
// streaming texture. Mouse, touch, keys and text go into InputSystem; the
// back key of a tablet arrives as Escape; F11 toggles full screen. Frames are
// paced by vsync, or by sleeping to the display's rate (60 Hz when unknown).
class SdlBackend : public Backend {
public:
    struct Settings {
        int width = 1280;
        int height = 800;
        bool fullscreen = false;
        std::string title = "Tivolanti";
        // Shrinks the first window, keeping its proportions, to the usable area of the display.
        bool fitToDisplay = true;
    };
    static constexpr int MinWindowWidth = 320;
    static constexpr int MinWindowHeight = 240;
    // The window size for `wanted` on a display whose usable area is `usable` (window units).
    static Vector2Int FitWindow(Vector2Int wanted, Vector2Int usable);
    // The interface scale for a window: the drawable-to-window ratio, or the display's DPI over 96.
    static float DisplayScaleFor(Vector2Int windowSize, Vector2Int drawableSize, float dpi);
    // None, with the reason, when SDL has no video or no window can be made.
    static std::unique_ptr<SdlBackend> Create(const Settings& settings, std::string* reason);
    ~SdlBackend() override;

    const char* Name() const override { return "window"; }
    bool IsHeadless() const override { return false; }
    float WaitForNextFrame() override;
    void PollEvents() override;
    void Present() override;
    bool WaitForEvents(float maxSeconds) override;
    Vector2Int ScreenSize() const override { return size_; }
    bool QuitRequested() const override { return quit_; }
    void Resize(Vector2Int pixels) override;

    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const;
    // The name SDL gives its video driver ("x11", "wayland", ...).
    std::string VideoDriver() const;
    bool Vsync() const { return vsync_; }
    SDL_Window* Window() const { return window_; }
    // What the window shows, read back from the renderer, the top row first
    // (empty when the renderer cannot read back).
    std::vector<Color32> ReadWindowPixels() const;

private:
    SdlBackend() = default;
    void Handle(const SDL_Event& e);
    void UpdateSize();
    Vector2 ToScreen(float windowX, float windowY) const;
    int FingerIndex(int64_t sdlFinger, bool create);
    void ApplyCursor();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Vector2Int textureSize_{0, 0};
    uint64_t uploadedChange_ = 0;  // Renderer::ScreenChangeCount of the texture's pixels
    Vector2Int size_{0, 0};        // drawable pixels
    Vector2Int windowSize_{0, 0};  // window coordinates of mouse events
    bool vsync_ = false;
    double period_ = 1.0 / 60.0;
    uint64_t lastFrame_ = 0;
    bool quit_ = false;
    std::map<int64_t, int> fingers_;
    uint64_t cursorVersion_ = ~uint64_t(0);
    SDL_Cursor* cursor_ = nullptr;
};

}  // namespace Platform
