/*
 * Turns catalogue JSON into plain entry structs and those into a tree of scene objects. The two
 * halves meet only in Content and AlbumEntry: Parse and ParseAlbum touch no scene, and BuildAlbums
 * and BuildAlbum see no JSON. Reading is lenient, so a field of the wrong type counts as absent
 * and takes its default. No state is kept between calls.
 */
#include "catalogue/BuiltinAlbumsReader.h"

#include <nlohmann/json.hpp>

#include "catalogue/Album.h"
#include "catalogue/Drawing.h"
#include "catalogue/TileAlbum.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace Tivolanti::Drawings {
namespace {

using Json = nlohmann::json;

std::string Text(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int32_t Integer(const Json& object, const char* key, int32_t fallback) {
    auto it = object.find(key);
    // A number written as 1.0 is parsed as floating point, so it gives the fallback too.
    if (it == object.end() || !it->is_number_integer()) return fallback;
    const auto v = it->get<int64_t>();
    // The range is checked on 64 bits before narrowing: 3000000000 is above 2147483647 and yields
    // the fallback, not a wrapped negative number.
    return v < INT32_MIN || v > INT32_MAX ? fallback : static_cast<int32_t>(v);
}

// A scene-object name: the stored text without control characters, kept short.
std::string ObjectName(std::string name) {
    // Without the cast, bytes from 0x80 up are negative where char is signed, and the letters of
    // UTF-8 names would be erased as control characters.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (name.size() > 200) name.resize(200);
    return name;
}

}  // namespace

std::optional<BuiltinAlbumsReader::Content> BuiltinAlbumsReader::Parse(std::string_view text) {
    // The final false turns exceptions off; malformed text comes back as a discarded value, which
    // the next line tests.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    Content content;
    if (auto groups = root.find("ageGroups"); groups != root.end() && groups->is_array())
        for (const Json& g : *groups)
            if (g.is_object()) content.ageGroups.emplace_back(Integer(g, "fromAge", 0), Integer(g, "toAge", 0));
    if (auto albums = root.find("albums"); albums != root.end() && albums->is_array())
        for (const Json& a : *albums)
            if (auto album = ParseAlbum(a)) content.albums.push_back(std::move(*album));
    return content;
}

std::optional<BuiltinAlbumsReader::AlbumEntry> BuiltinAlbumsReader::ParseAlbum(const Json& a) {
    if (!a.is_object()) return std::nullopt;
    AlbumEntry album;
    album.id = Text(a, "id");
    album.albumName = Text(a, "albumName");
    album.ageGroupIndex = Integer(a, "ageGroupIndex", 0);
    album.tiles = Text(a, "kind") == "tiles";
    const std::string delivery = Text(a, "delivery");
    // Text gives an empty string for a missing delivery and for one that is not a string, so both
    // count as built in.
    album.builtin = delivery.empty() || delivery == "builtin";
    if (auto drawings = a.find("drawings"); drawings != a.end() && drawings->is_array())
        for (const Json& d : *drawings) {
            if (!d.is_object()) continue;
            DrawingEntry drawing{Text(d, "drawingName"), Text(d, "textureNamePrefix")};
            // One of the two names is enough, because BuildAlbum and Drawing::DrawingName fall
            // back to the prefix when the name is empty.
            if (drawing.drawingName.empty() && drawing.textureNamePrefix.empty()) continue;
            album.drawings.push_back(std::move(drawing));
        }
    if (album.albumName.empty() && album.id.empty()) return std::nullopt;
    return album;
}

std::optional<BuiltinAlbumsReader::Content> BuiltinAlbumsReader::ReadBuiltin() {
    auto text = Platform::Resources::LoadText(ContentPath, Platform::File::MaxTextBytes);
    if (!text) return std::nullopt;
    auto content = Parse(*text);
    if (!content) Platform::LogWarning("Albums: " + ContentPath + " is not a JSON object; no built-in albums");
    return content;
}

int BuiltinAlbumsReader::BuildAlbums(const Content& content, Platform::SceneObject& albumsRoot) {
    int built = 0;
    for (const AlbumEntry& entry : content.albums) {
        if (!entry.builtin) continue;
        BuildAlbum(entry, albumsRoot);
        ++built;
    }
    return built;
}

Album& BuiltinAlbumsReader::BuildAlbum(const AlbumEntry& entry, Platform::SceneObject& parent) {
    // The id names the object and the album name stands in for it; ParseAlbum rejects entries that
    // have neither.
    Platform::SceneObject& object =
        Platform::SceneObject::Create(ObjectName(entry.id.empty() ? entry.albumName : entry.id), &parent);
    Album& album = entry.tiles ? object.AddComponent<TileAlbum>() : object.AddComponent<Album>();
    album.SetAlbumName(entry.albumName);
    album.SetAgeGroupIndex(entry.ageGroupIndex);
    // The album object is its own drawings root, so the drawing objects made below must be its
    // direct children.
    album.drawingsRoot = &object;
    for (const DrawingEntry& d : entry.drawings) {
        Platform::SceneObject& child = Platform::SceneObject::Create(
            ObjectName(d.drawingName.empty() ? d.textureNamePrefix : d.drawingName), &object);
        Drawing& drawing = child.AddComponent<Drawing>();
        drawing.SetDrawingName(d.drawingName);
        drawing.SetTextureNamePrefix(d.textureNamePrefix);
    }
    return album;
}

}  // namespace Tivolanti::Drawings
