/*
 * Keeps the pointer's picture, visibility and lock mode in one static record whose setters raise a
 * version number, so a reader that remembers the last number it saw knows when to read the rest
 * again.
 */
#include "platform/input/Cursor.h"

#include "platform/graphics/Texture2D.h"

namespace Platform {

namespace {
struct CursorState {
    Ref<Texture2D> texture;
    Vector2 hotspot{0, 0};
    CursorMode mode = CursorMode::Auto;
    bool visible = true;
    CursorLockMode lock = CursorLockMode::None;
    uint64_t version = 0;
};
CursorState& State() {
    static CursorState state;
    return state;
}
}  // namespace

void Cursor::SetCursor(Texture2D* texture, Vector2 hotspot, CursorMode mode) {
    auto& s = State();
    s.texture = texture;
    s.hotspot = texture ? hotspot : Vector2(0, 0);
    s.mode = mode;
    // Counts even when the same picture is set again, unlike SetVisible and SetLockState, which
    // leave the version alone when nothing changes.
    ++s.version;
}
Texture2D* Cursor::texture() { return State().texture.Get(); }
Vector2 Cursor::hotspot() { return State().hotspot; }
CursorMode Cursor::mode() { return State().mode; }
bool Cursor::visible() { return State().visible; }
void Cursor::SetVisible(bool visible) {
    if (State().visible == visible) return;
    State().visible = visible;
    ++State().version;
}
CursorLockMode Cursor::lockState() { return State().lock; }
void Cursor::SetLockState(CursorLockMode mode) {
    if (State().lock == mode) return;
    State().lock = mode;
    ++State().version;
}
uint64_t Cursor::Version() { return State().version; }

}  // namespace Platform
