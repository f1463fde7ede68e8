/*
 * Reads the JSON shape list into categories, shapes and levels, dropping unusable entries and
 * keeping the rest. Load fetches the text and hands it to Parse, which walks the categories and
 * calls ReadShape for each shape; small helpers check single fields and turn picture paths into
 * resource paths. A document of the wrong form yields no catalogue and a reason, while a bad entry
 * costs only itself and a log line. Parse accepts a list that ends up empty; Load does not.
 */
#include "maker/DrawingMakerShapeCatalog.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

using nlohmann::json;

namespace {

constexpr const char* ShapesFolder = "shapes";

// A missing key and a value of another type both give an empty string, so callers need only one
// test.
std::string Text(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// An absent key gives the fallback, but a present value that is not a finite number gives none. A
// limit written as the string "2" is therefore refused and not quietly replaced by the default.
std::optional<float> Number(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return float(v);
}

// "animals/fish_lvl0.png" -> "shapes/animals/fish_lvl0"; none for a path that
// is absolute, climbs out or is empty.
std::optional<std::string> ResourcePath(const std::string& relative) {
    // The segment check below splits at forward slashes only, so a backslash, which separates
    // folders on Windows, must be refused here. An embedded null character would cut the path
    // short in any C string call.
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos)
        return std::nullopt;
    size_t start = 0;
    // The comparison includes the size itself, so an empty segment after a trailing slash is still
    // a valid position for compare; the step past the end then stops the loop. Whole segments are
    // compared: "a/.." is refused, "a..b" is kept.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    std::string path = std::string(ShapesFolder) + "/" + relative;
    // Resource paths carry no extension. The match is exact and in lower case; any other ending
    // stays part of the path.
    for (const char* ext : {".png", ".jpg"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) path.resize(path.size() - 4);
    return path;
}

void Skip(const std::string& what, const std::string& why) {
    Platform::LogWarning("[DrawingMaker] shape list: " + what + " left out: " + why);
}

std::optional<DrawingMakerShapeCatalog::Shape> ReadShape(const json& j, const std::string& where) {
    // Skip returns nothing, so the comma operator logs first and then supplies the empty result.
    if (!j.is_object()) return Skip(where, "not an object"), std::nullopt;
    DrawingMakerShapeCatalog::Shape shape;
    shape.name = Text(j, "name");
    if (shape.name.empty()) return Skip(where, "no name"), std::nullopt;
    const std::string here = where + " \"" + shape.name + "\"";
    shape.titleKey = Text(j, "titleKey");
    auto lo = Number(j, "minScaleValue", 0.75f), hi = Number(j, "maxScaleValue", 2.0f);
    // The defaults take part in this test: a minimum of 3 without a maximum is refused, because
    // the default maximum of 2 lies below it. Equal limits are accepted and fix the shape at one
    // size.
    if (!lo || !hi || *lo <= 0 || *hi < *lo)
        return Skip(here, "scale limits must be positive and ordered"), std::nullopt;
    shape.minScaleValue = *lo, shape.maxScaleValue = *hi;
    auto interior = ResourcePath(Text(j, "interior"));
    if (!interior) return Skip(here, "no usable interior picture"), std::nullopt;
    shape.interior = *interior;
    auto levels = j.find("levels");
    // A shape without the key is kept with no levels; only a value of the wrong type costs the
    // whole shape.
    if (levels != j.end() && !levels->is_array()) return Skip(here, "levels are not a list"), std::nullopt;
    if (levels != j.end())
        for (const json& l : *levels) {
            DrawingMakerShapeCatalog::Level level;
            auto texture = l.is_object() ? ResourcePath(Text(l, "texture")) : std::nullopt;
            auto max = l.is_object() ? Number(l, "maxScale", 1.0f) : std::nullopt;
            // The name is read before the test so that the log line can say which level was
            // dropped. A level without "maxScale" gets 1, and a bad level does not affect its
            // shape.
            level.name = l.is_object() ? Text(l, "name") : std::string{};
            if (!texture || !max || level.name.empty()) {
                Skip(here + " level " + (level.name.empty() ? "without a name" : level.name),
                     "needs a name, a picture and a number");
                continue;
            }
            level.texture = *texture;
            level.maxScale = *max;
            shape.levels.push_back(std::move(level));
        }
    return shape;
}

}  // namespace

std::optional<DrawingMakerShapeCatalog> DrawingMakerShapeCatalog::Parse(const std::string& text, std::string* error) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which is tested before anything else is read.
    const json doc = json::parse(text, nullptr, false);
    auto fail = [&](const char* why) -> std::optional<DrawingMakerShapeCatalog> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (doc.is_discarded()) return fail("not JSON");
    // The presence test must come first, since the subscript operator on a constant JSON object
    // requires the key to exist.
    if (!doc.is_object() || !doc.contains("categories") || !doc["categories"].is_array())
        return fail("no list of categories");
    DrawingMakerShapeCatalog catalog;
    // Only a whole number from 1 to 4096 replaces the default of 256; anything else, such as 0 or
    // 256.5, is passed over without a log line. The range is tested before the value is narrowed
    // to int.
    if (auto base = doc.find("baseSize");
        base != doc.end() && base->is_number_integer() && base->get<int64_t>() > 0 && base->get<int64_t>() <= 4096)
        catalog.baseSize = int(base->get<int64_t>());
    for (const json& c : doc["categories"]) {
        Category category;
        category.name = c.is_object() ? Text(c, "name") : std::string{};
        if (category.name.empty()) {
            Skip("a category", "no name");
            continue;
        }
        category.titleKey = Text(c, "titleKey");
        // The icon is optional: an unusable path leaves it empty and the category stays.
        if (auto icon = ResourcePath(Text(c, "icon"))) category.icon = *icon;
        if (auto shapes = c.find("shapes"); shapes != c.end() && shapes->is_array())
            for (const json& s : *shapes)
                if (auto shape = ReadShape(s, "a shape of \"" + category.name + "\""))
                    category.shapes.push_back(std::move(*shape));
        // Tested after the shapes are read, so it covers a missing list, an empty one and one
        // whose shapes were all refused.
        if (category.shapes.empty()) {
            Skip("category \"" + category.name + "\"", "no usable shape");
            continue;
        }
        catalog.categories.push_back(std::move(category));
    }
    return catalog;
}

std::optional<DrawingMakerShapeCatalog> DrawingMakerShapeCatalog::Load() {
    const std::string path = std::string(ShapesFolder) + "/shapes.json";
    auto text = Platform::Resources::LoadText(path, Platform::File::MaxTextBytes);
    if (!text) {
        Platform::LogWarning("[DrawingMaker] shape list missing: " + path);
        return std::nullopt;
    }
    std::string error;
    auto catalog = Parse(*text, &error);
    if (!catalog) {
        Platform::LogWarning("[DrawingMaker] shape list damaged (" + error + "): " + path);
        return std::nullopt;
    }
    // The maker needs a category to start with.
    if (catalog->categories.empty()) {
        Platform::LogWarning("[DrawingMaker] shape list has no usable category: " + path);
        return std::nullopt;
    }
    return catalog;
}
