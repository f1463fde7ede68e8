#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace Platform {

// Owns the assets made at run time (textures, render targets, materials,
// meshes, clips). Code keeps Refs to them; an asset lives until it is
// destroyed or, once no Ref points at it, until UnloadUnusedAssets.
class AssetRegistry {
public:
    template <class T, class... Args>
    static T* Create(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Adopt(std::move(owned));
        return raw;
    }
    static void Adopt(std::unique_ptr<Object> asset);
    // Deletes the asset when the registry owns it; false otherwise.
    static bool Delete(Object* asset);
    static bool Owns(const Object* asset);
    // Keeps an asset alive through UnloadUnusedAssets (resource caches).
    static void SetPinned(Object* asset, bool pinned);
    // Deletes every unpinned asset that no Ref points at; returns how many.
    static int UnloadUnused();
    static void Clear();
    static size_t Count();
};

}  // namespace Platform
