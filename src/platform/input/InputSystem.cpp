/*
 * Turns queued input events into the per-frame state that Input reads. The Inject functions only
 * append an InputEvent; Apply, run by a hook in the engine's input phase, first clears what lasts
 * one frame and then replays the queue in order through MoveMouse, PressButton and ApplyTouch.
 * Touches can also drive the mouse: the primary finger moves the pointer and holds button 0. All
 * of this shares the one InputState in TheInput, and EnsureInputInstalled attaches the hook to
 * whichever engine is current.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>
#include <memory>

#include "platform/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/InputState.h"

namespace Platform {

using Detail::InputEvent;
using Detail::TheInput;

namespace {
// The hook lives in the engine's hook list; when the engine goes, the hook's
// captured token goes with it, which tells us to hook into the next engine.
struct Installation {
    // Only compared with the current engine, never dereferenced, since it can outlive the engine
    // it points to.
    Engine* engine = nullptr;
    std::weak_ptr<int> token;
};
Installation& TheInstallation() {
    static Installation installation;
    return installation;
}

void Queue(InputEvent e) {
    Detail::EnsureInputInstalled();
    TheInput().queue.push_back(std::move(e));
}

// Finds the finger's live touch. Ended and canceled entries stay listed until the next Apply, so
// skipping them lets a finger that lifts and lands again within one frame start a second entry
// with the same id.
Touch* FindTouch(int finger) {
    for (auto& t : TheInput().touches)
        if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

// Travel keeps the maximum, not the final distance: pressed at (0,0), moved to (3,4) and back
// within one frame, it is still 5.
void MoveMouse(Vector2 position) {
    auto& s = TheInput();
    s.mousePosition = position;
    for (int b = 0; b < Detail::InputState::ButtonCount; ++b)
        if (s.held[b]) s.travel[b] = std::max(s.travel[b], glm::length(position - s.pressPosition[b]));
}

// Acts only on a real change of state: a repeated press keeps the first press position and travel,
// and a release without a press does nothing. A press and release in one frame leave down and up
// both true with held false. Positions come from mousePosition, so callers move the mouse first.
void PressButton(int button, bool down) {
    auto& s = TheInput();
    if (button < 0 || button >= Detail::InputState::ButtonCount) return;
    if (down && !s.held[button]) {
        s.held[button] = true;
        s.down[button] = true;
        s.pressPosition[button] = s.mousePosition;
        s.travel[button] = 0;
    } else if (!down && s.held[button]) {
        s.held[button] = false;
        s.up[button] = true;
        s.releasePosition[button] = s.mousePosition;
    }
}

void ApplyTouch(const InputEvent& e) {
    auto& s = TheInput();
    const int finger = e.button;
    Touch* t = FindTouch(finger);
    if (e.phase == TouchPhase::Began) {
        if (t) {  // a repeated press of a finger that is down moves it
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->travel = std::max(t->travel, glm::length(e.position - t->pressPosition));
            if (finger == s.primaryFinger && s.simulateMouseWithTouches) MoveMouse(e.position);
            return;
        }
        // A finger becomes primary only by landing while there is none; one already down is not
        // promoted when the primary lifts.
        const bool primary = s.primaryFinger < 0;
        Touch touch;
        touch.fingerId = finger;
        touch.position = touch.rawPosition = touch.pressPosition = e.position;
        touch.phase = TouchPhase::Began;
        touch.deltaTime = Time::unscaledDeltaTime();
        s.touches.push_back(touch);
        if (primary) {
            s.primaryFinger = finger;
            if (s.simulateMouseWithTouches) {
                // Moves before pressing, so that the press position is the touch point and not the
                // pointer's old place.
                MoveMouse(e.position);
                s.mouseFromTouch = true;
                PressButton(0, true);
            }
        }
        return;
    }
    if (!t) return;  // moves and ends of unknown fingers are dropped
    // Sums the steps of one frame before the position is overwritten: x going 10, 14, 11 adds +4
    // and -3, giving 1.
    t->deltaPosition += e.position - t->position;
    t->position = e.position;
    t->travel = std::max(t->travel, glm::length(e.position - t->pressPosition));
    t->deltaTime = Time::unscaledDeltaTime();
    // Read before primaryFinger is cleared below, because the final move and the button release
    // still depend on it.
    const bool primary = finger == s.primaryFinger;
    if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary) {
        // A touch that began in this frame keeps Began even if it also moves, so its start stays
        // visible to readers.
        if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
    } else {
        t->phase = e.phase;
        if (primary) s.primaryFinger = -1;
    }
    if (primary && s.simulateMouseWithTouches) {
        MoveMouse(e.position);
        s.mouseFromTouch = true;
        if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) PressButton(0, false);
    }
}

// Goes through PressButton so that up flags and release positions are set only for buttons that
// were held. Canceled touches stay listed for this frame and are dropped by the next Apply.
void ApplyReleaseAll() {
    auto& s = TheInput();
    for (int b = 0; b < Detail::InputState::ButtonCount; ++b) PressButton(b, false);
    for (KeyCode k : s.keysHeld) s.keysUp.insert(k);
    s.keysHeld.clear();
    for (auto& t : s.touches)
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
    s.primaryFinger = -1;
}
}  // namespace

Detail::InputState& Detail::TheInput() {
    static InputState state;
    return state;
}

void Detail::EnsureInputInstalled() {
    Engine* engine = Engine::Current();
    auto& inst = TheInstallation();
    // The token is checked as well as the address, because a new engine can be allocated where the
    // old one was.
    if (!engine || (inst.engine == engine && !inst.token.expired())) return;
    InputSystem::Install(*engine);
}

void InputSystem::Install(Engine& engine) {
    auto& inst = TheInstallation();
    if (inst.engine == &engine && !inst.token.expired()) return;
    // A new engine starts from a clean slate; keep events queued for it.
    auto queued = std::move(TheInput().queue);
    TheInput() = Detail::InputState{};
    TheInput().queue = std::move(queued);
    auto token = std::make_shared<int>(0);
    inst.engine = &engine;
    inst.token = token;
    engine.AddHook(Engine::Phase::Input, [token] { InputSystem::Apply(); });
}

void InputSystem::InjectMouseMove(Vector2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.position = position;
    e.hasPosition = true;
    Queue(std::move(e));
}

void InputSystem::InjectMouseButton(int button, bool down, Vector2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    e.button = button;
    e.down = down;
    e.position = position;
    e.hasPosition = true;
    Queue(std::move(e));
}

// Without a position, the button changes wherever the pointer is when the event is applied, not
// when it was injected.
void InputSystem::InjectMouseButton(int button, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseButton;
    e.button = button;
    e.down = down;
    Queue(std::move(e));
}

void InputSystem::InjectMouseScroll(Vector2 delta) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseScroll;
    e.position = delta;
    Queue(std::move(e));
}

void InputSystem::InjectTouch(int fingerId, TouchPhase phase, Vector2 position) {
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.button = fingerId;
    e.phase = phase;
    e.position = position;
    e.hasPosition = true;
    Queue(std::move(e));
}

void InputSystem::InjectKey(KeyCode key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.down = down;
    Queue(std::move(e));
}

void InputSystem::InjectText(const std::string& utf8) {
    if (utf8.empty()) return;
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = utf8;
    Queue(std::move(e));
}

void InputSystem::InjectAcceleration(Vector3 acceleration) {
    InputEvent e;
    e.kind = InputEvent::Kind::Acceleration;
    e.vector = acceleration;
    Queue(std::move(e));
}

// Takes effect at once rather than through the queue, and goes back to true when Install or Reset
// builds a fresh state.
void InputSystem::SetMousePresent(bool present) { TheInput().mousePresent = present; }
void InputSystem::SetTouchSupported(bool supported) { TheInput().touchSupported = supported; }

void InputSystem::ReleaseAll() {
    InputEvent e;
    e.kind = InputEvent::Kind::ReleaseAll;
    Queue(std::move(e));
}

void InputSystem::Reset() {
    Detail::EnsureInputInstalled();
    TheInput() = Detail::InputState{};
}

bool InputSystem::MouseDrivenByTouch() { return TheInput().mouseFromTouch; }
int InputSystem::PrimaryFingerId() { return TheInput().primaryFinger; }
double InputSystem::SecondsSinceInput() { return std::max(0.0, Time::unscaledTime() - TheInput().lastInputTime); }

void InputSystem::Apply() {
    auto& s = TheInput();
    for (int b = 0; b < Detail::InputState::ButtonCount; ++b) s.down[b] = s.up[b] = false;
    s.keysDown.clear();
    s.keysUp.clear();
    s.inputString.clear();
    s.scrollDelta = {0, 0};
    // Finished touches have been visible since the previous Apply and leave now; the others fall
    // back to Stationary until an event moves them.
    std::erase_if(s.touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }

    auto queue = std::move(s.queue);
    // A moved-from deque has unspecified contents, so clearing it makes sure no event is applied
    // twice.
    s.queue.clear();
    for (const InputEvent& e : queue) {
        if (e.kind != InputEvent::Kind::Acceleration && e.kind != InputEvent::Kind::ReleaseAll)
            s.lastInputTime = Time::unscaledTime();
        switch (e.kind) {
            case InputEvent::Kind::MouseMove:
                MoveMouse(e.position);
                s.mouseFromTouch = false;
                break;
            case InputEvent::Kind::MouseButton:
                if (e.hasPosition) MoveMouse(e.position);
                s.mouseFromTouch = false;
                PressButton(e.button, e.down);
                break;
            case InputEvent::Kind::MouseScroll:
                s.scrollDelta += e.position;
                break;
            case InputEvent::Kind::Touch:
                ApplyTouch(e);
                break;
            case InputEvent::Kind::Key:
                if (e.down) {
                    // The insert reports false for a key already held, so key repeat raises no
                    // second down.
                    if (s.keysHeld.insert(e.key).second) s.keysDown.insert(e.key);
                } else if (s.keysHeld.erase(e.key)) {
                    s.keysUp.insert(e.key);
                }
                break;
            case InputEvent::Kind::Text:
                s.inputString += e.text;
                break;
            case InputEvent::Kind::Acceleration:
                s.acceleration = e.vector;
                break;
            case InputEvent::Kind::ReleaseAll:
                ApplyReleaseAll();
                break;
        }
    }
}

}  // namespace Platform
