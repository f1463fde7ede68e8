/*
 * Turns polled mouse and touch state into handler calls, once per frame and only in the current
 * system. For each pointer a raycast picks the front hit, ProcessMove updates the hover chain,
 * ProcessPress handles down, up, click and drop, and ProcessDrag decides between a click and a
 * drag. What must last between frames sits in that pointer's PointerEventData, so the order of
 * these steps matters: each one reads what the earlier ones left there. Handlers may destroy
 * objects, which is why targets are held as Ref and read again after calls. The lists of systems
 * and raycasters are shared by all instances.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

namespace {
// Kept in the order of enabling, so the back entry is the current system.
std::vector<Ref<EventSystem>>& Systems() {
    static std::vector<Ref<EventSystem>> systems;
    return systems;
}
struct RaycasterEntry {
    uint64_t id;
    EventSystem::Raycaster fn;
};
std::vector<RaycasterEntry>& Raycasters() {
    static std::vector<RaycasterEntry> list;
    return list;
}
uint64_t nextRaycasterId = 1;

// Nearest object that is an ancestor of both, where an object counts as its own ancestor. Null
// when either is null or they share no parent, and then HandleEnterExit walks both chains to the
// top.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->Parent())
        for (SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}
constexpr double DoubleClickSeconds = 0.3;
}  // namespace

EventSystem* EventSystem::current() {
    auto& s = Systems();
    // Dead or inactive entries are dropped on each query, so the system enabled before them takes
    // over.
    std::erase_if(s, [](const Ref<EventSystem>& r) { return !r || !r->IsActiveAndEnabled(); });
    return s.empty() ? nullptr : s.back().Get();
}

void EventSystem::OnEnable() {
    Detail::EnsureUIInstalled();
    auto& s = Systems();
    // Removing its own entry first keeps the list free of duplicates and moves a re-enabled system
    // to the back, which makes it current.
    std::erase_if(s, [&](const Ref<EventSystem>& r) { return !r || r.Get() == this; });
    s.emplace_back(this);
}

void EventSystem::OnDisable() {
    // Pointers over or pressing something get their exits, so nothing stays highlighted.
    for (auto& [id, data] : pointers_) {
        if (data.pointerPress)
            ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp);
        // A cancelled drag ends without a drop, and the press above gets its up without a click.
        if (data.dragging && data.pointerDrag)
            ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag);
        HandleEnterExit(data, nullptr);
    }
    pointers_.clear();
    std::erase_if(Systems(), [&](const Ref<EventSystem>& r) { return !r || r.Get() == this; });
}

uint64_t EventSystem::AddRaycaster(Raycaster raycaster) {
    Raycasters().push_back({nextRaycasterId, std::move(raycaster)});
    // Ids count up from 1 and are not reused, so an old id can't remove a newer raycaster.
    return nextRaycasterId++;
}

void EventSystem::RemoveRaycaster(uint64_t id) {
    std::erase_if(Raycasters(), [&](const RaycasterEntry& e) { return e.id == id; });
}

void EventSystem::SetSelectedSceneObject(SceneObject* selected) {
    if (selected_.Get() == selected) return;
    BaseEventData data;
    // During OnDeselect the old object is still the selected one; by the time OnSelect runs, the
    // new one is.
    if (SceneObject* old = selected_.Get())
        ExecuteEvents::Execute<IDeselectHandler>(old, data, &IDeselectHandler::OnDeselect);
    selected_ = selected;
    if (selected) ExecuteEvents::Execute<ISelectHandler>(selected, data, &ISelectHandler::OnSelect);
}

bool EventSystem::IsPointerOverSceneObject(int pointerId, bool onlyUI) const {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end() || !it->second.pointerEnter) return false;
    return !onlyUI || it->second.pointerCurrentRaycast.module == RaycastResult::Module::UI;
}

const PointerEventData* EventSystem::PointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

// Canvas hits go first and keep their order, so a graphic beats a collider however near that is.
// Scene hits are gathered apart so that sorting by distance leaves the canvas part alone.
void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& results) const {
    for (const Detail::GraphicHit& hit : Detail::RaycastGraphics(p)) {
        RaycastResult r;
        r.sceneObject = &hit.graphic->sceneObject();
        r.module = RaycastResult::Module::UI;
        r.sortingOrder = hit.sortingOrder;
        r.depth = hit.depth;
        r.screenPosition = p;
        r.worldPosition = Vector3(p, 0);
        results.push_back(std::move(r));
    }
    std::vector<RaycastResult> scene;
    // Works on a copy, so a raycaster that adds or removes raycasters doesn't upset the loop.
    auto casters = Raycasters();
    for (auto& c : casters) c.fn(p, scene);
    // Stable, so hits at equal distance stay in the order their raycasters reported them.
    std::stable_sort(scene.begin(), scene.end(),
                     [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
    for (auto& r : scene) {
        if (r.module == RaycastResult::Module::None) r.module = RaycastResult::Module::Physics;
        results.push_back(std::move(r));
    }
}

// Finds or creates the pointer's record. A map keeps references to its other entries valid when
// one is added or erased.
PointerEventData& EventSystem::DataFor(int id, bool& created) {
    auto it = pointers_.find(id);
    created = it == pointers_.end();
    if (created) {
        it = pointers_.emplace(id, PointerEventData{}).first;
        it->second.pointerId = id;
    }
    return it->second;
}

void EventSystem::Raycast(PointerEventData& data) {
    std::vector<RaycastResult> hits;
    RaycastAll(data.position, hits);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

void EventSystem::Update() { Process(); }

void EventSystem::Process() {
    // Lets Process be called by hand ahead of Update without handling the same input twice.
    if (processedFrame_ == Time::frameCount()) return;
    processedFrame_ = Time::frameCount();
    if (current() != this) return;
    // Before any raycast, so hits are tested against this frame's layout.
    Canvas::ForceUpdateCanvases();
    // Touches win over the mouse. A mouse that merely mirrors a touch is skipped, or one tap would
    // be handled twice.
    if (Input::touchCount() > 0)
        ProcessTouches();
    else if (!InputSystem::MouseDrivenByTouch())
        ProcessMouse();
}

// Replays the frame's button changes in the order they happened: a release of the earlier press, a
// new press, the movement to the final position, the drag, then the release of the new press, and
// last the scroll.
void EventSystem::ProcessMouse() {
    bool created;
    PointerEventData& data = DataFor(-1, created);
    const Vector2 pos(Input::mousePosition());
    const bool pressed = Input::GetMouseButtonDown(0), released = Input::GetMouseButtonUp(0);
    // Both flags and still held: released, then pressed again within the frame.
    const bool releasedFirst = pressed && released && Input::GetMouseButton(0);
    data.Reset();
    data.scrollDelta = Input::mouseScrollDelta();
    data.button = PointerEventData::InputButton::Left;
    auto moveTo = [&](Vector2 p) {
        // The first position ever seen has nothing to be compared with, so it gives no delta
        // instead of a jump from the origin.
        data.delta = haveMouse_ ? p - lastMouse_ : Vector2(0, 0);
        data.position = p;
        lastMouse_ = p;
        haveMouse_ = true;
        Raycast(data);
        // Hover first: a press at a new place enters it before going down on it.
        ProcessMove(data);
    };
    // The old press is finished where it was released, before the new press overwrites its targets
    // and its press position.
    if (releasedFirst) {
        moveTo(Input::GetMouseReleasePosition(0));
        ProcessDrag(data);
        ProcessPress(data, false, true, false);
    }
    if (pressed) {
        // A press and a quick move (or a whole flick) between two frames: the
        // press belongs where the button went down, not where the frame ends.
        moveTo(Input::GetMousePressPosition(0));
        ProcessPress(data, true, false, false);
    }
    // Without a press this is the frame's one raycast. After a press it is needed only if the
    // pointer ended elsewhere, as hover and hit already match the press position.
    if (!pressed || data.position != pos) moveTo(pos);
    // Still read in the release frame, because the drag test below needs it there.
    data.pressTravel = Input::GetMouseButton(0) || released ? Input::GetMouseTravel(0) : 0.0f;
    // Movement first, so a drag that crosses the threshold in the release frame is a drag.
    ProcessDrag(data);
    // For a press and release within one frame the down was sent above, so this completes the
    // click. The releasedFirst case has had its release, and its new press is still held.
    if (released && !releasedFirst) ProcessPress(data, false, true, false);
    if (data.IsScrolling()) {
        SceneObject* over = data.pointerCurrentRaycast.sceneObject.Get();
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(over, data, &IScrollHandler::OnScroll);
    }
}

void EventSystem::ProcessTouches() {
    for (const Touch& t : Input::touches()) {
        bool created;
        PointerEventData& data = DataFor(t.fingerId, created);
        data.Reset();
        data.scrollDelta = {0, 0};
        data.button = PointerEventData::InputButton::Left;
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A finger that went down and up between two frames is both.
        const bool pressed = t.phase == TouchPhase::Began || (released && created);
        if (pressed) {
            data.position = t.pressPosition;
            data.delta = {0, 0};
            Raycast(data);
            ProcessPress(data, true, false, true);
        }
        if (!pressed || t.position != data.position) {
            // A new press measures from where the finger went down. A finger first met in
            // mid-touch has no earlier position here and gets zero.
            data.delta = pressed ? t.position - t.pressPosition : created ? Vector2(0, 0) : t.deltaPosition;
            data.position = t.position;
            Raycast(data);
        }
        data.pressTravel = t.travel;
        // A lifted finger needs no new hover, since its release sends exits to everything it was
        // over.
        if (!released) ProcessMove(data);
        ProcessDrag(data);
        if (released) {
            ProcessPress(data, false, true, true);
            // A later touch with the same id must arrive as created, which the pressed test above
            // relies on.
            pointers_.erase(t.fingerId);
        }
    }
}

// Pressing inside the selected object keeps it, because the search goes up the parents. Pressing
// anything else, or nothing, clears the selection; the new object is not selected here.
void EventSystem::DeselectIfSelectionChanged(SceneObject* over) {
    SceneObject* handler = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
    if (handler != selected_.Get()) SetSelectedSceneObject(nullptr);
}

void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch) {
    SceneObject* over = data.pointerCurrentRaycast.sceneObject.Get();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = {0, 0};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // Before the down event, so a selection made in OnPointerDown isn't cleared again.
        DeselectIfSelectionChanged(over);
        // A finger has no hover before it lands, so it enters here to keep enter ahead of down.
        // The mouse did this in moveTo.
        if (touch && data.pointerEnter.Get() != over) {
            HandleEnterExit(data, over);
            data.pointerEnter = over;
        }
        SceneObject* pressedObject =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
        // An object that handles clicks but not downs still has to be remembered as pressed, or
        // its release could not click.
        if (!pressedObject) pressedObject = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        const double now = Time::unscaledTime();
        // Counts quick presses on the same object, timed from press to press. Presses at 1.0, 1.2
        // and 1.6 seconds give 1, 2 and 1, as the last gap of 0.4 is too long.
        if (pressedObject && pressedObject == data.lastPress.Get() && now - data.clickTime < DoubleClickSeconds)
            ++data.clickCount;
        else
            data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = pressedObject;
        data.rawPointerPress = over;
        data.lastPress = pressedObject;
        // Looked up apart from the pressed object, so a press on a child can drag a parent that
        // handles drags.
        data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        if (SceneObject* drag = data.pointerDrag.Get())
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                drag, data, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    if (released) {
        // The up goes to the object that got the press, even if the pointer has since left it.
        if (SceneObject* press = data.pointerPress.Get())
            ExecuteEvents::Execute<IPointerUpHandler>(press, data, &IPointerUpHandler::OnPointerUp);
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // Read again, because OnPointerUp may have destroyed the object.
        SceneObject* press = data.pointerPress.Get();
        // A click needs the release over the same handler as the press. Otherwise a running drag
        // drops on what lies under the pointer, and the dragged object gets its end-drag after
        // that drop.
        if (press && press == clickHandler && data.eligibleForClick)
            ExecuteEvents::Execute<IPointerClickHandler>(press, data, &IPointerClickHandler::OnPointerClick);
        else if (data.pointerDrag && data.dragging)
            ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, data, &IDropHandler::OnDrop);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        if (SceneObject* drag = data.pointerDrag.Get(); drag && data.dragging)
            ExecuteEvents::Execute<IEndDragHandler>(drag, data, &IEndDragHandler::OnEndDrag);
        data.dragging = false;
        data.pointerDrag = nullptr;
        // A lifted finger is over nothing, while the mouse stays and only catches up with the
        // object now under it.
        if (touch) {
            HandleEnterExit(data, nullptr);
            data.pointerEnter = nullptr;
        } else if (over != data.pointerEnter.Get()) {
            HandleEnterExit(data, over);
            data.pointerEnter = over;
        }
    }
}

void EventSystem::ProcessMove(PointerEventData& data) {
    SceneObject* over = data.pointerCurrentRaycast.sceneObject.Get();
    if (over == data.pointerEnter.Get()) return;
    HandleEnterExit(data, over);
    data.pointerEnter = over;
}

// Sends exits and enters for the change from pointerEnter to newEnter. With a null newEnter it
// empties hovered but leaves pointerEnter as it is, so callers reset that or drop the record.
void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
    // Also taken when the entered object no longer exists: its surviving parents in hovered still
    // get their exits.
    if (!newEnter || !data.pointerEnter) {
        // A copy, so handlers that change the hovered list don't disturb the loop.
        auto hovered = data.hovered;
        for (auto& h : hovered)
            ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), data, &IPointerExitHandler::OnPointerExit);
        data.hovered.clear();
        if (!newEnter) return;
    }
    if (data.pointerEnter.Get() == newEnter && !data.hovered.empty()) return;
    // Objects above both stay hovered and hear nothing. Moving from one child of a panel to its
    // sibling exits the first and enters the second, but the panel gets neither event.
    SceneObject* root = CommonRoot(data.pointerEnter.Get(), newEnter);
    if (SceneObject* old = data.pointerEnter.Get()) {
        for (SceneObject* t = old; t && t != root; t = t->Parent()) {
            ExecuteEvents::Execute<IPointerExitHandler>(t, data, &IPointerExitHandler::OnPointerExit);
            std::erase_if(data.hovered, [&](const Ref<SceneObject>& h) { return h.Get() == t || !h; });
        }
    }
    // Set before the enter events, so handlers already see the new object.
    data.pointerEnter = newEnter;
    for (SceneObject* t = newEnter; t && t != root; t = t->Parent()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(t, data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.emplace_back(t);
    }
}

bool EventSystem::PastDragThreshold(const PointerEventData& data) const {
    // The threshold is in interface units: a dense display moves more pixels for the same hand.
    const float t = float(pixelDragThreshold) * CanvasScaler::DisplayScale();
    // With a threshold of 10 and a display scale of 2, t is 20 pixels. The travel counts beside
    // the straight distance, so a pointer that went out and came back can still pass.
    return std::max(glm::length(data.pressPosition - data.position), data.pressTravel) >= t;
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    // A press that went past the threshold is a drag, whatever is under the
    // pointer now: it never clicks, even when it comes back or ends on a control.
    if (data.eligibleForClick && data.pointerPress && PastDragThreshold(data)) data.eligibleForClick = false;
    SceneObject* drag = data.pointerDrag.Get();
    if (!drag) return;
    if (!data.dragging) {
        if (data.useDragThreshold && !PastDragThreshold(data)) return;
        // The frame that starts a drag sends begin-drag and also the first drag event below. Later
        // frames send one only while the pointer moves.
        ExecuteEvents::Execute<IBeginDragHandler>(drag, data, &IBeginDragHandler::OnBeginDrag);
        data.dragging = true;
    } else if (!data.IsPointerMoving()) {
        return;
    }
    // When a parent takes over the drag, the pressed child gets its up now and is forgotten, so
    // the final release neither repeats it nor clicks.
    if (SceneObject* press = data.pointerPress.Get(); press && press != drag) {
        ExecuteEvents::Execute<IPointerUpHandler>(press, data, &IPointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    // Read again, as the handlers above may have destroyed the dragged object.
    if ((drag = data.pointerDrag.Get())) ExecuteEvents::Execute<IDragHandler>(drag, data, &IDragHandler::OnDrag);
}

}  // namespace Platform::UI
