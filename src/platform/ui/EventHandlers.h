/*
 * Defines one single-method interface per event, so a component's base classes declare which
 * events it takes. ExecuteEvents finds handlers by dynamic_cast to the interface and passes one
 * event object by reference to each enabled match on the target.
 */
#pragma once
// The pointer and selection events a component can receive. A component
// implements the interfaces it cares about; the event system calls the
// first object up the parent chain that has a handler.
#include "platform/ui/PointerEventData.h"

namespace Platform::UI {

class BaseEventData {
public:
    // Shared by the handlers of one delivery, but ExecuteEvents::Execute doesn't read it: setting
    // it leaves the remaining handlers running.
    bool used = false;
    void Use() { used = true; }
};

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

// Virtual inheritance leaves a component that implements several of these interfaces with a single
// IEventSystemHandler base, so converting to it stays unambiguous.
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
// Implementing this, even with an empty body, ends the upward search of GetEventHandler at this
// object, so its parents' scroll handlers aren't reached.
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    // Execute deduces the data type from both argument and method, so callers must pass exactly a
    // BaseEventData, not a derived type.
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};

}  // namespace Platform::UI
