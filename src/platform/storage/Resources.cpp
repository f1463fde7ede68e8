/*
 * Finds, decodes and caches textures under the content directory, and reads other files there as
 * bytes or text. File lookups go through Paths::SafeJoin, so a path that would leave the directory
 * yields no file. A texture load asks the cache first, then the disk, and pins what it creates so
 * the registry keeps it while the cache remembers it. The cache is shared by all loads until
 * UnloadAll unpins its textures and empties it.
 */
#include "platform/storage/Resources.h"

#include <unordered_map>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {
namespace {

// Order is priority: when both files exist, the .png is found first.
constexpr const char* TextureExtensions[] = {".png", ".jpg"};

std::unordered_map<std::string, Ref<Texture2D>>& TextureCache() {
    static std::unordered_map<std::string, Ref<Texture2D>> cache;
    return cache;
}

std::optional<std::string> FindTextureFile(std::string_view path) {
    for (const char* extension : TextureExtensions) {
        auto file = Resources::ResolvePath(std::string(path) + extension);
        if (file && File::Exists(*file)) return file;
    }
    return std::nullopt;
}

// The part after the last slash names the texture: "drawings/cat" gives "cat", and a path without
// a slash is used whole.
std::string BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<std::string> Resources::ResolvePath(std::string_view path) {
    auto file = Paths::SafeJoin(Paths::ContentPath(), path);
    if (!file) LogWarning("Resources: refusing the path '" + std::string(path) + "'");
    return file;
}

template <>
Texture2D* Resources::Load<Texture2D>(std::string_view path) {
    auto& cache = TextureCache();
    const std::string key(path);
    if (auto it = cache.find(key); it != cache.end()) {
        if (Texture2D* cached = it->second.Get()) return cached;
        cache.erase(it);  // destroyed since: read it again
    }
    auto file = FindTextureFile(path);
    if (!file) {
        LogWarning("Resources: no texture '" + key + "' in " + Paths::ContentPath());
        return nullptr;
    }
    // Failures from here on return before the cache is written, so a later load of the same path
    // tries the disk again.
    auto bytes = File::ReadAllBytes(*file, File::MaxPictureBytes);
    if (!bytes) return nullptr;
    std::string error;
    auto image = DecodeImage(*bytes, &error, MaxContentPicturePixels);
    if (!image) {
        LogWarning("Resources: cannot decode '" + *file + "': " + error);
        return nullptr;
    }
    auto* texture = AssetRegistry::Create<Texture2D>(image->width, image->height, BaseName(path));
    texture->FromImage(*image);
    texture->Apply();
    AssetRegistry::SetPinned(texture, true);
    cache[key] = texture;
    return texture;
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path, size_t maxBytes) {
    auto file = ResolvePath(path);
    if (!file) return std::nullopt;
    return File::ReadAllBytes(*file, maxBytes);
}

std::optional<std::string> Resources::LoadText(std::string_view path, size_t maxBytes) {
    auto file = ResolvePath(path);
    if (!file) return std::nullopt;
    return File::ReadAllText(*file, maxBytes);
}

bool Resources::Exists(std::string_view path) {
    // Joins the path directly instead of calling ResolvePath, so merely asking about a refused
    // path logs nothing.
    auto file = Paths::SafeJoin(Paths::ContentPath(), path);
    if (file && File::Exists(*file)) return true;
    for (const char* extension : TextureExtensions) {
        auto texture = Paths::SafeJoin(Paths::ContentPath(), std::string(path) + extension);
        if (texture && File::Exists(*texture)) return true;
    }
    return false;
}

// Unpinning has to come before the clear, because the cache is the only record here of which
// textures were pinned.
void Resources::UnloadAll() {
    for (auto& [path, texture] : TextureCache())
        if (Texture2D* t = texture.Get()) AssetRegistry::SetPinned(t, false);
    TextureCache().clear();
}

}  // namespace Platform
