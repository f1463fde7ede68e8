#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Platform {
class SceneObject;
}

namespace Platform::UI {

class Graphic;

// One hit of a pointer ray: a graphic of a canvas or a physics collider.
struct RaycastResult {
    enum class Module { None, UI, Physics };
    Ref<SceneObject> sceneObject;
    Module module = Module::None;
    float distance = 0;
    int sortingOrder = 0;
    int depth = 0;
    Vector3 worldPosition{0, 0, 0};
    Vector3 worldNormal{0, 0, 0};
    Vector2 screenPosition{0, 0};
    Vector2 textureCoord{0, 0};
    bool isValid() const { return sceneObject.Get() != nullptr; }
};

// What the event system knows about one pointer (the mouse or a finger):
// handed to every handler it calls.
class PointerEventData {
public:
    enum class InputButton { Left, Right, Middle };

    // -1 for the mouse, the finger id for touches.
    int pointerId = -1;
    InputButton button = InputButton::Left;
    Vector2 position{0, 0};
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    // The farthest the pointer has been from pressPosition since the press, in
    // pixels, movement between frames included.
    float pressTravel = 0;
    Vector2 scrollDelta{0, 0};

    Ref<SceneObject> pointerEnter;
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> rawPointerPress;
    Ref<SceneObject> lastPress;
    Ref<SceneObject> pointerDrag;
    std::vector<Ref<SceneObject>> hovered;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;

    bool used = false;
    void Use() { used = true; }
    void Reset() { used = false; }
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
    bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }
};

}  // namespace Platform::UI
