/*
 * Implements a component's enabled state, its named messages, its delayed calls and its removal
 * from the owning object. Delayed calls are kept in one list shared by the whole world, so
 * cancelling and querying them means searching it for entries of this owner.
 */
#include "platform/scene/Component.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Lifecycle.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace Platform {

using Detail::TheWorld;

Component::Component() = default;

// Only the enabled flag and the handlers are carried over. The handlers take the component as a
// parameter instead of capturing it, so they work on the copy.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_), messages_(other.messages_) {}

Component::~Component() { Detail::StopRoutinesOf(this); }

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an owner, or while still under construction, only the flag is recorded and no
    // callback runs.
    if (destroyed_ || constructing_ || !owner_) return;
    if (enabled) {
        if (owner_->ActiveInHierarchy()) Lifecycle::Activate(*this);
    } else if (enableCalled_) {
        // OnDisable runs only to match an earlier OnEnable; clearing the flag first stops it from
        // being owed twice.
        enableCalled_ = false;
        OnDisable();
    }
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->ActiveInHierarchy();
}

bool Component::CallMessage(const std::string& name, const MessageArg& arg) {
    auto it = messages_.find(name);
    if (it == messages_.end()) return false;
    auto handler = it->second;  // the handler may re-register
    handler(*this, arg);
    return true;
}

void Component::Invoke(const std::string& name, float seconds) { InvokeRepeating(name, seconds, 0); }

void Component::InvokeRepeating(const std::string& name, float seconds, float repeatRate) {
    if (!HasMessage(name)) {
        LogWarning("Invoke: no handler named " + name + (owner_ ? " on " + owner_->Name() : std::string()));
        return;
    }
    // A negative delay counts as zero: at time 10, a delay of -2 is due at 10.
    TheWorld().invokes.push_back({Ref<Component>(this), name, Time::time() + std::max(0.0f, seconds), repeatRate});
}

void Component::CancelInvoke(const std::string& name) {
    auto& list = TheWorld().invokes;
    std::erase_if(list, [&](const Detail::InvokeEntry& e) { return e.owner.Get() == this && e.name == name; });
}

void Component::CancelInvoke() {
    auto& list = TheWorld().invokes;
    std::erase_if(list, [&](const Detail::InvokeEntry& e) { return e.owner.Get() == this; });
}

bool Component::IsInvoking(const std::string& name) const {
    for (auto& e : TheWorld().invokes)
        if (e.owner.Get() == this && e.name == name) return true;
    return false;
}

bool Component::IsInvoking() const {
    for (auto& e : TheWorld().invokes)
        if (e.owner.Get() == this) return true;
    return false;
}

void Component::DestroyNow() {
    if (destroyed_) return;
    if (!owner_) {
        Object::DestroyNow();
        return;
    }
    // The object hands out its transform through this pointer, which would dangle if the component
    // were deleted alone.
    if (owner_->transform_ == static_cast<Component*>(this)) {
        LogWarning("A Transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    destroyPending_ = true;
    // Teardown comes before the search because its callbacks may add or remove components, which
    // would invalidate the iterator.
    Lifecycle::TearDown(*this);
    auto& list = owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    if (it != list.end()) {
        // Taken out of the list first, so the destructor never runs on an entry still listed. No
        // member may be touched after the reset.
        auto doomed = std::move(*it);
        list.erase(it);
        doomed.reset();  // deletes this
    }
}

}  // namespace Platform
