/*
 * Keeps one list of raw pointers per component type, in the order added and without duplicates.
 */
#pragma once
// Engine-internal: the enabled cameras and drawables the renderer walks.
#include <algorithm>
#include <vector>

namespace Platform {
class Camera;
class MeshRenderer;
class ParticleSystem;
}  // namespace Platform

namespace Platform::Detail {

template <class T>
class EnabledList {
public:
    void Add(T* item) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
    }
    // Later items move down to close the gap, so don't add or remove while looping over Items().
    void Remove(T* item) { std::erase(items_, item); }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
};

EnabledList<Camera>& EnabledCameras();
EnabledList<MeshRenderer>& EnabledMeshRenderers();
EnabledList<ParticleSystem>& EnabledParticleSystems();

}  // namespace Platform::Detail
