/*
 * Implements the object tree: component lifecycle, creation, reparenting, searching, destruction
 * and cloning. Parents own their children and scenes own the roots, so every move takes a
 * unique_ptr out of one list and puts it into another. Attaching a component activates it at once,
 * or queues it while a ConstructionScope is open; the outermost scope then activates the queue.
 * Changes of the active state walk the subtree through Lifecycle, whose flags keep Awake to a
 * single call and pair OnEnable with OnDisable. Instantiate copies a tree first, then redirects
 * its internal references, and only then lets it wake up.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/scene/Lifecycle.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace Platform {

using Detail::TheWorld;

// ---- lifecycle -------------------------------------------------------------

void Lifecycle::Register(Component& c) { TheWorld().behaviours.emplace_back(&c); }

// Can be called repeatedly, since each flag is set before its callback and blocks a second call.
// Components still under construction are left for the ConstructionScope.
void Lifecycle::Activate(Component& c) {
    if (c.destroyed_ || c.constructing_ || !c.owner_ || !c.owner_->ActiveInHierarchy()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // The conditions are tested again because Awake may have disabled the component or deactivated
    // its object.
    if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && c.owner_->ActiveInHierarchy()) {
        c.enableCalled_ = true;
        c.OnEnable();
    }
}

// Leaves awoken_ set, so a later activation calls OnEnable but not Awake. Routines are stopped for
// good and do not continue on reactivation; pending invokes are left in place.
void Lifecycle::Deactivate(Component& c) {
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
    Detail::StopRoutinesOf(&c);
}

// The caller must make sure that all ancestors are active. Subtrees switched off by their own flag
// are skipped.
void Lifecycle::ActivateTree(SceneObject& o) {
    if (!o.activeSelf_ || o.destroyed_) return;
    Ref<SceneObject> keep(&o);
    // Indexed with the size read each time, because callbacks may add components and would
    // invalidate iterators; keep ends the walk if a callback destroys the object.
    for (size_t i = 0; i < o.components_.size() && keep; ++i) Activate(*o.components_[i]);
    for (size_t i = 0; keep && i < o.children_.size(); ++i) ActivateTree(*o.children_[i]);
}

void Lifecycle::DeactivateTree(SceneObject& o) {
    // An object whose own flag is off has its subtree deactivated already, so callers must walk
    // the tree before they clear that flag.
    if (!o.activeSelf_) return;
    Ref<SceneObject> keep(&o);
    for (size_t i = 0; i < o.components_.size() && keep; ++i) Deactivate(*o.components_[i]);
    for (size_t i = 0; keep && i < o.children_.size(); ++i) DeactivateTree(*o.children_[i]);
}

void Lifecycle::TearDown(Component& c) {
    if (c.destroyed_) return;
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
    // Set after OnDisable and before OnDestroy, so that a nested TearDown from OnDestroy returns
    // at once. OnDestroy is called only for components that have been awoken.
    c.destroyed_ = true;
    Detail::StopRoutinesOf(&c);
    if (c.awoken_) c.OnDestroy();
    c.CancelInvoke();
}

// Runs callbacks from parent to children and frees nothing; the caller deletes the objects once
// the whole tree has been torn down.
void Lifecycle::TearDownTree(SceneObject& o) {
    o.destroyed_ = true;
    for (size_t i = 0; i < o.components_.size(); ++i) TearDown(*o.components_[i]);
    for (size_t i = 0; i < o.children_.size(); ++i) TearDownTree(*o.children_[i]);
}

// ---- construction scope ----------------------------------------------------

ConstructionScope::ConstructionScope() { ++TheWorld().constructionDepth; }

ConstructionScope::~ConstructionScope() {
    auto& w = TheWorld();
    // Only the outermost scope goes on; an inner one leaves its components queued.
    if (--w.constructionDepth > 0) return;
    // Activation may construct more (Awake instantiating templates): loop until drained.
    while (!w.constructed.empty()) {
        auto batch = std::move(w.constructed);
        w.constructed.clear();
        // The flag is cleared for the whole batch before the first Awake, because that Awake may
        // switch on an object whose components come later in the batch, and Activate would turn
        // them away.
        for (auto& ref : batch)
            if (auto* c = ref.Get()) c->constructing_ = false;
        for (auto& ref : batch)
            if (auto* c = ref.Get()) Lifecycle::Activate(*c);
    }
}

bool ConstructionScope::Active() { return TheWorld().constructionDepth > 0; }

// ---- scene object ----------------------------------------------------------

namespace {
// The cast is unchecked, so a cloner must be stored only on a component whose type is exactly T: a
// base type would slice the copy, and an unrelated one would be undefined behaviour.
template <class T>
Component* CloneAs(const Component& c) {
    return new T(static_cast<const T&>(c));
}
}  // namespace

// Attaches the transform first, so it is component 0 and transform_ is set before other components
// arrive.
SceneObject::SceneObject(std::string name, bool rectTransform) : Object(std::move(name)) {
    if (rectTransform) {
        auto t = std::make_unique<RectTransform>();
        t->cloner_ = &CloneAs<RectTransform>;
        Attach(std::move(t));
    } else {
        auto t = std::make_unique<Transform>();
        t->cloner_ = &CloneAs<Transform>;
        Attach(std::move(t));
    }
}

SceneObject::~SceneObject() {
    // Children first, so nothing below outlives its parent's components.
    children_.clear();
    components_.clear();
}

namespace {
SceneObject& Place(std::unique_ptr<SceneObject> owned, SceneObject* parent);
}

SceneObject& SceneObject::Create(std::string name, SceneObject* parent) {
    return Place(std::make_unique<SceneObject>(std::move(name), false), parent);
}

SceneObject& SceneObject::CreateUI(std::string name, SceneObject* parent) {
    return Place(std::make_unique<SceneObject>(std::move(name), true), parent);
}

// Takes over ownership. Without a parent the object becomes a root of the active scene, which is
// created if needed; scene_ is set only on roots, and GetScene climbs to the root to read it.
void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child, SceneObject* parent) {
    SceneObject& o = *child;
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(std::move(child));
    } else {
        Scene& scene = Detail::EnsureActiveScene();
        o.scene_ = &scene;
        scene.roots_.push_back(std::move(child));
    }
}

namespace {
SceneObject& Place(std::unique_ptr<SceneObject> owned, SceneObject* parent) {
    SceneObject& o = *owned;
    SceneObject::AdoptChild(std::move(owned), parent);
    return o;
}
}  // namespace

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    if (!transform_) transform_ = dynamic_cast<Transform*>(&c);
    // Added to the list before activation, so that Awake already finds the component on its
    // object. The first Transform attached stays the object's transform.
    components_.push_back(std::move(component));
    Lifecycle::Register(c);
    auto& w = TheWorld();
    if (w.constructionDepth > 0) {
        c.constructing_ = true;
        w.constructed.emplace_back(&c);
    } else {
        Lifecycle::Activate(c);
    }
}

RectTransform* SceneObject::rectTransform() const { return transform_ ? transform_->AsRect() : nullptr; }

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    if (!active) {
        // The walk comes before the flag is cleared, since DeactivateTree skips objects whose flag
        // is off; activation needs the reverse order. Below an inactive ancestor only the flag
        // changes and no callback runs.
        if (ActiveInHierarchy()) Lifecycle::DeactivateTree(*this);
        activeSelf_ = false;
    } else {
        activeSelf_ = true;
        if (ActiveInHierarchy()) Lifecycle::ActivateTree(*this);
    }
}

Scene* SceneObject::GetScene() const {
    const SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->scene_;
}

// Hands ownership to the caller and runs no callbacks. The result is null if the object is in
// neither its parent's nor its scene's list.
std::unique_ptr<SceneObject> SceneObject::Detach() {
    std::unique_ptr<SceneObject> owned;
    auto take = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
        if (it == list.end()) return;
        owned = std::move(*it);
        list.erase(it);
    };
    if (parent_) take(parent_->children_);
    else if (scene_) take(scene_->roots_);
    parent_ = nullptr;
    scene_ = nullptr;
    return owned;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_ && (parent || scene_)) return;
    // A cycle would leave the objects owning each other, cut off from every scene, and walks up
    // the parent chain would never end.
    if (parent && (parent == this || parent->IsChildOf(this))) {
        LogWarning("SetParent: an object cannot become a child of itself or of its own descendant");
        return;
    }
    // World matrix, active state and scene all depend on the parent chain, so they are read before
    // Detach breaks it.
    Matrix4x4 world = transform_->LocalToWorldMatrix();
    const bool wasActive = ActiveInHierarchy();
    Scene* oldScene = GetScene();
    auto owned = Detach();
    if (!owned) return;
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(owned));
    } else {
        // An object made a root stays in its scene, except that one taken out of a template moves
        // to the active scene.
        Scene* target = oldScene && oldScene != TheWorld().templateScene.get() ? oldScene : &Detail::EnsureActiveScene();
        scene_ = target;
        target->roots_.push_back(std::move(owned));
    }
    if (worldPositionStays) {
        // Only the translation is carried over; local rotation and scale keep their values. With
        // an unrotated, unscaled parent at (10,0,0), an object at world (12,0,0) gets the local
        // position (2,0,0).
        Matrix4x4 local = parent ? parent->transform().WorldToLocalMatrix() * world : world;
        transform_->SetLocalPosition(Vector3(local[3]));
    }
    // The object's own flag has not changed, so a difference here comes from the new ancestors. A
    // move between two active parents triggers no callbacks.
    const bool nowActive = ActiveInHierarchy();
    if (wasActive && !nowActive) {
        // Deactivate as seen from the new place: walk this subtree with its own flags.
        bool self = activeSelf_;
        activeSelf_ = true;
        Lifecycle::DeactivateTree(*this);
        activeSelf_ = self;
    } else if (!wasActive && nowActive) {
        Lifecycle::ActivateTree(*this);
    }
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

// Descends one name per step: "Body/Arm" first looks for a child "Body", then for "Arm" below it.
// An empty path returns the object itself, and inactive children are found too. Of several
// children with the same name only the first is followed, without going back.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : at->children_)
            if (c->Name() == part) {
                next = c.get();
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(at);
}

int SceneObject::SiblingIndex() const {
    // A detached object falls back to its own children, where it cannot be found, and so gets
    // index 0.
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!list) return;
    int from = SiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    auto owned = std::move((*list)[from]);
    list->erase(list->begin() + from);
    // The index is the final position, counted after the removal: moving A to 2 in A B C D leaves
    // B C D, and inserting at 2 gives B C A D.
    list->insert(list->begin() + to, std::move(owned));
}

void SceneObject::SendMessage(const std::string& name, const MessageArg& arg, bool requireReceiver) {
    bool received = false;
    Ref<SceneObject> keep(this);
    // Snapshot: a handler may add or remove components.
    std::vector<Ref<Component>> targets;
    for (auto& c : components_)
        if (c->HasMessage(name)) targets.emplace_back(c.get());
    // The |= operator evaluates the call each time, so every target gets the message even after
    // one has received it. The references drop components that an earlier handler destroyed.
    for (auto& t : targets)
        if (auto* c = t.Get(); c && !c->destroyed_) received |= c->CallMessage(name, arg);
    if (!received && requireReceiver) LogWarning("SendMessage " + name + " has no receiver on " + Name());
}

SceneObject* SceneObject::Find(std::string_view name) {
    for (Scene* scene : SceneManager::AllScenes()) {
        std::vector<SceneObject*> stack;
        // Pushed in reverse so that the first root is popped first, which makes this a depth-first
        // search in sibling order. An inactive object hides its whole subtree, and the persistent
        // scene is searched last.
        for (auto it = scene->roots_.rbegin(); it != scene->roots_.rend(); ++it) stack.push_back(it->get());
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (!o->activeSelf_ || o->destroyed_) continue;
            if (o->Name() == name) return o;
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
        }
    }
    return nullptr;
}

void SceneObject::DestroyNow() {
    if (destroyed_) return;
    destroyPending_ = true;
    // Teardown comes before Detach, so callbacks still see the object in its place. It also marks
    // the object destroyed, so a DestroyNow from OnDestroy returns early.
    Lifecycle::TearDownTree(*this);
    auto owned = Detach();
    owned.reset();  // deletes this
}

// ---- instantiate -----------------------------------------------------------

class Instantiator : public Detail::CloneTracker {
public:
    // Stores addresses of references inside the copies. Copy moves only the owning pointers, so
    // these addresses still hold when Fixup uses them.
    void Track(RefBase* copied) override { tracked_.push_back(copied); }

    std::unique_ptr<SceneObject> Copy(const SceneObject& src) {
        // Built without a transform, because the source's own Transform is copied along with the
        // other components; a second one would be left over otherwise.
        auto copy = std::unique_ptr<SceneObject>(new SceneObject(SceneObject::NoTransformTag{}, src.Name()));
        copy->activeSelf_ = src.activeSelf_;
        copy->tag_ = src.tag_;
        copy->layer_ = src.layer_;
        map_[&src] = copy.get();
        for (auto& c : src.components_) {
            if (c->destroyed_) continue;
            Component* cc = c->cloner_ ? c->cloner_(*c) : nullptr;
            if (!cc) {
                LogWarning("Instantiate: a component of " + src.Name() + " cannot be copied and is left out");
                continue;
            }
            // Passed on so that the copy can itself be cloned.
            cc->cloner_ = c->cloner_;
            map_[c.get()] = cc;
            copy->Attach(std::unique_ptr<Component>(cc));
        }
        for (auto& child : src.children_) {
            if (child->destroyed_) continue;
            auto cc = Copy(*child);
            cc->parent_ = copy.get();
            copy->children_.push_back(std::move(cc));
        }
        return copy;
    }

    // Must wait until the whole tree is copied, since a parent's component may refer to a child
    // that is copied later. References to objects outside the tree are not in the map and keep
    // their target.
    void Fixup() {
        for (RefBase* r : tracked_)
            if (auto it = map_.find(r->GetObject()); it != map_.end()) r->Retarget(it->second);
    }

private:
    std::vector<RefBase*> tracked_;
    std::unordered_map<const Object*, Object*> map_;
};

SceneObject::SceneObject(NoTransformTag, std::string name) : Object(std::move(name)) {}

SceneObject& Instantiate(const SceneObject& original, SceneObject* parent) {
    // Declared first and thus destroyed last, so Awake runs only when references, name and parent
    // are in place.
    ConstructionScope scope;
    Instantiator inst;
    std::unique_ptr<SceneObject> copy;
    {
        auto*& tracker = Detail::CurrentCloneTracker();
        // The previous tracker is put back after the copy, so nested calls do not disturb each
        // other and later reference copies do not reach this local object.
        auto* previous = tracker;
        tracker = &inst;
        copy = inst.Copy(original);
        tracker = previous;
    }
    inst.Fixup();
    copy->SetName(original.Name() + "(Clone)");
    SceneObject& result = *copy;
    SceneObject::AdoptChild(std::move(copy), parent);
    return result;
}

void DontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    if (root->Parent()) {
        LogWarning("DontDestroyOnLoad only works for root objects: " + object.Name());
        return;
    }
    auto& w = TheWorld();
    Scene* persistent = &SceneManager::PersistentScene();
    if (root->GetScene() == persistent) return;
    Scene* from = root->GetScene();
    if (!from) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](auto& p) { return p.get() == root; });
    if (it == from->roots_.end()) return;
    // Ownership moves straight to the persistent scene without teardown, so no lifecycle callbacks
    // run and the children come along.
    auto owned = std::move(*it);
    from->roots_.erase(it);
    owned->scene_ = persistent;
    persistent->roots_.push_back(std::move(owned));
    (void)w;
}

}  // namespace Platform
