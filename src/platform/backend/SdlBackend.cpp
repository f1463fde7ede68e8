/*
 * Shows the renderer's screen target in an SDL2 window, turns SDL events into InputSystem calls
 * and paces the frames. Create opens the window and renderer; after that the frame loop uses
 * WaitForNextFrame, PollEvents and Present. Two sizes are shared by nearly all of it: windowSize_
 * in window units, in which SDL reports the mouse, and size_ in drawable pixels, in which the
 * program draws. UpdateSize refreshes both and must run after whatever may change the window, or
 * positions and picture drift apart.
 */
#include "platform/backend/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/core/Log.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/InputSystem.h"
#include "platform/input/SdlKeyMap.h"
#include "platform/ui/CanvasScaler.h"

namespace Platform {

// Gives null, with the reason if asked for, when the display, the window or both kinds of renderer
// fail. The hints are set before SDL starts its video part, so that they hold from the start.
std::unique_ptr<SdlBackend> SdlBackend::Create(const Settings& settings, std::string* reason) {
    auto fail = [&](std::string why) -> std::unique_ptr<SdlBackend> {
        if (reason) *reason = std::move(why);
        return nullptr;
    };
    // Touch comes as touch, the mouse as the mouse: InputSystem does its own
    // mouse-from-touch, so SDL must not make up events either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With this hint the Android back button arrives as a key event instead of leaving the
    // program. The next one keeps a fullscreen window up when another window takes the focus.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // This failure returns before the object exists, so the destructor does not give back a
    // subsystem that never started.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("SDL cannot use the display: ") + SDL_GetError());

    std::unique_ptr<SdlBackend> b(new SdlBackend());
    // High DPI lets the window have more pixels than units, which is why two sizes are kept.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The lower bound also keeps zero out of the divisions in FitWindow.
    Vector2Int size{std::max(settings.width, 64), std::max(settings.height, 64)};
    SDL_Rect usable{};
    if (settings.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0)
        size = FitWindow(size, {usable.w, usable.h});
    b->window_ =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    // From here on a failure leaves the clean-up to the destructor.
    if (!b->window_) return fail(std::string("SDL cannot open a window: ") + SDL_GetError());
    // The smaller of the two is taken, so a window opened below the usual minimum is not forced to
    // grow.
    SDL_SetWindowMinimumSize(b->window_, std::min(size.x, MinWindowWidth), std::min(size.y, MinWindowHeight));
    // The first choice is a hardware renderer that waits for the display; the software one is the
    // fallback and does not ask for vsync.
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!b->renderer_) return fail(std::string("SDL cannot draw into the window: ") + SDL_GetError());
    // What the renderer reports counts, not what was requested: WaitForNextFrame picks its
    // tolerance by this flag.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(b->renderer_, &info) == 0) b->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

    SDL_DisplayMode mode{};
    // SDL answers a negative index on failure; display 0 stands in. A refresh rate of 0 means
    // unknown and leaves period_ as it was.
    const int display = SDL_GetWindowDisplayIndex(b->window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        b->period_ = 1.0 / mode.refresh_rate;

    // SDL sends SDL_TEXTINPUT events only while text input is on.
    SDL_StartTextInput();
    InputSystem::SetMousePresent(true);
    // Only a first answer: Handle turns touch on when a finger arrives from a device not seen
    // here.
    InputSystem::SetTouchSupported(SDL_GetNumTouchDevices() > 0);
    b->UpdateSize();
    // Starts the clock after the slow set-up, so the first frame does not count it.
    b->lastFrame_ = SDL_GetPerformanceCounter();
    return b;
}

// Also runs for a half-built object, hence the null checks. The order matters: destroying a
// renderer frees its textures, so the texture goes first, and the window outlives the renderer
// that draws into it.
SdlBackend::~SdlBackend() {
    if (cursor_) SDL_FreeCursor(cursor_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last user of SDL lets it release its own helpers (the desktop bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// SDL gives null when no video driver is running, and a string cannot be built from null.
std::string SdlBackend::VideoDriver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

// Shrinks only, by one factor for both sides. 1280 x 800 on a usable 1280 x 720 has room for
// 1228.8 x 662.4, so the factor is 0.828 and the result 1059 x 662, unless a minimum side is
// larger: the minimums win over both the fit and the proportions.
Vector2Int SdlBackend::FitWindow(Vector2Int wanted, Vector2Int usable) {
    if (usable.x <= 0 || usable.y <= 0) return wanted;
    // The usable area still holds the window's title bar and frame.
    const float roomX = float(usable.x) * 0.96f, roomY = float(usable.y) * 0.92f;
    const float shrink = std::min({1.0f, roomX / float(wanted.x), roomY / float(wanted.y)});
    if (shrink >= 1.0f) return wanted;
    return {std::max(MinWindowWidth, int(float(wanted.x) * shrink)),
            std::max(MinWindowHeight, int(float(wanted.y) * shrink))};
}

float SdlBackend::DisplayScaleFor(Vector2Int windowSize, Vector2Int drawableSize, float dpi) {
    // HiDPI systems hand out more drawable pixels than window units; elsewhere
    // a dense display says so through its DPI (96 is one unit per pixel).
    float scale = windowSize.x > 0 ? float(drawableSize.x) / float(windowSize.x) : 1.0f;
    // A drawable width of 0 ends here too and counts as scale 1.
    if (!std::isfinite(scale) || scale <= 0) scale = 1.0f;
    // The DPI is asked only when the pixel ratio shows no real scaling, and is rounded to
    // quarters: 144 gives 1.5, 110 gives 1.25 and 100 gives 1.
    if (scale < 1.25f && std::isfinite(dpi) && dpi > 0) scale = std::max(scale, std::round(dpi / 96.0f * 4) / 4);
    return std::clamp(scale, 1.0f, 4.0f);
}

// Needs both the window and the renderer. It may be called at any time and repeatedly, since the
// renderer hears of a size only when the pixels changed.
void SdlBackend::UpdateSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // At least 1 a side, because ToScreen divides by it.
    windowSize_ = {std::max(w, 1), std::max(h, 1)};
    int pw = 0, ph = 0;
    // Without a usable answer from the renderer, one unit counts as one pixel.
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) pw = w, ph = h;
    const Vector2Int size{std::max(pw, 1), std::max(ph, 1)};
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // 0 stands for an unknown DPI, which DisplayScaleFor ignores.
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, &dpi, nullptr) != 0) dpi = 0;
    // Set even when the pixel size stays the same, as a move to another display can change the
    // density alone.
    UI::CanvasScaler::SetDisplayScale(DisplayScaleFor(windowSize_, size, dpi));
    if (size != size_) {
        size_ = size;
        Renderer::SetScreenSize(size_.x, size_.y);
    }
}

// Does nothing in fullscreen. With 1280 units showing 2560 pixels the factor is 0.5, so a request
// for 600 pixels asks SDL for 300 units.
void SdlBackend::Resize(Vector2Int pixels) {
    if (Fullscreen()) return;
    // Drawable pixels to window units.
    const float sx = float(windowSize_.x) / float(std::max(size_.x, 1));
    const float sy = float(windowSize_.y) / float(std::max(size_.y, 1));
    SDL_SetWindowSize(window_, std::max(1, int(std::lround(float(pixels.x) * sx))),
                      std::max(1, int(std::lround(float(pixels.y) * sy))));
    // Takes over the new size now if SDL already reports it; otherwise the resize event brings it
    // through the same call.
    UpdateSize();
}

// With a window of 1280 x 800 units and 2560 x 1600 pixels, (10, 0) becomes (20, 1599).
Vector2 SdlBackend::ToScreen(float x, float y) const {
    // Window coordinates (top-left origin) to drawable pixels with the origin at the bottom-left.
    const float sx = float(size_.x) / float(windowSize_.x), sy = float(size_.y) / float(windowSize_.y);
    return {x * sx, float(size_.y - 1) - y * sy};
}

// Maps SDL's arbitrary finger ids to small indices. An unknown finger gives -1 unless create is
// set. With fingers 0 and 1 down and 0 lifted, the next one gets 0 again.
int SdlBackend::FingerIndex(int64_t sdlFinger, bool create) {
    if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = 0;  // the smallest free index, so the first finger is always 0
    // The break skips the increment, so id is still the free index when the loop ends.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [k, v] : fingers_) taken |= v == id;
        if (!taken) break;
    }
    fingers_[sdlFinger] = id;
    return id;
}

float SdlBackend::WaitForNextFrame() {
    const double frequency = double(SDL_GetPerformanceFrequency());
    // Measured afresh at each call, since a sleep may last longer than asked.
    auto elapsed = [&] { return double(SDL_GetPerformanceCounter() - lastFrame_) / frequency; };
    // With working vsync, Present already waited for the display, and waiting
    // more could miss the next refresh. A frame that comes far too early means
    // no vsync (or a driver that claims it and does not wait): then the rest of
    // the period is slept off exactly.
    if (period_ - elapsed() > (vsync_ ? 0.002 : 0.0))
        for (double remaining = period_ - elapsed(); remaining > 0; remaining = period_ - elapsed()) {
            // Sleeps to about a millisecond before the end and yields through the rest, because
            // SDL_Delay can overshoot: with 10.5 ms left it asks for 9 ms.
            if (remaining > 0.0015)
                SDL_Delay(Uint32(std::max(1.0, (remaining - 0.001) * 1000.0)));
            else
                std::this_thread::yield();
        }
    const uint64_t now = SDL_GetPerformanceCounter();
    // Taken after the wait, so it spans the whole frame. The lower bound below keeps the step
    // above zero for code that divides by it.
    const double dt = double(now - lastFrame_) / frequency;
    lastFrame_ = now;
    // A window dragged or a machine asleep must not jump the game ahead.
    return float(std::clamp(dt, 0.0005, 0.25));
}

// The null pointer leaves the event in the queue, where the next PollEvents finds it. The wait is
// capped at one second; a timeout gives false.
bool SdlBackend::WaitForEvents(float maxSeconds) {
    return SDL_WaitEventTimeout(nullptr, int(std::clamp(maxSeconds, 0.0f, 1.0f) * 1000.0f)) == 1;
}

// Empties the queue first and then brings the cursor up to date once, so a cursor changed later in
// the frame shows at the next call.
void SdlBackend::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    ApplyCursor();
}

void SdlBackend::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // SDL may send both size events for one change; the second finds nothing new.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
#if SDL_VERSION_ATLEAST(2, 0, 18)
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // another display may have another density
#endif
                    UpdateSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Once the focus is gone, the release of a held key or button may go to
                    // another window, so InputSystem is told here.
                    InputSystem::ReleaseAll();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_ENTER:
                    InputSystem::SetMousePresent(true);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            // Mouse events made from touch are dropped here and in the two cases below, or a
            // finger would count twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            InputSystem::InjectMouseMove(ToScreen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // SDL numbers the buttons left, middle, right; InputSystem gets 0 for left, 1 for
            // right and 2 for middle. Further buttons are dropped.
            const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                               : e.button.button == SDL_BUTTON_RIGHT  ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            if (button >= 0)
                InputSystem::InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                                               ToScreen(float(e.button.x), float(e.button.y)));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // A flipped wheel reports its values with the sign reversed; this turns them back.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            InputSystem::InjectMouseScroll({flip * e.wheel.preciseX, flip * e.wheel.preciseY});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool down = e.type == SDL_FINGERDOWN;
            // Only a press may claim an index; motion or release of a finger whose press was not
            // seen is dropped.
            const int finger = FingerIndex(int64_t(e.tfinger.fingerId), down);
            if (finger < 0) break;
            // Finger positions run from 0 to 1 across the window, so they are scaled by the pixels
            // directly and not through ToScreen: y = 0.25 at a height of 1600 gives 1199.
            const Vector2 p{e.tfinger.x * float(size_.x), float(size_.y - 1) - e.tfinger.y * float(size_.y)};
            const TouchPhase phase = down                         ? TouchPhase::Began
                                     : e.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                  : TouchPhase::Ended;
            InputSystem::SetTouchSupported(true);
            InputSystem::InjectTouch(finger, phase, p);
            // Frees the index for the next finger once the end of this touch was passed on.
            if (e.type == SDL_FINGERUP) fingers_.erase(int64_t(e.tfinger.fingerId));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key counts as one press, and F11 held down does not keep switching; repeated
            // characters still arrive as text input.
            if (e.key.repeat) break;
            const bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.keysym.sym == SDLK_F11) SetFullscreen(!Fullscreen());
            const KeyCode key = KeyCodeFromSdl(e.key.keysym.sym);
            if (key != KeyCode::None) InputSystem::InjectKey(key, down);
            break;
        }
        case SDL_TEXTINPUT:
            InputSystem::InjectText(e.text.text);
            break;
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        default:
            break;
    }
}

// The sizes are read again at once, so input handled before the resize event is already scaled by
// what SDL now reports.
void SdlBackend::SetFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    UpdateSize();
}

// SDL's desktop flag includes the plain fullscreen bit, so this is true for either kind.
bool SdlBackend::Fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

// Works only when Cursor's version moved. The version is noted before the picture is built, so a
// refused picture gives one warning per change and is not retried each frame.
void SdlBackend::ApplyCursor() {
    const uint64_t version = Cursor::Version();
    if (version == cursorVersion_) return;
    cursorVersion_ = version;
    SDL_ShowCursor(Cursor::visible() ? SDL_ENABLE : SDL_DISABLE);
    // Any lock state other than None keeps the pointer inside the window.
    SDL_SetWindowGrab(window_, Cursor::lockState() == CursorLockMode::None ? SDL_FALSE : SDL_TRUE);
    SDL_Cursor* next = nullptr;
    if (const Texture2D* t = Cursor::texture()) {
        const int w = t->width(), h = t->height();
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            const auto& pixels = t->GetPixels32();
            // Textures keep the bottom row first; a surface the top row.
            for (int y = 0; y < h; ++y)
                SDL_memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                           pixels.data() + size_t(h - 1 - y) * size_t(w), size_t(w) * 4);
            const Vector2 hot = Cursor::hotspot();
            // SDL refuses a hot spot outside the picture, so it is moved to the nearest pixel
            // inside.
            next = SDL_CreateColorCursor(surface, std::clamp(int(hot.x), 0, w - 1), std::clamp(int(hot.y), 0, h - 1));
            SDL_FreeSurface(surface);
        }
        if (!next) LogWarning(std::string("Cursor: SDL refuses the picture (") + SDL_GetError() + ")");
    }
    // The new cursor is set before the old one is freed, so the one in use is never destroyed.
    // cursor_ stays null for the default cursor, which belongs to SDL.
    SDL_SetCursor(next ? next : SDL_GetDefaultCursor());
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = next;
}

// Reads back what the SDL renderer holds, top row first, unlike the screen target; empty if SDL
// cannot read it.
std::vector<Color32> SdlBackend::ReadWindowPixels() const {
    std::vector<Color32> pixels(size_t(size_.x) * size_.y);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), size_.x * 4) != 0) return {};
    return pixels;
}

void SdlBackend::Present() {
    RenderTexture& screen = Renderer::ScreenTarget();
    if (!screen.IsCreated()) screen.Create();
    const Vector2Int size{screen.width(), screen.height()};
    bool whole = false;
    if (!texture_ || size != textureSize_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, size.x, size.y);
        textureSize_ = size;
        // A new texture has no defined contents, so the damage list is not enough for it.
        whole = true;
        if (!texture_) {
            LogError(std::string("Window: cannot make the frame texture: ") + SDL_GetError());
            return;
        }
        // The frame's alpha must not mix the picture with the black cleared behind it.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    // The texture keeps its pixels, so only what the frame drew goes up (a
    // breathing button is a few hundred kilobytes, the screen four megabytes);
    // after a changed frame that was not shown, everything does, and nothing
    // when the screen is as last shown (a window uncovered).
    const uint64_t change = Renderer::ScreenChangeCount();
    const std::vector<RectInt>& damage = Renderer::ScreenDamage();
    // With 7 uploaded last, change 8 sends its rectangles and 7 sends nothing, while 9 means the
    // damage of 8 was missed and sends the whole frame. Beyond 64 rectangles one full upload
    // replaces the many small ones.
    whole = whole || (change != uploadedChange_ && change != uploadedChange_ + 1) || damage.size() > 64;
    const Color32* pixels = screen.Pixels().data();
    if (whole) {
        SDL_UpdateTexture(texture_, nullptr, pixels, size.x * 4);
    } else if (change != uploadedChange_) {
        for (const RectInt& r : damage) {
            // Cuts the rectangle to the texture: x = -10 with width 30 becomes x = 0 with width
            // 20. One lying wholly outside ends with no width or height and is skipped.
            const int x = std::clamp(r.x, 0, size.x), y = std::clamp(r.y, 0, size.y);
            const int w = std::min(r.x + r.width, size.x) - x, h = std::min(r.y + r.height, size.y) - y;
            if (w <= 0 || h <= 0) continue;
            const SDL_Rect rect{x, y, w, h};
            // The pointer starts at the rectangle's first pixel, but the pitch is that of a full
            // row. Source and texture share their row order, so nothing is turned over here.
            SDL_UpdateTexture(texture_, &rect, pixels + size_t(y) * size.x + x, size.x * 4);
        }
    }
    // Not reached when the texture could not be made; the next call then tries again and uploads
    // everything.
    uploadedChange_ = change;
    // SDL does not promise to keep the back buffer after a present, so the whole texture is drawn
    // again even if nothing was uploaded.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The target keeps its bottom row first; the flip puts it the right way up.
    SDL_RenderCopyEx(renderer_, texture_, nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
    // With vsync this call waits for the display, which WaitForNextFrame counts on.
    SDL_RenderPresent(renderer_);
}

}  // namespace Platform
