#include "catalogue/ProjectPreviewCache.h"

#include <filesystem>
#include <system_error>

#include "catalogue/ProjectLink.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Tivolanti::UI {
namespace {
uint64_t decodes = 0;
}

std::list<ProjectPreviewCache::Entry>& ProjectPreviewCache::Entries() {
    static std::list<Entry> entries;
    return entries;
}

std::optional<std::string> ProjectPreviewCache::PreviewPath(const std::string& projectName) {
    if (projectName.empty()) return std::nullopt;
    // The project coordinator keeps "<project>.png" in the data directory.
    return Platform::Paths::SafeJoin(Platform::Paths::PersistentDataPath(), projectName + ".png");
}

Platform::Texture2D* ProjectPreviewCache::GetPreviewTexture(const std::string& projectName) {
    Drawings::ProjectLink* link = Drawings::ProjectLink::Current();
    auto path = PreviewPath(projectName);
    if (!link || !path) return nullptr;
    auto written = Platform::File::LastWriteTime(*path);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(*path, error);
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->path != *path) continue;
        if (written && !error && it->written == *written && it->size == size && it->texture) {
            entries.splice(entries.begin(), entries, it);  // most recently used first
            return it->texture.Get();
        }
        entries.erase(it);
        break;
    }
    Platform::Texture2D* texture = link->GetPreviewTexture(projectName);
    ++decodes;
    if (texture && written && !error) {
        entries.push_front({*path, *written, size, texture});
        while (entries.size() > Capacity) entries.pop_back();
    }
    return texture;
}

void ProjectPreviewCache::Clear() { Entries().clear(); }

uint64_t ProjectPreviewCache::Decodes() { return decodes; }

}  // namespace Tivolanti::UI
