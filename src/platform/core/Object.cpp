/*
 * Gives objects an identity and keeps the references to them honest. An object and its refs share
 * one ObjectHandle: the object clears the target when it goes, while refs count themselves in and
 * out through Acquire and Release. Copy-constructed refs also report to the thread's clone
 * tracker, if one is set.
 */
#include "platform/core/Object.h"

#include <atomic>

#include "platform/core/Assets.h"

namespace Platform {
namespace {
// Starts at 1, so no early object gets id 0.
std::atomic<uint64_t> nextId{1};
}

Detail::CloneTracker*& Detail::CurrentCloneTracker() {
    static thread_local CloneTracker* tracker = nullptr;
    return tracker;
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)), id_(nextId++), handle_(std::make_shared<ObjectHandle>()) {
    handle_->target = this;
}

Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() { handle_->target = nullptr; }

void Object::DestroyNow() {
    destroyPending_ = true;
    // After a true result no member is touched; after false, clearing the target makes refs read
    // empty although the destructor has not run.
    if (!AssetRegistry::Delete(this)) handle_->target = nullptr;
}

RefBase::RefBase(const Object* object) {
    if (object) handle_ = object->Handle();
    Acquire();
}

RefBase::RefBase(const RefBase& other) : handle_(other.handle_) {
    Acquire();
    if (handle_)
        if (auto* tracker = Detail::CurrentCloneTracker()) tracker->Track(this);
}

// Moves are not tracked: Instantiate copies components in place.
RefBase::RefBase(RefBase&& other) noexcept : handle_(std::move(other.handle_)) {}

RefBase& RefBase::operator=(const RefBase& other) {
    if (this != &other) {
        Release();
        handle_ = other.handle_;
        Acquire();
    }
    return *this;
}

RefBase& RefBase::operator=(RefBase&& other) noexcept {
    if (this != &other) {
        Release();
        // The count moves with the handle, so neither side adjusts it.
        handle_ = std::move(other.handle_);
    }
    return *this;
}

RefBase::~RefBase() { Release(); }

void RefBase::Reset() {
    Release();
    handle_.reset();
}

void RefBase::Retarget(const Object* object) {
    Release();
    handle_ = object ? object->Handle() : nullptr;
    Acquire();
}

void RefBase::Acquire() {
    if (handle_) ++handle_->refCount;
}

void RefBase::Release() {
    if (handle_) --handle_->refCount;
}

}  // namespace Platform
