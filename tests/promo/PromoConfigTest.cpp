/*
 * Tests the remote promo document in two stages: parsing alone, then downloading and applying it
 * to a live rotation. The parser cases show what refuses the whole document and what drops only
 * one element or address. The download tests serve documents from a loopback server, start the
 * config controller and step frames until it stops loading, then read the active entries from the
 * promo controller. Server, entries and both controllers are shared through the fixture, and media
 * hosts must be allowed before a document is loaded or its addresses are dropped.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "net/LoopbackServer.h"
#include "PromoTestSupport.h"
#include "platform/storage/File.h"

using namespace PromoTest;
using NetTestSupport::LoopbackServer;

namespace {

// Takes the content folder from the environment, else the built-in default. A file that cannot be
// opened gives an empty string, not an error, so the failure shows up only in the caller's checks.
std::string ReadContent(const std::string& relative) {
    const char* dir = std::getenv("TIVOLANTI_CONTENT_DIR");
    std::ifstream in(std::string(dir ? dir : TIVOLANTI_DEFAULT_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps order and duplicates, because the rotation may hold an entry twice. A null entry becomes a
// visible mark in the comparison instead of a crash.
std::vector<std::string> Names(const std::vector<PromoEntry*>& entries) {
    std::vector<std::string> out;
    for (auto* e : entries) out.push_back(e ? e->sceneObject().Name() : "<none>");
    return out;
}

// The document parser on its own: what it keeps and what it refuses.
struct ParseCase {
    // Used to label failures. The two counts below matter only when `parses` is true, as the loop
    // skips them for a refused document.
    const char* name;
    std::string text;
    bool parses;
    size_t videos;   // kept video elements
    size_t flowIds;  // kept flow ids
};

TEST(PromoConfigParse, KeepsOnlyWhatPassesItsChecks) {
    // One byte over the limit, all blanks. JSON allows blanks after the object, so "{}" followed
    // by these is refused for its size alone.
    const std::string big(PromoConfig::MaxDocumentBytes + 1, ' ');
    // A wrong type at the top or for a whole list refuses the document; a wrong element costs only
    // itself. Of the four videos 1, "x", {"id": 5} and {"id": "A"} one is kept, and the flow 1,
    // "A", null keeps one id too.
    const ParseCase cases[] = {
        {"empty object", "{}", true, 0, 0},
        {"malformed", "{\"promoVideos\": [", false, 0, 0},
        {"not an object", "[1,2]", false, 0, 0},
        {"too big", "{}" + big, false, 0, 0},
        {"videos of the wrong type", R"({"promoVideos": {"id": "A"}})", false, 0, 0},
        {"flow of the wrong type", R"({"videoFlow": "A"})", false, 0, 0},
        {"elements of wrong types", R"({"promoVideos": [1, "x", {"id": 5}, {"id": "A"}], "videoFlow": [1, "A", null]})",
         true, 1, 1},
        {"duplicate ids are kept in order", R"({"promoVideos": [{"id": "A"}, {"id": "A"}], "videoFlow": ["A", "A"]})",
         true, 2, 2},
        {"ids with separators", R"({"promoVideos": [{"id": "../x"}, {"id": ""}], "videoFlow": ["a/b"]})", true, 0, 0},
        {"huge id", "{\"videoFlow\": [\"" + std::string(5000, 'x') + "\"]}", true, 0, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto config = PromoConfig::Parse(c.text, &error);
        ASSERT_EQ(config.has_value(), c.parses) << c.name << ": " << error;
        if (!config) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        // A list that is absent counts as 0, the same as one whose elements were all dropped, so
        // these checks do not tell the two apart.
        EXPECT_EQ(config->promoVideos ? config->promoVideos->size() : 0u, c.videos) << c.name;
        EXPECT_EQ(config->videoFlow ? config->videoFlow->size() : 0u, c.flowIds) << c.name;
    }
}

TEST(PromoConfigParse, MediaAddressesOnlyHttpsFromAllowedHosts) {
    // The raw string needs its own delimiter: the text contains alert(1) followed by a quote, and
    // a plain raw string would end there.
    const std::string doc = R"json({"promoVideos": [{"id": "A", "urls": {
        "en": "https://promo.tivolanti.example/a.webm",
        "it": "http://promo.tivolanti.example/a.webm"},
        "audioUrls": {"en": "file:///etc/passwd", "it": "https://elsewhere.example/a.ogg"}},
      {"id": "B", "urls": {"en": "javascript:alert(1)", "it": "http://127.0.0.1:8080/b.webm"},
       "audioUrls": {"en": "https:/..?://promo.tivolanti.example/b.ogg",
                     "it": "https://promo.tivolanti.example@elsewhere.example/b.ogg"}}]})json";
    std::string problems;
    // Both hosts are allowed, so the plain http address in the first element fails for its scheme
    // and not for its host. Refused addresses come back empty and are listed in `problems`, while
    // their elements stay: two videos are still expected.
    auto config = PromoConfig::Parse(doc, nullptr, {"promo.tivolanti.example", "127.0.0.1"}, &problems);
    ASSERT_TRUE(config);
    ASSERT_EQ(config->promoVideos->size(), 2u);
    const auto& a = (*config->promoVideos)[0];
    EXPECT_EQ(a.urls.en, "https://promo.tivolanti.example/a.webm");
    EXPECT_EQ(a.urls.it, "") << "plain http to another machine";
    EXPECT_EQ(a.audioUrls.en, "") << "another scheme";
    EXPECT_EQ(a.audioUrls.it, "") << "a host the settings do not allow";
    const auto& b = (*config->promoVideos)[1];
    EXPECT_EQ(b.urls.en, "");
    EXPECT_EQ(b.urls.it, "http://127.0.0.1:8080/b.webm") << "loopback may be plain http";
    EXPECT_EQ(b.audioUrls.en, "") << "the host is read as the transfer would read it";
    // In a URL the part before the @ is user information, so the host here is elsewhere.example
    // although the text begins with an allowed name.
    EXPECT_EQ(b.audioUrls.it, "") << "user information does not pass for the host";
    EXPECT_NE(problems.find("A: urls.it"), std::string::npos) << problems;
}

class PromoConfigDownloadTest : public PromoFixture {
protected:
    // Sets up one video and one review as the rotation, both still unchecked, and a config
    // controller with short limits so that stalled or oversized transfers end soon.
    PromoConfigDownloadTest() {
        promo = &MakeController();
        a = &AddVideo("PromoVideo");
        review = &AddReview();
        promo->SetActiveEntries({a, review});
        auto& object = Platform::SceneObject::Create(PromoConfigController::TemplateName);
        config = &object.AddComponent<PromoConfigController>();
        config->limits = QuickLimits();
        // New ids in a document get their entries from this template. It is switched off and does
        // not count among the entries: the failure test expects exactly 2.
        auto& templateObject = Platform::SceneObject::Create("Template", &object);
        templateObject.SetActive(false);
        config->videoEntryTemplate = &templateObject.AddComponent<PromoVideoEntry>();
    }
    // Fetches `path` of the server as the document and waits for the end.
    void Load(const std::string& path) {
        config->remoteConfigUrl = server.Url(path);
        config->LoadRemoteConfig();
        // Waits at most 600 times 10 ms, about 6 s, so the limits set in the constructor must end
        // a stalled transfer sooner than that.
        for (int i = 0; i < 600 && config->IsLoading(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Step();
        }
        ASSERT_FALSE(config->IsLoading()) << "the download never ended";
    }

    LoopbackServer server;
    PromoController* promo = nullptr;
    PromoConfigController* config = nullptr;
    PromoVideoEntry* a = nullptr;
    PromoReviewEntry* review = nullptr;
};

TEST_F(PromoConfigDownloadTest, TheSampleDocumentChangesTheRotation) {
    server.Serve("/sample.json", ReadContent("promo/sample.json"), "application/json");
    // Must be set before loading; otherwise the addresses expected below would be refused and come
    // out empty.
    config->allowedMediaHosts = {"promo.tivolanti.example"};
    Load("/files/sample.json");
    // The fixture has only PromoVideo and Review, so the other two entries were created from the
    // document. The expected names and order mirror the packaged sample and have to change with
    // it.
    EXPECT_EQ(Names(promo->ActiveEntries()),
              (std::vector<std::string>{"SummerVideo", "Review", "PromoVideo", "AlbumsVideo"}));
    auto* summer = dynamic_cast<PromoVideoEntry*>(promo->Entries()["SummerVideo"]);
    ASSERT_TRUE(summer);
    ASSERT_EQ(summer->Configs().size(), 2u);
    EXPECT_EQ(summer->Configs()[1].language, "Italian");
    // Two languages are configured and the English address is the one chosen, for the video and
    // for its sound track alike.
    EXPECT_EQ(summer->VideoUrl(), "https://promo.tivolanti.example/videos/summer-en.webm");
    EXPECT_EQ(summer->AudioUrl(), "https://promo.tivolanti.example/videos/summer-en.ogg");
}

TEST_F(PromoConfigDownloadTest, AFailedDownloadChangesNothingButTheEntriesAreStillChecked) {
    server.Serve("/malformed.json", "{\"videoFlow\": [\"Review\"", "application/json");
    server.Serve("/wrong.json", "{\"videoFlow\": {\"Review\": 1}}", "application/json");
    server.Serve("/empty.json", "", "application/json");
    server.Serve("/noflow.json", "{\"promoVideos\": []}", "application/json");
    // The cases cover a missing file, broken JSON, a wrong type, an empty body, a valid document
    // without a flow, and two server paths that are not served above, one for size and one for a
    // stall. In each the old rotation must remain.
    const char* paths[] = {"/files/missing.json",
                           "/files/malformed.json",
                           "/files/wrong.json",
                           "/files/empty.json",
                           "/files/noflow.json",
                           "/big",
                           "/stall"};
    // A new, unchecked entry for each attempt.
    auto freshVideo = [&] {
        // An entry checked in an earlier round would still be valid and hide a skipped check. The
        // old one is destroyed at once so that two entries never share the name, `a` is moved to
        // the new one, and the lookup is told to rebuild.
        Platform::Object::DestroyImmediate(&a->sceneObject());
        a = &AddVideo("PromoVideo");
        promo->SetActiveEntries({a, review});
        promo->Entries().SetNeedsRefresh();
        ASSERT_FALSE(a->IsValid());
    };
    for (const char* path : paths) {
        freshVideo();
        Load(path);
        EXPECT_EQ(Names(promo->ActiveEntries()), (std::vector<std::string>{"PromoVideo", "Review"})) << path;
        EXPECT_EQ(promo->Entries().Count(), 2) << path;
        // Gives the entry check one more frame after the load has ended before its result is read.
        Step();
        EXPECT_TRUE(a->IsValid()) << path << ": the packaged clip would never be shown";
    }
    // No address at all: nothing fetched, the scene's entries checked all the same.
    freshVideo();
    config->remoteConfigUrl = "";
    config->LoadRemoteConfig();
    StepFrames(2);
    EXPECT_FALSE(config->IsLoading());
    EXPECT_TRUE(a->IsValid());
}

TEST_F(PromoConfigDownloadTest, OneDownloadAtATimeAndSandboxAddressOnlyWhenSwitchedOn) {
    server.Serve("/flow.json", R"({"videoFlow": ["Review"]})", "application/json");
    config->remoteConfigUrl = server.Url("/files/flow.json");
    config->LoadRemoteConfig();
    // The second call comes while the first download is still running and must be ignored; the
    // server counts one request.
    config->LoadRemoteConfig();
    for (int i = 0; i < 600 && config->IsLoading(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    EXPECT_EQ(server.Hits(), 1);
    EXPECT_EQ(Names(promo->ActiveEntries()), std::vector<std::string>{"Review"});

    // Writes the stored switch that the controller consults when it picks its address. The normal
    // address is still set from above, so falling back to it would raise the hit count to 2.
    PrefsSerializer environment;
    environment.SetKey(PromoConfigController::EnvironmentVariablesSerializerKey);
    environment.AddEntry(PromoConfigController::IsSandboxKey, "True");
    environment.Serialize();
    config->sandboxRemoteConfigUrl = "";
    EXPECT_EQ(config->ConfigUrl(), "") << "the sandbox address even when empty";
    config->LoadRemoteConfig();
    EXPECT_FALSE(config->IsLoading());
    EXPECT_EQ(server.Hits(), 1);
}

TEST_F(PromoConfigDownloadTest, ApplyingUpdatesCreatesAndSkipsAsTheDocumentSays) {
    // Covers a repeated id, an id that belongs to a review entry, an unseen id with only an
    // Italian address, and a flow that names an unknown id and repeats a known one.
    const std::string doc = R"({
      "promoVideos": [
        {"id": "PromoVideo", "urls": {"en": "https://promo.tivolanti.example/first.webm"}},
        {"id": "PromoVideo", "urls": {"en": "https://promo.tivolanti.example/second.webm"}},
        {"id": "Review", "urls": {"en": "https://promo.tivolanti.example/not-a-video.webm"}},
        {"id": "New", "urls": {"it": "https://promo.tivolanti.example/new-it.webm"}}
      ],
      "videoFlow": ["New", "Unknown", "Review", "New"]})";
    config->allowedMediaHosts = {"promo.tivolanti.example"};
    // Applied directly, with no server involved, so only the handling of the document is tested.
    ASSERT_TRUE(config->SetupConfig(doc));
    EXPECT_EQ(a->VideoUrl(), "https://promo.tivolanti.example/second.webm") << "the last element wins";
    EXPECT_EQ(a->VideoClip(), "") << "remote configurations have no packaged clip";
    // Unknown is dropped without spoiling the rest, and the repeated New keeps both places: four
    // ids give three entries.
    EXPECT_EQ(Names(promo->ActiveEntries()), (std::vector<std::string>{"New", "Review", "New"}));
    EXPECT_TRUE(dynamic_cast<PromoReviewEntry*>(promo->Entries()["Review"])) << "a review entry stays one";

    // Without "videoFlow" the rotation stays; an empty one empties it.
    ASSERT_TRUE(config->SetupConfig(R"({"promoVideos": []})"));
    // Still the three from the first document, since an empty video list removes nothing from the
    // rotation.
    EXPECT_EQ(promo->ActiveEntries().size(), 3u);
    ASSERT_TRUE(config->SetupConfig(R"({"videoFlow": []})"));
    EXPECT_TRUE(promo->ActiveEntries().empty());
    // An empty rotation yields null, so callers have to handle having no current entry.
    EXPECT_EQ(promo->CurrentEntry(), nullptr);
}

}  // namespace
