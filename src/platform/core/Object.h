#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Platform {

class Object;

// Shared by an object and every Ref to it; outlives the object so that a Ref
// can tell that its target is gone.
struct ObjectHandle {
    Object* target = nullptr;  // null once the object is destroyed
    int refCount = 0;          // live Refs pointing here (unused assets have none)
};

// Base of everything the engine tracks by identity: scene objects, components
// and assets (textures, materials, meshes, clips).
class Object {
public:
    Object();
    explicit Object(std::string name);
    // A copy is a new object: new identity, same name.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    uint64_t InstanceId() const { return id_; }

    // True once destruction was requested; the object stays usable until the
    // end of the frame, when Refs to it become empty.
    bool IsDestroyPending() const { return destroyPending_; }

    const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

    // Deferred to the end of the current frame (or after delaySeconds).
    static void Destroy(Object* object, float delaySeconds = 0.0f);
    static void DestroyImmediate(Object* object);

protected:
    // Does the actual tear-down; scene objects detach from the tree, assets
    // leave the asset registry. Called once.
    virtual void DestroyNow();
    friend class Engine;
    friend class AssetRegistry;
    bool destroyPending_ = false;

private:
    std::string name_;
    uint64_t id_;
    std::shared_ptr<ObjectHandle> handle_;
};

// Untyped part of Ref; Instantiate retargets copied Refs through it.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* object);
    RefBase(const RefBase& other);
    RefBase(RefBase&& other) noexcept;
    RefBase& operator=(const RefBase& other);
    RefBase& operator=(RefBase&& other) noexcept;
    ~RefBase();

    Object* GetObject() const { return handle_ && handle_->target ? handle_->target : nullptr; }
    bool IsSet() const { return handle_ != nullptr; }  // set once, even if now destroyed
    void Reset();
    void Retarget(const Object* object);

private:
    void Acquire();
    void Release();
    std::shared_ptr<ObjectHandle> handle_;
};

// A weak reference: reads as empty once the target is destroyed. The C++ form
// of "missing or destroyed". Owners (the scene tree, the asset registry) hold
// the objects; everyone else holds a Ref.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(static_cast<const Object*>(object)) {}
    Ref(T& object) : RefBase(static_cast<const Object*>(&object)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : RefBase(static_cast<const Object*>(static_cast<T*>(other.Get()))) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
};

// True when the object exists and is not destroyed (null-safe).
inline bool IsAlive(const Object* object) { return object && object->Handle()->target == object; }

namespace Detail {
// Active while Instantiate copies a subtree: every Ref copied in that time is
// recorded so that it can be pointed at the copy of its target afterwards.
struct CloneTracker {
    virtual ~CloneTracker() = default;
    virtual void Track(RefBase* copied) = 0;
};
CloneTracker*& CurrentCloneTracker();
}  // namespace Detail

}  // namespace Platform
