#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {

class Scene;
class Transform;
class RectTransform;
class SceneObject;
namespace Detail {
SceneObject& TemplateHolder();
}

// A node of the scene tree: name, active flag, tag, layer, parent, ordered
// children, a Transform (or RectTransform) and ordered components. The tree
// owns its nodes; everyone else holds Refs.
class SceneObject : public Object {
public:
    // Creates a root object in the active scene, or a child of parent.
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    // The same with a RectTransform, for user-interface objects.
    static SceneObject& CreateUI(std::string name, SceneObject* parent = nullptr);

    explicit SceneObject(std::string name, bool rectTransform = false);
    // Hands a new, unattached object to its parent (or the active scene as a root).
    static void AdoptChild(std::unique_ptr<SceneObject> child, SceneObject* parent);
    SceneObject(const SceneObject&) = delete;
    ~SceneObject() override;

    template <class T>
    T& AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>();
        T& ref = *component;
        if constexpr (std::is_copy_constructible_v<T>)
            component->cloner_ = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    // Depth-first, this object first.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Transform& transform() const { return *transform_; }
    RectTransform* rectTransform() const;

    SceneObject* Parent() const { return parent_; }
    // worldPositionStays keeps the world pose (like moving a node in an editor).
    void SetParent(SceneObject* parent, bool worldPositionStays = false);
    size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    // Finds a descendant by a path of names ("Panel/Button").
    SceneObject* FindChild(std::string_view path) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const SceneObject* ancestor) const;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Scene* GetScene() const;
    bool IsDestroyed() const { return destroyed_; }

    // Calls the handler of that name on every component of this object that
    // has one. Without a receiver nothing happens, unless one is required.
    void SendMessage(const std::string& name, const MessageArg& arg = {}, bool requireReceiver = false);

    // An active object of that name in any loaded scene (persistent included).
    static SceneObject* Find(std::string_view name);
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        auto all = FindObjectsOfType<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

protected:
    void DestroyNow() override;

private:
    friend class Scene;
    friend class Component;
    friend class Lifecycle;
    friend class Instantiator;
    friend SceneObject& Detail::TemplateHolder();
    friend SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
    friend void DontDestroyOnLoad(SceneObject& object);
    friend class SceneManager;
    struct NoTransformTag {};
    SceneObject(NoTransformTag, std::string name);
    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        GetComponents(out);
        for (auto& child : children_) child->CollectInChildren(out, includeInactive);
    }
    std::unique_ptr<SceneObject> Detach();

    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // for roots; children ask their root
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Deep copy of a subtree; references that point inside it are pointed at the
// copies. The copy is named like the original plus "(Clone)" and is awoken
// after it is complete.
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
template <class T>
T& Instantiate(const T& component, SceneObject* parent = nullptr) {
    SceneObject& copy = Instantiate(component.sceneObject(), parent);
    // Same position in the component list as the original.
    const auto& src = component.sceneObject().Components();
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i].get() == &component) return static_cast<T&>(*copy.Components()[i]);
    return *copy.GetComponent<T>();
}

// Keeps a root object (and its subtree) alive across scene loads.
void DontDestroyOnLoad(SceneObject& object);

// While a scope is open, new components are not awoken; closing the outermost
// scope awakes and enables them in creation order. Scene builders and
// Instantiate run inside one, so scene values are in place before Awake.
class ConstructionScope {
public:
    ConstructionScope();
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
    static bool Active();
};

// Defined here: Component's template members need SceneObject.
template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_ ? owner_->GetComponentInParent<T>() : nullptr;
}

}  // namespace Platform

#include "platform/scene/Scene.h"

namespace Platform {
template <class T>
std::vector<T*> SceneObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Scene* scene : SceneManager::AllScenes())
        for (auto& root : scene->RootObjects()) root->CollectInChildren(out, includeInactive);
    return out;
}
}  // namespace Platform
