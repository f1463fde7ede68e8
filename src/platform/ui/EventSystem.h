#pragma once
#include <functional>
#include <map>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/ui/PointerEventData.h"

namespace Platform::UI {

// Turns the frame's pointer input into events for the objects under the
// pointers: enter, exit, down, up, click, begin-drag, drag, end-drag, drop
// and scroll. One pointer is tracked for the mouse and one per finger, so
// two fingers can work two controls. Hits come from the canvases (topmost
// first) and then from the scene's colliders (nearest first) through the
// registered raycasters. A drag starts once the pointer has moved
// pixelDragThreshold units (pixels times the display scale) from where it
// went down; such a press never clicks.
class EventSystem : public Component {
public:
    // The enabled event system (the last one enabled); none without one.
    static EventSystem* current();

    int pixelDragThreshold = 10;

    SceneObject* currentSelectedSceneObject() const { return selected_.Get(); }
    void SetSelectedSceneObject(SceneObject* selected);
    // True while the pointer (-1 mouse, else a finger id) is over an object
    // that a raycast found; onlyUI limits that to canvases.
    bool IsPointerOverSceneObject(int pointerId = -1, bool onlyUI = false) const;
    const PointerEventData* PointerData(int pointerId) const;

    // Every hit under a screen point, topmost first.
    void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results) const;

    // Scene raycasters (physics) add their hits here; returns an id for removal.
    using Raycaster = std::function<void(Vector2 screenPoint, std::vector<RaycastResult>& results)>;
    static uint64_t AddRaycaster(Raycaster raycaster);
    static void RemoveRaycaster(uint64_t id);

    // Handles this frame's input now (Update does it once per frame).
    void Process();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    PointerEventData& DataFor(int id, bool& created);
    void ProcessMouse();
    void ProcessTouches();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    bool PastDragThreshold(const PointerEventData& data) const;
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    void DeselectIfSelectionChanged(SceneObject* current);
    void Raycast(PointerEventData& data);

    std::map<int, PointerEventData> pointers_;
    Ref<SceneObject> selected_;
    int processedFrame_ = -1;
    Vector2 lastMouse_{0, 0};
    bool haveMouse_ = false;
};

}  // namespace Platform::UI
