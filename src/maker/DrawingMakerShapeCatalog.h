#pragma once
#include <optional>
#include <string>
#include <vector>

// The maker's shape list as content describes it (content/shapes/shapes.json):
// categories of shapes, each with its outline levels, interior silhouette and
// scale limits. Picture paths are turned into resource paths for
// Resources::Load<Texture2D> ("shapes/animals/fish_lvl0", no extension).
struct DrawingMakerShapeCatalog {
    struct Level {
        std::string name;     // "TextureLvl0": natural name order is level order
        std::string texture;  // resource path
        float maxScale = 1;
    };
    struct Shape {
        std::string name, titleKey;
        float minScaleValue = 0.75f, maxScaleValue = 2.0f;
        std::vector<Level> levels;
        std::string interior;  // resource path
    };
    struct Category {
        std::string name, titleKey, icon;
        std::vector<Shape> shapes;
    };

    int baseSize = 256;
    std::vector<Category> categories;

    // A damaged entry (a shape without a name, scale limits that are not
    // positive and ordered, a path that leaves the shapes folder) is left out
    // with one log line and the rest is kept; categories left without shapes
    // are dropped. None, with the reason in `error`, when the text is not a
    // shape list at all.
    static std::optional<DrawingMakerShapeCatalog> Parse(const std::string& json, std::string* error = nullptr);
    // Reads "shapes/shapes.json" from the content; none with one log line when
    // it is missing or damaged, or lists no category.
    static std::optional<DrawingMakerShapeCatalog> Load();
};
