/*
 * Checks reading the shape list, both from the real content through Load and from text through
 * Parse. The rule under test is that damage stays local: a bad level costs that level, a bad shape
 * costs that shape, and only a list with nothing usable gives no catalog. What is dropped is
 * reported in the log, so the tests read the fixture's log along with the result.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "maker/DrawingMakerShapeCatalog.h"
#include "platform/storage/Resources.h"
#include "support/EngineFixture.h"

namespace {

class DrawingMakerShapeCatalogTest : public TestSupport::EngineTest {};

TEST_F(DrawingMakerShapeCatalogTest, BuiltInShapesAreAllThereWithTheirPictures) {
    // Has to come before Load, which reads from the content folder in use at that moment.
    UseRealContent();
    auto catalog = DrawingMakerShapeCatalog::Load();
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->categories.size(), 4u);
    EXPECT_EQ(catalog->categories[0].name, "animals");
    for (const auto& category : catalog->categories) {
        SCOPED_TRACE(category.name);
        EXPECT_EQ(category.shapes.size(), 6u);
        for (const auto& shape : category.shapes) {
            SCOPED_TRACE(shape.name);
            EXPECT_LT(shape.minScaleValue, shape.maxScaleValue);
            ASSERT_EQ(shape.levels.size(), 3u);
            EXPECT_TRUE(Platform::Resources::Exists(shape.interior)) << shape.interior;
            // Levels must rise strictly in maxScale, and starting from 0 also requires the first
            // one to be positive.
            float previous = 0;
            for (const auto& level : shape.levels) {
                EXPECT_TRUE(Platform::Resources::Exists(level.texture)) << level.texture;
                EXPECT_GT(level.maxScale, previous);
                previous = level.maxScale;
            }
        }
    }
    EXPECT_EQ(catalog->categories[0].shapes[0].levels[1].texture, "shapes/animals/fish_lvl1");
    // An entry left out would have logged a line, so an empty log shows that the whole list was
    // accepted.
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DrawingMakerShapeCatalogTest, DamagedEntriesAreLeftOutAndTheRestIsKept) {
    const std::string good =
        R"({"name": "ok", "minScaleValue": 0.5, "maxScaleValue": 2, "interior": "a/in.png",
            "levels": [{"name": "TextureLvl0", "texture": "a/l0.png", "maxScale": 1}]})";
    const struct {
        const char* what;
        std::string shape;
        bool kept;
    } cases[] = {
        {"good", good, true},
        {"no name", R"({"interior": "a/in.png"})", false},
        {"limits reversed", R"({"name": "x", "minScaleValue": 2, "maxScaleValue": 1, "interior": "a/in.png"})", false},
        {"limit not a number", R"({"name": "x", "maxScaleValue": "big", "interior": "a/in.png"})", false},
        {"no interior", R"({"name": "x"})", false},
        {"interior outside the folder", R"({"name": "x", "interior": "../../etc/passwd"})", false},
        {"absolute interior", R"({"name": "x", "interior": "/etc/passwd"})", false},
        {"levels not a list", R"({"name": "x", "interior": "a/in.png", "levels": 3})", false},
        {"no levels at all is a shape without outline", R"({"name": "x", "interior": "a/in.png"})", true},
        {"not an object", "7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        // The tested shape stands before the good one, so reading has to go on after a bad entry.
        // A kept shape gives two shapes and no log line, a dropped one gives one of each. The
        // first case holds the same shape twice and keeps both, so names need not be unique. The
        // kept shape without levels has no scale limits either, so those are optional, but a limit
        // that is present must be a number.
        const std::string doc = R"({"categories": [{"name": "c", "shapes": [)" + c.shape + "," + good + "]}]}";
        auto catalog = DrawingMakerShapeCatalog::Parse(doc);
        ASSERT_TRUE(catalog);
        ASSERT_EQ(catalog->categories.size(), 1u);
        EXPECT_EQ(catalog->categories[0].shapes.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(log_.Lines().size(), c.kept ? 0u : 1u);
    }
    // A broken level goes, its shape stays.
    auto catalog = DrawingMakerShapeCatalog::Parse(
        R"({"categories": [{"name": "c", "shapes": [{"name": "s", "interior": "i.png", "levels": [
            {"name": "TextureLvl0", "texture": "l0.png", "maxScale": 1}, {"name": "TextureLvl1", "maxScale": 2},
            {"name": "TextureLvl2", "texture": "l2.png", "maxScale": 2}]}]}]})");
    ASSERT_TRUE(catalog);
    // The level without a texture is gone and the next one moves up, so a position in levels is
    // not the number in the level's name.
    ASSERT_EQ(catalog->categories[0].shapes[0].levels.size(), 2u);
    EXPECT_EQ(catalog->categories[0].shapes[0].levels[1].name, "TextureLvl2");
}

// In the last case the list itself is well formed, but a category without shapes and a bare number
// both count for nothing, which leaves no catalog.
TEST_F(DrawingMakerShapeCatalogTest, MissingOrEmptyShapeListsGiveNoneWithALogLine) {
    const struct {
        const char* what;
        const char* text;  // null: no file
        const char* line;
    } cases[] = {
        {"missing", nullptr, "shape list missing"},
        {"not JSON", "{categories", "shape list damaged (not JSON)"},
        {"no categories", R"({"version": 1})", "shape list damaged (no list of categories)"},
        {"only empty categories", R"({"categories": [{"name": "c", "shapes": []}, 5]})", "no usable category"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Clear();
        std::filesystem::create_directories(contentDir_ / "shapes");
        // Clears the file of the case before; without this the case with no text could find an old
        // list. Removing a file that is not there is no error.
        std::filesystem::remove(contentDir_ / "shapes" / "shapes.json");
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before Load reads it.
        if (c.text) std::ofstream(contentDir_ / "shapes" / "shapes.json") << c.text;
        EXPECT_FALSE(DrawingMakerShapeCatalog::Load());
        EXPECT_TRUE(log_.Contains(c.line)) << (log_.Lines().empty() ? "" : log_.Lines().back());
    }
}

}  // namespace
