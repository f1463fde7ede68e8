/*
 * Exercises an on-disk cache that keeps each bundle as name/hash.bundle under its root, the
 * parsers that supply names and hashes, and downloads that go through the cache. One fixture owns
 * a temporary directory, a cache in it and two different archives with their hashes. The download
 * fixture derives from it and adds a local server and a client, so a test can prepare or damage
 * the cache, run a request and then inspect the same cache.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/bundles/BundleCache.h"
#include "platform/bundles/BundleTestSupport.h"
#include "platform/net/LoopbackServer.h"
#include "platform/storage/File.h"
#include "platform/storage/TestTempDir.h"

using namespace Platform;
using namespace BundleTestSupport;
using StorageTestSupport::LogCapture;
using StorageTestSupport::TempDir;

namespace {

// Paths come back relative to dir and sorted, since directory iteration has no fixed order. The
// error code makes a directory that does not exist give an empty list instead of an exception.
std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

class BundleCacheTest : public ::testing::Test {
protected:
    // Members are built in this order: the cache path needs dir, and the hashes need the finished
    // archives.
    TempDir dir;
    BundleCache cache{dir / "bundles"};
    Bytes v1 = MakeZip(AlbumFiles());
    Bytes v2 = WithVersion(2);
    BundleHash h1 = BundleHash::Of(v1), h2 = BundleHash::Of(v2);

    // The extra version.txt entry gives the archive other bytes than v1, and so another hash.
    static Bytes WithVersion(int n) {
        auto files = AlbumFiles();
        files.push_back({"version.txt", std::to_string(n)});
        return MakeZip(files);
    }
};

TEST_F(BundleCacheTest, StoresLooksUpListsAndPrunesVersions) {
    ASSERT_TRUE(cache.Ready());
    EXPECT_FALSE(cache.Contains("party.bundle", h1));
    ASSERT_TRUE(cache.Store("party.bundle", h1, v1));
    ASSERT_TRUE(cache.Store("party.bundle", h2, v2));
    ASSERT_TRUE(cache.Store("sport.bundle", h1, v1));
    EXPECT_TRUE(cache.Contains("party.bundle", h1));
    EXPECT_EQ(cache.Load("party.bundle", h2), v2);
    auto versions = cache.Versions("party.bundle");
    // Only the number is checked, so the test does not depend on the order in which versions are
    // listed.
    EXPECT_EQ(versions.size(), 2u);
    EXPECT_EQ(cache.Names(), (std::vector<std::string>{"party.bundle", "sport.bundle"}));
    // Which hash sorts first is not written down anywhere in the test, so min and max put the two
    // party files in the order FilesUnder returns.
    EXPECT_EQ(FilesUnder(cache.Root()),
              (std::vector<std::string>{"party.bundle/" + std::min(h1.ToHex(), h2.ToHex()) + ".bundle",
                                        "party.bundle/" + std::max(h1.ToHex(), h2.ToHex()) + ".bundle",
                                        "sport.bundle/" + h1.ToHex() + ".bundle"}))
        << "no temporary files are left behind";

    // The result is the number of files removed: h1 goes, h2 stays.
    EXPECT_EQ(cache.RemoveOtherVersions("party.bundle", h2), 1);
    EXPECT_EQ(cache.Versions("party.bundle"), std::vector<BundleHash>{h2});
    EXPECT_TRUE(cache.Contains("sport.bundle", h1)) << "other names are left alone";
    EXPECT_TRUE(cache.Clear());
    EXPECT_TRUE(cache.Names().empty());
}

TEST_F(BundleCacheTest, WithoutAValidHashNothingIsCachedAndNothingPruned) {
    ASSERT_TRUE(cache.Store("party.bundle", h1, v1));
    // A default-constructed hash counts as no hash, both for storing and for pruning.
    BundleHash zero;
    LogCapture log;
    EXPECT_FALSE(cache.Store("party.bundle", zero, v2));
    // Store hashes the bytes itself: v1 offered under h2 is refused, so a file's name can be
    // relied on to describe what was written.
    EXPECT_FALSE(cache.Store("party.bundle", h2, v1)) << "bytes that do not hash to the name";
    EXPECT_EQ(cache.RemoveOtherVersions("party.bundle", zero), 0);
    // Removing everything except h2 would delete h1 and leave no version at all, so pruning first
    // requires the kept version to be present.
    EXPECT_EQ(cache.RemoveOtherVersions("party.bundle", h2), 0) << "the kept version is not cached: prune nothing";
    EXPECT_EQ(cache.Versions("party.bundle"), std::vector<BundleHash>{h1});
    EXPECT_EQ(FilesUnder(cache.Root()).size(), 1u);
}

TEST_F(BundleCacheTest, NamesThatCouldLeaveTheCacheAreRefused) {
    for (const char* name : {"../party.bundle", "a/b", "..", ".hidden", "", "a\\b", "x y"}) {
        EXPECT_FALSE(cache.Store(name, h1, v1)) << name;
        EXPECT_FALSE(cache.Contains(name, h1)) << name;
    }
    // Looks through the whole temporary directory, not just the cache root, so that a file written
    // beside the root by a name such as ../party.bundle would show up too.
    EXPECT_TRUE(FilesUnder(dir.Path()).empty());
}

TEST_F(BundleCacheTest, ACorruptCachedFileIsDetectedAndDropped) {
    ASSERT_TRUE(cache.Store("party.bundle", h1, v1));
    std::string path = cache.Root() + "/party.bundle/" + h1.ToHex() + ".bundle";
    {
        // Opening for both reading and writing keeps the existing content, where writing alone
        // would truncate it. The file keeps its length and only its content is off. The block
        // closes the stream, so the byte is on disk before Load runs.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('\x7f');
    }
    LogCapture log;
    // Load checks the content against the hash in the name; on a mismatch it logs one line,
    // deletes the file and returns nothing. Contains then reports the version as gone, so a later
    // Store can put it back.
    EXPECT_FALSE(cache.Load("party.bundle", h1));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_FALSE(File::Exists(path));
    EXPECT_FALSE(cache.Contains("party.bundle", h1));
}

TEST_F(BundleCacheTest, StrayFilesAreNotVersions) {
    ASSERT_TRUE(cache.Store("party.bundle", h1, v1));
    // What a crash in the middle of a write leaves, and files nobody wrote.
    File::WriteAllText(cache.Root() + "/party.bundle/.x.bundle.tmp-1-1", "half");
    File::WriteAllText(cache.Root() + "/party.bundle/notahash.bundle", "x");
    // Has the right number of hex digits, but the all-zero hash is not a valid one, so the file is
    // no version either.
    File::WriteAllText(cache.Root() + "/party.bundle/" + std::string(32, '0') + ".bundle", "x");
    EXPECT_EQ(cache.Versions("party.bundle"), std::vector<BundleHash>{h1});
}

// Exactly 32 hex digits must follow the marker, which is matched with its capital and its space.
// Further characters are ignored, so "ff trailing" does no harm, while 31 digits fail. Only the
// first marker counts: a bad one is not made up for by a good one on the next line. Upper-case
// digits are accepted and come out in lower case.
TEST(BundleHashTest, ManifestHashIsThe32DigitsAfterTheFirstMarker) {
    const std::string hex = "0123456789abcdef0123456789ABCDEF";
    const std::pair<std::string, bool> cases[] = {
        {"ManifestFileVersion: 1\nHash: " + hex + "\n", true},
        {"Hash: " + hex, true},
        {"Hash: " + hex + "ff trailing", true},
        {"Hash: " + hex.substr(0, 31), false},
        {"Hash: " + hex.substr(0, 31) + "g", false},
        {"Hash:" + hex, false},
        {"hash: " + hex, false},
        {"Hash: " + std::string(32, '0'), false},
        {"Hash: nothex\nHash: " + hex, false},
        {"", false},
    };
    for (const auto& [text, ok] : cases) {
        auto h = ParseManifestHash(text);
        EXPECT_EQ(h.has_value(), ok) << text;
        if (h) EXPECT_EQ(h->ToHex(), "0123456789abcdef0123456789abcdef");
    }
}

// A bundle's name is the last part of its URL without the query, so .../a/sport.bundle?x=1 becomes
// sport.bundle. Names must be unique, which is why a.bundle and b/a.bundle cannot stand in one
// document. One bad entry refuses the whole document.
TEST(BundleHashTest, CollectionDocumentsAreCheckedWhole) {
    std::string error;
    auto c = ParseCollection(R"({"format":1,"bundles":[{"url":"party.bundle","version":3},
                                  {"url":"https://cdn.example.org/a/sport.bundle?x=1"}]})", &error);
    ASSERT_TRUE(c) << error;
    ASSERT_EQ(c->bundles.size(), 2u);
    EXPECT_EQ(c->bundles[0].name, "party.bundle");
    EXPECT_EQ(c->bundles[0].version, 3);
    EXPECT_EQ(c->bundles[1].name, "sport.bundle");
    for (const char* bad : {"", "[]", R"({"format":2,"bundles":[]})", R"({"format":1})",
                            R"({"format":1,"bundles":[{"url":""}]})", R"({"format":1,"bundles":[{"url":"a/.."}]})",
                            R"({"format":1,"bundles":[{"url":"a.bundle"},{"url":"b/a.bundle"}]})",
                            R"({"format":1,"bundles":[{"url":"a.bundle","version":1e12}]})"}) {
        EXPECT_FALSE(ParseCollection(bad, &error)) << bad;
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix.
        EXPECT_EQ(error.rfind("collection document: ", 0), 0u);
    }
}

// Bundles wanted by address, through the cache, from a real server.
class BundleRequestTest : public BundleCacheTest {
protected:
    NetTestSupport::LoopbackServer server;
    HttpClient client;

    // Starts a request and keeps calling client.Wait until it is done. The request's own limit of
    // 5 seconds should end it long before the 20-second deadline, which only keeps a request that
    // never finishes from hanging the test. Done does not mean successful; callers check that
    // themselves.
    std::shared_ptr<BundleRequest> Request(const std::string& path, std::optional<BundleHash> hash) {
        HttpLimits limits;
        limits.connectTimeoutMs = 2000;
        limits.totalTimeoutMs = 5000;
        auto r = BundleRequest::Start(client, &cache, server.Url(path), hash, limits);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!r->IsDone() && std::chrono::steady_clock::now() < deadline) client.Wait(20);
        EXPECT_TRUE(r->IsDone());
        return r;
    }
};

TEST_F(BundleRequestTest, AVerifiedDownloadIsCachedAndLaterServedFromTheCache) {
    server.Serve("/party.bundle", std::string(v1.begin(), v1.end()));
    // The query is not part of the cache name: this is stored as party.bundle, and the later
    // request without a query finds it.
    auto r = Request("/files/party.bundle?t=1.5", h1);
    ASSERT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_FALSE(r->FromCache());
    EXPECT_TRUE(r->Cached());
    EXPECT_TRUE(r->GetBundle()->HasTexture("party_cake"));
    EXPECT_TRUE(cache.Contains("party.bundle", h1));

    int hits = server.Hits();
    // With the server stopped, the second request can only succeed from the cache; the unchanged
    // hit count confirms it.
    server.Stop();
    auto again = Request("/files/party.bundle", h1);
    ASSERT_TRUE(again->Succeeded()) << again->Error();
    EXPECT_TRUE(again->FromCache());
    EXPECT_EQ(server.Hits(), hits);
}

TEST_F(BundleRequestTest, BadDownloadsEndInOneErrorAndAreNotCached) {
    server.Serve("/party.bundle", std::string(v1.begin(), v1.end()));
    server.Serve("/junk.bundle", "not a zip at all");
    // The server sends an intact archive, but of v1 while h2 is asked for, so only the hash
    // comparison can turn it down.
    auto wrong = Request("/files/party.bundle", h2);
    EXPECT_FALSE(wrong->Succeeded());
    EXPECT_NE(wrong->Error().find("does not match its hash"), std::string::npos) << wrong->Error();
    auto missing = Request("/files/gone.bundle", h1);
    EXPECT_NE(missing->Error().find("HTTP 404"), std::string::npos) << missing->Error();
    auto cut = Request("/truncate", h1);
    EXPECT_FALSE(cut->Succeeded());
    auto junk = Request("/files/junk.bundle", BundleHash::Of(Bytes{'n'}));
    EXPECT_FALSE(junk->Succeeded());
    EXPECT_TRUE(cache.Names().empty()) << "nothing that was not verified is cached";
}

TEST_F(BundleRequestTest, WithoutAHashTheBundleOpensButIsNotCached) {
    server.Serve("/party.bundle", std::string(v1.begin(), v1.end()));
    auto r = Request("/files/party.bundle", std::nullopt);
    ASSERT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_FALSE(r->Cached());
    // An empty hash behaves like none at all: there is nothing to verify the download against, so
    // the bundle opens but is kept out of the cache.
    auto zero = Request("/files/party.bundle", BundleHash{});
    ASSERT_TRUE(zero->Succeeded()) << zero->Error();
    EXPECT_FALSE(zero->Cached());
    EXPECT_TRUE(cache.Names().empty());
}

TEST_F(BundleRequestTest, ACorruptCachedCopyIsFetchedAgain) {
    server.Serve("/party.bundle", std::string(v1.begin(), v1.end()));
    ASSERT_TRUE(cache.Store("party.bundle", h1, v1));
    // Written past Store, so the name still promises h1 while the content does not match it.
    File::WriteAllText(cache.Root() + "/party.bundle/" + h1.ToHex() + ".bundle", "damaged");
    LogCapture log;
    auto r = Request("/files/party.bundle", h1);
    ASSERT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_FALSE(r->FromCache());
    EXPECT_EQ(cache.Load("party.bundle", h1), v1) << "the good copy replaced the damaged one";
    // Dropping the damaged copy, downloading, storing and loading again leave one log line between
    // them.
    EXPECT_EQ(log.Count(), 1u);
}

}  // namespace
