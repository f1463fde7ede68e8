#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

class Texture2D;

// Built-in resources under the content directory. Paths are relative to it,
// use '/' and may not leave it.
class Resources {
public:
    // Textures: the path without extension ("drawings/cat"); "<path>.png" is
    // tried first, then "<path>.jpg". The texture is cached and pinned in the
    // AssetRegistry, so every load of the same path returns the same texture
    // until UnloadAll (or until it is destroyed, when it is read again).
    template <class T>
    static T* Load(std::string_view path);

    // Files by their full relative name ("localization/strings.json"), of at
    // most maxBytes (see File::ReadAllBytes).
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path, size_t maxBytes);
    static std::optional<std::string> LoadText(std::string_view path, size_t maxBytes);

    // True when the path names a file, or a texture as Load<Texture2D> finds it.
    static bool Exists(std::string_view path);

    // Unpins the cached textures and forgets them; unreferenced ones go with
    // the next AssetRegistry::UnloadUnused.
    static void UnloadAll();

    // The absolute file for a relative path, or none when it would leave the
    // content directory.
    static std::optional<std::string> ResolvePath(std::string_view path);
};

template <>
Texture2D* Resources::Load<Texture2D>(std::string_view path);

}  // namespace Platform
