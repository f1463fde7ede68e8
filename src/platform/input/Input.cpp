/*
 * Answers questions about the current frame's input from the single InputState behind TheInput.
 * Many of the getters first call EnsureInputInstalled, so asking for input is enough to hook
 * InputSystem into the current engine. The flags and lists they read are refreshed by
 * InputSystem::Apply in the input phase. SetSimulateMouseWithTouches writes straight to that state
 * without passing through the event queue.
 */
#include "platform/input/Input.h"

#include "platform/input/InputState.h"

namespace Platform {

using Detail::TheInput;

namespace {
// Runs before a button number is used as an array index, so -1 or 3 gives false, zero or a zero
// vector instead of a read outside the three entries.
bool ValidButton(int b) { return b >= 0 && b < Detail::InputState::ButtonCount; }
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) && TheInput().down[button];
}
bool Input::GetMouseButton(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) && TheInput().held[button];
}
bool Input::GetMouseButtonUp(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) && TheInput().up[button];
}
Vector3 Input::mousePosition() {
    Detail::EnsureInputInstalled();
    return Vector3(TheInput().mousePosition, 0);
}
Vector2 Input::GetMousePressPosition(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) ? TheInput().pressPosition[button] : Vector2(0, 0);
}
Vector2 Input::GetMouseReleasePosition(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) ? TheInput().releasePosition[button] : Vector2(0, 0);
}
float Input::GetMouseTravel(int button) {
    Detail::EnsureInputInstalled();
    return ValidButton(button) ? TheInput().travel[button] : 0.0f;
}
Vector2 Input::mouseScrollDelta() { return TheInput().scrollDelta; }
bool Input::mousePresent() { return TheInput().mousePresent; }

int Input::touchCount() {
    Detail::EnsureInputInstalled();
    return static_cast<int>(TheInput().touches.size());
}
Touch Input::GetTouch(int index) {
    auto& t = TheInput().touches;
    // The default touch has finger id 0 and phase Began, as a real one may, so compare the index
    // with touchCount to tell them apart.
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[size_t(index)];
}
// Refers to the live list, whose contents change in the next input phase; copy what must outlast
// the frame.
const std::vector<Touch>& Input::touches() { return TheInput().touches; }
bool Input::touchSupported() { return TheInput().touchSupported; }
bool Input::simulateMouseWithTouches() { return TheInput().simulateMouseWithTouches; }
void Input::SetSimulateMouseWithTouches(bool simulate) { TheInput().simulateMouseWithTouches = simulate; }

bool Input::GetKeyDown(KeyCode key) {
    Detail::EnsureInputInstalled();
    return TheInput().keysDown.count(key) != 0;
}
bool Input::GetKey(KeyCode key) {
    Detail::EnsureInputInstalled();
    return TheInput().keysHeld.count(key) != 0;
}
bool Input::GetKeyUp(KeyCode key) {
    Detail::EnsureInputInstalled();
    return TheInput().keysUp.count(key) != 0;
}
// Mouse buttons count as keys here, and so does a finger that drives button 0.
bool Input::anyKey() {
    auto& s = TheInput();
    if (!s.keysHeld.empty()) return true;
    for (bool h : s.held)
        if (h) return true;
    return false;
}
bool Input::anyKeyDown() {
    auto& s = TheInput();
    if (!s.keysDown.empty()) return true;
    for (bool d : s.down)
        if (d) return true;
    return false;
}
const std::string& Input::inputString() { return TheInput().inputString; }
Vector3 Input::acceleration() { return TheInput().acceleration; }

}  // namespace Platform
