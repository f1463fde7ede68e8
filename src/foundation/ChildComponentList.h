/*
 * Caches the components found below a parent, so that repeated lookups need not search the tree.
 * Components fills the cache through Rebuild when it holds nothing alive; positions, counts and
 * iteration are answered from its result, and the name index is built from it on demand. Changing
 * the parent or an option, or adding or removing through the list, empties both caches. Changes
 * made to the tree elsewhere are picked up only after SetNeedsRefresh or once no cached component
 * is left alive.
 */
#pragma once
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/NaturalSortComparer.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities::Collections {

// The components of one type below a parent object, in natural name order,
// with a name index. Re-reads the tree lazily after a refresh.
template <class T>
class ChildComponentList {
public:
    ChildComponentList() = default;
    ChildComponentList(Platform::SceneObject* parent, bool immediateChildrenOnly, bool disableSorting)
        : parentObject(parent), findImmediateChildrenOnly(immediateChildrenOnly), sortingDisabled(disableSorting) {}

    Platform::SceneObject* ParentObject() const { return parentObject.Get(); }
    void SetParentObject(Platform::SceneObject* parent) {
        if (parentObject.Get() == parent) return;
        parentObject = parent;
        SetNeedsRefresh();
    }
    bool FindImmediateChildrenOnly() const { return findImmediateChildrenOnly; }
    void SetFindImmediateChildrenOnly(bool value) {
        if (findImmediateChildrenOnly == value) return;
        findImmediateChildrenOnly = value;
        SetNeedsRefresh();
    }
    bool SortingDisabled() const { return sortingDisabled; }
    void SetSortingDisabled(bool value) {
        if (sortingDisabled == value) return;
        sortingDisabled = value;
        SetNeedsRefresh();
    }

    // Live components only: one destroyed since the last refresh drops out.
    std::vector<T*> Components() {
        // A list with no live component counts as uncached, so an empty list searches the tree
        // again on each call.
        if (!HasCache()) Rebuild();
        std::vector<T*> out;
        out.reserve(components.size());
        for (auto& r : components)
            if (auto* c = r.Get()) out.push_back(c);
        return out;
    }

    const std::unordered_map<std::string, Platform::Ref<T>>& ComponentsByName() {
        if (!byNameBuilt) {
            componentsByName.clear();
            // When two objects share a name, the later one in list order wins. Components may call
            // Rebuild, which clears byNameBuilt, so the flag is set only after this loop.
            for (T* c : Components()) componentsByName[c->sceneObject().Name()] = Platform::Ref<T>(c);
            byNameBuilt = true;
        }
        return componentsByName;
    }

    int Count() { return static_cast<int>(Components().size()); }
    T* operator[](int index) {
        // Positions count live components only: after B of A, B, C is destroyed, index 1 gives C.
        auto all = Components();
        return index >= 0 && index < static_cast<int>(all.size()) ? all[index] : nullptr;
    }
    T* operator[](const std::string& name) {
        auto& index = ComponentsByName();
        auto it = index.find(name);
        return it == index.end() ? nullptr : it->second.Get();
    }
    int IndexOf(const T* item) {
        auto all = Components();
        auto it = std::find(all.begin(), all.end(), item);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    // The array must have room for arrayIndex + Count() pointers; nothing here checks its size.
    void CopyTo(T** array, int arrayIndex) {
        for (T* c : Components()) array[arrayIndex++] = c;
    }
    // Identity is by name: another component with the same object name counts.
    bool Contains(const T* item) {
        if (!Platform::IsAlive(item) || !item->HasOwner()) return false;
        return ComponentsByName().count(item->sceneObject().Name()) != 0;
    }
    void Add(T* item) {
        if (!parentObject || !item) return;
        // Moves the item's whole scene object under the parent, not just the component.
        item->sceneObject().SetParent(parentObject.Get());
        SetNeedsRefresh();
    }
    bool Remove(T* item) {
        if (!Contains(item)) return false;
        Platform::SceneObject& object = item->sceneObject();
        // Detaching first takes the object out of the parent's tree at once, so the next Rebuild
        // cannot find it, whenever Destroy takes effect. The whole object goes, with its other
        // components.
        object.SetParent(nullptr);
        Platform::Object::Destroy(&object);
        SetNeedsRefresh();
        return true;
    }
    void Clear() {
        if (!parentObject) return;
        // Walks the returned vector, not the cache, so changes to the tree do not disturb the
        // loop.
        for (T* c : Components()) {
            Platform::SceneObject& object = c->sceneObject();
            object.SetParent(nullptr);
            Platform::Object::Destroy(&object);
        }
        SetNeedsRefresh();
    }
    void SetNeedsRefresh() {
        components.clear();
        componentsByName.clear();
        byNameBuilt = false;
    }
    bool IsReadOnly() const { return false; }

    // Takes a snapshot that end() also refers to, so begin() must be called first, as a
    // range-based for does. A second begin() on the same list replaces the snapshot and
    // invalidates the earlier iterators.
    auto begin() { return iterationCopy = Components(), iterationCopy.begin(); }
    auto end() { return iterationCopy.end(); }

private:
    bool HasCache() const {
        for (auto& r : components)
            if (r) return true;
        return false;
    }
    void Rebuild() {
        components.clear();
        byNameBuilt = false;
        Platform::SceneObject* parent = parentObject.Get();
        if (!parent) return;
        std::vector<T*> found = parent->GetComponentsInChildren<T>(true);
        std::vector<T*> own;
        parent->GetComponents(own);
        // Components on the parent itself are dropped, since only those below it belong to the
        // list. With the immediate option, those on deeper descendants go too.
        std::erase_if(found, [&](T* c) {
            if (std::find(own.begin(), own.end(), c) != own.end()) return true;
            return findImmediateChildrenOnly && c->sceneObject().Parent() != parent;
        });
        if (!sortingDisabled) {
            NaturalSortComparer comparer(true);
            // The stable sort keeps components with equal names in the order in which the search
            // returned them.
            std::stable_sort(found.begin(), found.end(), [&](T* a, T* b) {
                return comparer.Compare(a->sceneObject().Name(), b->sceneObject().Name()) < 0;
            });
        }
        for (T* c : found) components.emplace_back(c);
    }

    Platform::Ref<Platform::SceneObject> parentObject;
    bool findImmediateChildrenOnly = false;
    bool sortingDisabled = false;
    std::vector<Platform::Ref<T>> components;
    std::unordered_map<std::string, Platform::Ref<T>> componentsByName;
    bool byNameBuilt = false;
    std::vector<T*> iterationCopy;
};

}  // namespace Mervanta::Utilities::Collections
