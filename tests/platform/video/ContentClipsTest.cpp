/*
 * Holds shipped video files against the JSON that describes them. SetUp loads the description of
 * the clip named by the test parameter together with the string table; one test then plays the
 * clip by stepping the engine, and the other walks its subtitle list without playing anything. A
 * clip without a usable description is skipped, not failed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/SceneObject.h"
#include "platform/video/VideoPlayer.h"
#include "support/EngineFixture.h"

// The clips the content ships (the intro and the promotional clip) play in the game's own
// player, frame by frame to their end, at the size their description gives, and their
// subtitles fall inside the clip and name texts of every language.
namespace {

using namespace Platform;
namespace fs = std::filesystem;

// A missing file gives a null value and broken JSON gives a discarded one, with no exception.
// Neither is an object, so one is_object() check covers both.
nlohmann::json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    return nlohmann::json::parse(in, nullptr, false);
}

class ContentClipsTest : public TestSupport::EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        UseRealContent();
        doc = ReadJson(RealContentDir() / "video" / (std::string(GetParam()) + ".json"));
        strings = ReadJson(RealContentDir() / "localization" / "strings.json");
        // Skipping in SetUp also keeps the test body from running. The string table is not checked
        // here but in the test that needs it.
        if (!doc.is_object()) GTEST_SKIP() << "no video/" << GetParam() << ".json in the content";
    }
    nlohmann::json doc, strings;
};

TEST_P(ContentClipsTest, PlaysToItsEndAtItsSize) {
    const double duration = doc.at("duration").get<double>();
    VideoPlayer& p = SceneObject::Create("Clip").AddComponent<VideoPlayer>();
    p.clip = std::string("video/") + GetParam();
    int started = 0, ended = 0, errors = 0;
    // The listeners are attached before Play() so that no early event is missed.
    p.started.Add([&](VideoPlayer*) { ++started; });
    p.loopPointReached.Add([&](VideoPlayer*) { ++ended; });
    p.errorReceived.Add([&](VideoPlayer*) { ++errors; });
    p.Play();
    // A step of 1/32 second is exact in binary, so adding up many of them brings no rounding
    // drift.
    Step(1.0f / 32.0f);
    // Stops here on an error, because the lines below use the texture.
    ASSERT_EQ(errors, 0) << p.LastError();
    ASSERT_NE(p.Texture(), nullptr);
    EXPECT_EQ(p.Texture()->width(), doc.at("width").get<int>());
    EXPECT_EQ(p.Texture()->height(), doc.at("height").get<int>());
    EXPECT_NEAR(p.Length(), duration, 0.1);
    // A clip of 10 seconds is at about 9.5 after this, with the end still ahead, and at about 10.5
    // after the next stretch. The end event must come in between, and just once.
    StepSeconds(float(duration) - 0.5f, 1.0f / 32.0f);
    EXPECT_EQ(ended, 0) << "half a second before its end";
    StepSeconds(1.0f, 1.0f / 32.0f);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(errors, 0) << p.LastError();
    EXPECT_TRUE(fs::is_regular_file(RealContentDir() / "video" / doc.at("soundtrack").get<std::string>()));
}

TEST_P(ContentClipsTest, SubtitlesFallInsideTheClipAndAreTranslated) {
    ASSERT_TRUE(strings.is_object());
    const double duration = doc.at("duration").get<double>();
    // Starting at 0 also rejects a negative first timestamp. A subtitle from 1.0 lasting 2.0 ends
    // at 3.0, so the next may begin at 3.0 but not at 2.9, and the list has to be in time order.
    double previousEnd = 0;
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(doc.at("subtitles").empty());
    for (const auto& s : doc.at("subtitles")) {
        const std::string key = s.at("textKey");
        const double at = s.at("timestamp").get<double>(), length = s.at("duration").get<double>();
        EXPECT_GE(at, previousEnd) << key << " overlaps the one before";
        EXPECT_GT(length, 0.0) << key;
        EXPECT_LE(at + length, duration) << key;
        previousEnd = at + length;
        // Has to stop the test, because at(key) throws for a key that is not there.
        ASSERT_TRUE(strings.contains(key)) << key;
        for (const char* lang : {"English", "Italian", "Romanian", "French", "German", "Spanish"})
            EXPECT_TRUE(strings.at(key).contains(lang)) << key << " " << lang;
    }
}

// Runs both tests for each name. A new clip is covered once its name is added here.
INSTANTIATE_TEST_SUITE_P(Clips, ContentClipsTest, ::testing::Values("intro", "promo"));

}  // namespace
