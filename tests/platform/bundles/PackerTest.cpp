/*
 * Runs the Python packing script once, then checks its output with the platform's own bundle code.
 * The suite set-up leaves a directory and a success flag that both tests share, and each test
 * asserts the flag first, so a failed run shows the script's log. One test reads the packed files
 * straight from disk and compares hashes, templates and textures. The other puts one bundle behind
 * a local HTTP server and follows it from the collection document to its manifest hash, the
 * download and the cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/bundles/BundleCache.h"
#include "platform/net/LoopbackServer.h"
#include "platform/storage/File.h"
#include "platform/storage/TestTempDir.h"

using namespace Platform;

namespace {

// The packer's output read back by the game's side: the manifests' hashes,
// the collection document and every bundle, served by a loopback server.
class PackerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so both tests read the same packed output. For
    // this reason the results are static members and not fields of each test object.
    static void SetUpTestSuite() {
        out_ = new StorageTestSupport::TempDir();
        const char* content = std::getenv("TIVOLANTI_CONTENT_DIR");
        if (!content) content = TIVOLANTI_DEFAULT_CONTENT_DIR;
        std::string root = std::filesystem::path(content).parent_path().string();
        // Standard output and standard error both go to pack.log inside the output directory,
        // which lets a failed assertion print them through Read.
        std::string command = "python3 '" + root + "/tools/content/pack-bundles.py' --content '" + content +
                              "' --out '" + out_->Path() + "' > '" + out_->Path() + "/pack.log' 2>&1";
        packed_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
    }
    // A file that cannot be read gives an empty string, so a missing file shows up as a failed
    // parse in the test and not here. The limit passed is 64 MiB.
    std::string Read(const std::string& name) { return File::ReadAllText(*out_ / name, 64u << 20).value_or(""); }

    static StorageTestSupport::TempDir* out_;
    static bool packed_;
};
StorageTestSupport::TempDir* PackerTest::out_ = nullptr;
bool PackerTest::packed_ = false;

TEST_F(PackerTest, EveryPackedBundleMatchesItsManifestAndHoldsItsAlbum) {
    ASSERT_TRUE(packed_) << Read("pack.log");
    std::string error;
    auto collection = ParseCollection(Read("collection.json"), &error);
    ASSERT_TRUE(collection) << error;
    EXPECT_EQ(collection->bundles.size(), 4u);
    for (const auto& entry : collection->bundles) {
        SCOPED_TRACE(entry.name);
        auto hash = ParseManifestHash(Read(entry.name + ".manifest"));
        ASSERT_TRUE(hash);
        auto bytes = File::ReadAllBytes(*out_ / entry.name, 64u << 20);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(BundleHash::Of(*bytes), *hash);
        auto bundle = Bundle::Open(*bytes, entry.name);
        ASSERT_TRUE(bundle);
        ASSERT_EQ(bundle->Templates().size(), 1u);
        const auto& album = bundle->Templates()[0]["album"];
        ASSERT_TRUE(album["drawings"].is_array());
        // A drawing names only a prefix. The bundle must hold four textures for it: the bare
        // prefix and the prefix with each of three suffixes.
        for (const auto& d : album["drawings"]) {
            std::string prefix = d["textureNamePrefix"];
            for (const char* suffix : {"", "_bol", "_col", "_hd"})
                EXPECT_TRUE(bundle->HasTexture(prefix + suffix)) << prefix << suffix;
        }
        auto col = bundle->LoadImage(album["drawings"][0]["textureNamePrefix"].get<std::string>() + "_col");
        ASSERT_TRUE(col);
        EXPECT_EQ(col->width, album["drawings"][0]["width"].get<int>());
    }
}

TEST_F(PackerTest, APackedAlbumArrivesThroughManifestDownloadAndCache) {
    ASSERT_TRUE(packed_) << Read("pack.log");
    NetTestSupport::LoopbackServer server;
    for (const char* name : {"collection.json", "garden.bundle", "garden.bundle.manifest"})
        server.Serve(std::string("/") + name, Read(name));
    StorageTestSupport::TempDir cacheDir;
    BundleCache cache(cacheDir / "bundles");
    HttpClient client;
    // Nothing here runs in the background for the test: the loop drives the client until the
    // operation is done. After 20 seconds it gives up without failing, and the assertions that
    // follow report the unfinished operation.
    auto wait = [&](auto& op) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!op->IsDone() && std::chrono::steady_clock::now() < deadline) client.Wait(20);
    };

    auto collectionText = client.Get(server.Url("/files/collection.json?t=0.5"));
    wait(collectionText);
    auto collection = ParseCollection(collectionText->Text());
    ASSERT_TRUE(collection);
    auto garden = std::find_if(collection->bundles.begin(), collection->bundles.end(),
                               [](const CollectionEntry& e) { return e.name == "garden.bundle"; });
    ASSERT_NE(garden, collection->bundles.end());
    auto url = HttpClient::ResolveUrl(collectionText->EffectiveUrl(), garden->url);
    ASSERT_TRUE(url);
    auto manifest = client.Get(*url + ".manifest?t=0.5");
    wait(manifest);
    auto hash = ParseManifestHash(manifest->Text());
    ASSERT_TRUE(hash) << manifest->Error();
    // The hash read from the manifest goes into the request, and the last check expects exactly
    // that hash as the bundle's one cached version.
    auto bundle = BundleRequest::Start(client, &cache, *url, hash);
    wait(bundle);
    ASSERT_TRUE(bundle->Succeeded()) << bundle->Error();
    EXPECT_TRUE(bundle->Cached());
    EXPECT_EQ(cache.Versions("garden.bundle"), std::vector<BundleHash>{*hash});
}

}  // namespace
