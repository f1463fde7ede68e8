/*
 * Keeps the run-time assets in one table keyed by object address, each with its owning pointer and
 * a pin flag. Assets leave it by explicit deletion, by a sweep of unreferenced ones, or all at
 * once.
 */
#include "platform/core/Assets.h"

#include <algorithm>
#include <unordered_map>

namespace Platform {
namespace {
struct Entry {
    std::unique_ptr<Object> asset;
    bool pinned = false;
};
std::unordered_map<const Object*, Entry>& Table() {
    static auto* table = new std::unordered_map<const Object*, Entry>;  // outlives other statics
    return *table;
}
}  // namespace

void AssetRegistry::Adopt(std::unique_ptr<Object> asset) {
    if (!asset) return;
    const Object* key = asset.get();
    Table()[key] = Entry{std::move(asset), false};
}

bool AssetRegistry::Delete(Object* asset) {
    auto& table = Table();
    auto it = table.find(asset);
    if (it == table.end()) return false;
    // Taken out of the table before destruction, so a destructor that calls the registry finds a
    // consistent table without this asset.
    std::unique_ptr<Object> doomed = std::move(it->second.asset);
    table.erase(it);
    doomed.reset();
    return true;
}

bool AssetRegistry::Owns(const Object* asset) { return Table().count(asset) != 0; }

void AssetRegistry::SetPinned(Object* asset, bool pinned) {
    auto it = Table().find(asset);
    if (it != Table().end()) it->second.pinned = pinned;
}

int AssetRegistry::UnloadUnused() {
    // Collected first because erasing would invalidate the running loop. Assets released only by
    // these deletions wait for the next call.
    std::vector<const Object*> doomed;
    for (auto& [key, entry] : Table())
        if (!entry.pinned && entry.asset->Handle()->refCount == 0) doomed.push_back(key);
    for (auto* key : doomed) Table().erase(key);
    return static_cast<int>(doomed.size());
}

void AssetRegistry::Clear() {
    auto old = std::move(Table());
    Table().clear();
    old.clear();
}

size_t AssetRegistry::Count() { return Table().size(); }

}  // namespace Platform
