#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/AgeGroup.h"

namespace Platform {
class SceneObject;
}

namespace Tivolanti::Drawings {

class Album;

// Reads the built-in catalogue file (albums/albums.json) and builds its albums
// as scene objects. Known fields are read, unknown ones ignored; an entry of
// the wrong shape is skipped, not the whole file.
class BuiltinAlbumsReader {
public:
    static inline const std::string ContentPath = "albums/albums.json";

    struct DrawingEntry {
        std::string drawingName;        // as stored (URL-escaped)
        std::string textureNamePrefix;
    };
    struct AlbumEntry {
        std::string id;
        std::string albumName;  // as stored (URL-escaped)
        int32_t ageGroupIndex = 0;
        bool tiles = false;     // "kind": "tiles"
        bool builtin = true;    // "delivery": "builtin" (or absent)
        std::vector<DrawingEntry> drawings;
    };
    struct Content {
        std::vector<AgeGroup> ageGroups;
        std::vector<AlbumEntry> albums;
    };

    // None when the text is not a JSON object.
    static std::optional<Content> Parse(std::string_view text);
    // One album entry (as in the file's "albums", or the album of a content
    // bundle's template); none when it is not an object or names nothing.
    static std::optional<AlbumEntry> ParseAlbum(const nlohmann::json& entry);
    // The file from the content directory; none when missing or unreadable.
    static std::optional<Content> ReadBuiltin();

    // One album object per built-in entry under `albumsRoot` (an Album, or a
    // TileAlbum for tiles) with one child per drawing. Returns how many.
    static int BuildAlbums(const Content& content, Platform::SceneObject& albumsRoot);
    // One album object with its drawings under `parent`, whatever its delivery.
    static Album& BuildAlbum(const AlbumEntry& entry, Platform::SceneObject& parent);
};

}  // namespace Tivolanti::Drawings
