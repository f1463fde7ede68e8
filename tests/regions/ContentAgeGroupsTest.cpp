/*
 * Holds the records in albums.json and strings.json against each other and against the picture
 * files. The fixture loads both documents before each test and skips the test when the album list
 * is not there. Label turns one picture into a size, a region count and a smallest region, which
 * the first test compares with the age group's limits and the recorded numbers. The second test
 * opens no picture: it checks that names are unique and translated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "regions/RegionLabeling.h"

// The built-in albums, labelled the way the drawing scene labels them: every drawing of a
// colouring album keeps to its age group's rule (how many regions, how small the smallest),
// and what albums.json records about it is what the labeller finds.
namespace {

std::string ContentDir() {
    if (const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR")) return dir;
    return TIVOLANTI_DEFAULT_CONTENT_DIR;
}

// Does not throw on bad input: a file that cannot be opened gives a null value, and with
// exceptions turned off a malformed one gives a discarded value. Neither is an object, which is
// what the callers test for.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    return nlohmann::json::parse(in, nullptr, false);
}

struct Labelled {
    int width = 0, height = 0, regions = 0, smallest = 0;
};

// Labels a processing image as the game does: texture rows bottom-up, red 255 paintable.
std::optional<Labelled> Label(const std::string& path, int minRegionSize) {
    const auto bytes = Platform::File::ReadAllBytes(path, Platform::File::MaxPictureBytes);
    if (!bytes) return std::nullopt;
    const auto image = Platform::DecodeImage(*bytes);
    if (!image) return std::nullopt;
    const int w = image->width, h = image->height;
    std::vector<Platform::Color32> texture(size_t(w) * size_t(h));
    // Turns the picture upside down row by row: with h = 720, image row 719 becomes texture row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(image->pixels.begin() + ptrdiff_t(size_t(h - 1 - y) * size_t(w)), w,
                    texture.begin() + ptrdiff_t(size_t(y) * size_t(w)));
    RegionLabeling labeling;
    if (!labeling.Label(reinterpret_cast<const uint8_t*>(texture.data()), w, h, minRegionSize)) return std::nullopt;
    Labelled out{w, h, 0, 0};
    for (int r = 1; r <= labeling.LastRegionIndex(); ++r) {
        const int size = labeling.RegionSize(r);
        // An index without pixels is no region. Counting it would raise the total, and its 0 would
        // be taken for "no size yet" in the next lines. Sizes 500, 0 and 120 give two regions, the
        // smallest 120.
        if (size <= 0) continue;
        ++out.regions;
        out.smallest = out.smallest == 0 ? size : std::min(out.smallest, size);
    }
    return out;
}

class ContentAgeGroups : public ::testing::Test {
protected:
    void SetUp() override {
        albums = ReadJson(ContentDir() + "/albums/albums.json");
        strings = ReadJson(ContentDir() + "/localization/strings.json");
        if (!albums.is_object()) GTEST_SKIP() << "no albums.json in " << ContentDir();
    }
    nlohmann::json albums, strings;
};

TEST_F(ContentAgeGroups, EveryColouringDrawingKeepsToItsAgeGroupsRule) {
    const auto& groups = albums.at("ageGroups");
    ASSERT_EQ(groups.size(), 3u) << "3-4, 5-6, 7 and up";
    const int minRegionSize = albums.value("minRegionSize", 64);
    int checked = 0;
    for (const auto& album : albums.at("albums")) {
        const int index = album.at("ageGroupIndex").get<int>();
        ASSERT_TRUE(index >= 0 && index < int(groups.size())) << album.at("id");
        // The index is tested before this, so a tiles album needs a valid age group too. An album
        // without a kind counts as a colouring album here, but not in the built-in count of the
        // next test.
        if (album.value("kind", "album") == "tiles") continue;
        const auto& group = groups[size_t(index)];
        for (const auto& d : album.at("drawings")) {
            const std::string prefix = d.at("textureNamePrefix");
            const std::string path = ContentDir() + "/" + album.at("folder").get<std::string>() + prefix + ".png";
            const auto got = Label(path, minRegionSize);
            ASSERT_TRUE(got) << path;
            ++checked;
            EXPECT_TRUE((got->width == 1024 && got->height == 720) || (got->width == 720 && got->height == 1024))
                << prefix;
            if (group.contains("maxRegions")) {
                EXPECT_LE(got->regions, group.at("maxRegions").get<int>()) << prefix << " in " << album.at("id");
            }
            EXPECT_GE(got->smallest, group.at("minRegionPixels").get<int>()) << prefix << " in " << album.at("id");
            EXPECT_EQ(got->regions, d.at("regions").get<int>()) << prefix << ": albums.json disagrees";
            EXPECT_EQ(got->smallest, d.at("smallestRegion").get<int>()) << prefix << ": albums.json disagrees";
        }
    }
    // Without this, a list holding nothing but tiles albums would pass with no drawing looked at.
    EXPECT_GT(checked, 0);
}

TEST_F(ContentAgeGroups, BuiltInDrawingsAreUniqueAndNamedInEveryLanguage) {
    ASSERT_TRUE(strings.is_object());
    const std::vector<std::string> languages = {"English", "Italian", "Romanian", "French", "German", "Spanish"};
    std::set<std::string> names;
    int builtinColouring = 0;
    for (const auto& album : albums.at("albums")) {
        EXPECT_TRUE(strings.contains(album.at("titleKey").get<std::string>())) << album.at("id");
        for (const auto& d : album.at("drawings")) {
            const std::string name = d.at("drawingName");
            // The set lives across the album loop, so a name used in two different albums is
            // caught as well.
            EXPECT_TRUE(names.insert(name).second) << name << " appears twice";
            const std::string key = d.value("nameKey", "");
            // Has to stop the test, because at(key) below throws for a key that is not there.
            ASSERT_TRUE(strings.contains(key)) << name << " has no display name";
            for (const auto& lang : languages) {
                ASSERT_TRUE(strings.at(key).contains(lang)) << key << " " << lang;
                EXPECT_FALSE(strings.at(key).at(lang).get<std::string>().empty()) << key << " " << lang;
            }
            if (album.value("delivery", "") == "builtin" && album.value("kind", "") == "album") ++builtinColouring;
        }
    }
    EXPECT_GE(builtinColouring, 60);
}

}  // namespace
