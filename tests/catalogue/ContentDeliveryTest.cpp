// Albums from a content server: the loader, its collection and bundles, the
// bundle lookups of the drawing texture cache, against a real HTTP server on
// the loopback address.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "bundles/BundleTestSupport.h"
#include "catalogue/AlbumAssetBundleLoader.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/AlbumSelectionRoot.h"
#include "catalogue/AssetBundleCollection.h"
#include "catalogue/DrawingTextureCache.h"
#include "foundation/AppSettings.h"
#include "foundation/PrefsSerializer.h"
#include "net/LoopbackServer.h"
#include "platform/bundles/BundleHash.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "scenes/SelectionScenes.h"
#include "shell/AppController.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using BundleTestSupport::Bytes;
namespace fs = std::filesystem;

namespace {

// The first pixel of a row carries its row number times three as red, wrapped to a byte (row 100
// gives 300 - 256 = 44). Three shares no factor with 256, so no two rows of a picture up to 256
// rows high look alike, and a row decoded twice or into the wrong place shows up in a pixel
// comparison.
std::string PngOf(int w, int h, uint8_t shade) {
    Image image{w, h, std::vector<Color32>(size_t(w) * h, Color32{shade, uint8_t(255 - shade), 90, 255})};
    for (int y = 0; y < h; ++y) image.pixels[size_t(y) * w] = Color32{uint8_t(y * 3), 0, 0, 255};  // rows differ
    auto png = EncodePng(image);
    return std::string(png.begin(), png.end());
}

// An album bundle as the packer makes it: one album template, four pictures a drawing.
Bytes AlbumBundle(const std::string& id, int drawings, int version = 1, int rows = 24, int ageGroup = 1) {
    // The name is stored percent-encoded, while AlbumOf looks for it with a plain space, so
    // finding an album also shows that its name was decoded on the way in.
    nlohmann::json album = {
        {"id", id}, {"albumName", "Album%20" + id}, {"ageGroupIndex", ageGroup}, {"drawings", nlohmann::json::array()}};
    nlohmann::json textures = nlohmann::json::array();
    std::vector<std::pair<std::string, std::string>> files;
    for (int d = 0; d < drawings; ++d) {
        const std::string prefix = id + "_d" + std::to_string(d);
        album["drawings"].push_back({{"drawingName", prefix}, {"textureNamePrefix", prefix}});
        for (const char* suffix : {"", "_bol", "_col", "_hd"}) {
            const std::string name = prefix + suffix, file = "textures/" + name + ".png";
            textures.push_back({{"name", name}, {"file", file}});
            // The shade depends on the drawing and the version: drawing 1 of version 2 gets 40 * 1
            // + 2 = 82. Two versions of a bundle therefore differ in their pictures as well as in
            // the index, and so in their bytes and hash.
            files.emplace_back(file, PngOf(16, rows, uint8_t(40 * d + version)));
        }
    }
    nlohmann::json index = {{"format", 1},
                            {"name", id},
                            {"version", version},
                            {"templates", {{{"name", id}, {"album", album}}}},
                            {"textures", textures}};
    // The index can only be written out here, after the loop has filled the texture list and the
    // album's drawings; it is then put in front of the pictures.
    files.insert(files.begin(), {"index.json", index.dump()});
    return BundleTestSupport::MakeZip(files);
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
// The hash is taken over the complete bundle bytes, so a manifest made from other bytes, even
// another version of the same album, does not match.
std::string Manifest(const Bytes& bundle) {
    return "ManifestFileVersion: 1\nHash: " + BundleHash::Of(bundle).ToHex() + "\n";
}

// A test publishes bundles, serves a collection that names them, makes a loader and steps frames
// until it is idle. The loader only fetches the collection by itself; the bundles wait until
// StartLoadingAssetBundles is called, which leaves room to change the server or the permission in
// between.
class ContentDeliveryTest : public TestSupport::EngineTest {
protected:
    // Tests that call RestartEngine repeat this registration before they make their next loader.
    ContentDeliveryTest() { RegisterAlbumContentDelivery(); }

    // Serves the bundle with its manifest (or the given manifest text).
    Bytes Publish(const std::string& id, Bytes bundle, std::optional<std::string> manifest = std::nullopt) {
        // The server hands these paths out below /files, as CollectionUrl shows, so a bare
        // "a.bundle" in the collection is found next to the collection itself.
        server.Serve("/" + id + ".bundle", Text(bundle));
        server.Serve("/" + id + ".bundle.manifest", manifest.value_or(Manifest(bundle)), "text/plain");
        return bundle;
    }
    // The bytes are returned so that a test can work out the hash it expects to find in the cache.
    Bytes Publish(const std::string& id, int drawings = 2, int version = 1) {
        return Publish(id, AlbumBundle(id, drawings, version));
    }
    // The order of the addresses is the order of the configs, which tests rely on when they index
    // Configs(). The version written here is 1 whatever version the bundle was built with, so a
    // new bundle is recognised by its manifest hash and not by this number.
    void ServeCollection(const std::vector<std::string>& urls) {
        nlohmann::json doc = {{"format", 1}, {"bundles", nlohmann::json::array()}};
        for (const auto& u : urls) doc["bundles"].push_back({{"url", u}, {"version", 1}});
        server.Serve("/collection.json", doc.dump(), "application/json");
    }
    std::string CollectionUrl() const { return server.Url("/files/collection.json"); }

    AlbumAssetBundleLoader& MakeLoader() {
        SceneObject& object = SceneObject::Create(AlbumAssetBundleLoader::TemplateName);
        auto& made = object.AddComponent<AlbumAssetBundleLoader>();
        // Address and limits are set before any frame is stepped, so they are in place when the
        // loader starts its fetch. The limits are short so that a stalled or cut answer fails well
        // inside the 20 seconds that FetchAndLoad waits for the chain.
        made.androidAssetBundleUrl = CollectionUrl();
        made.bundleHttpLimits.connectTimeoutMs = 2000;
        made.bundleHttpLimits.totalTimeoutMs = 5000;
        made.bundleHttpLimits.lowSpeedBytesPerSecond = 1000;
        made.bundleHttpLimits.lowSpeedSeconds = 1;
        return made;
    }
    // Steps frames (the client polls in each) until the condition holds; the
    // wall-clock bound only keeps a broken build from hanging.
    bool RunUntil(const std::function<bool()>& done, double seconds = 15) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first step, so one that already holds costs no frame,
        // and a condition that records something also sees the state before any frame has run.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Step();
            // The short sleep gives the answers time to arrive instead of spinning through frames
            // that have nothing to do.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The collection fetched (start or update), then its bundles loaded, with the download allowed or not.
    AssetBundleCollection* FetchAndLoad(AlbumAssetBundleLoader& l, bool allowed = true, bool startFetch = false) {
        // A new loader fetches its collection unasked, so only a loader that has already run needs
        // this call. The wait below depends on the call making the loader busy or dropping its
        // collection at once; otherwise it would return with the previous collection.
        if (startFetch) l.StartLoadingCollectionAssetBundle();
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The null check below ends the attempt instead.
        EXPECT_TRUE(RunUntil([&] { return !l.Loading() && l.Collection(); }, 15)) << "no collection";
        AssetBundleCollection* c = l.Collection();
        if (!c) return nullptr;
        c->SetDownloadAllowed(allowed);
        c->StartLoadingAssetBundles();
        EXPECT_TRUE(RunUntil([&] { return !l.Loading(); }, 20)) << "the chain never ended";
        return c;
    }
    BundleCache& Cache() { return loader->Cache(); }
    // Counts the lines that contain one text and lack another. The default for the second is a
    // control character that log text is not expected to contain, so nothing is left out. Since
    // "b.bundle" is also part of "b.bundle.manifest", tests pass ".manifest" to count only the
    // lines about the bundle itself.
    int LinesWith(const std::string& fragment, const std::string& without = "\x01") {
        return int(std::count_if(log_.Lines().begin(), log_.Lines().end(), [&](const std::string& l) {
            return l.find(fragment) != std::string::npos && l.find(without) == std::string::npos;
        }));
    }
    // Gives null until the album has announced itself, which is why tests step a few frames after
    // the chain ends before they ask.
    Album* AlbumOf(const std::string& id) {
        return AlbumCoordinator::SharedAlbumCoordinator()->GetAlbum("Album " + id);
    }

    NetTestSupport::LoopbackServer server;
    // Not owned: the component belongs to its scene object. It must be set before Cache() is used,
    // and tests set it anew after RestartEngine.
    AlbumAssetBundleLoader* loader = nullptr;
};

TEST_F(ContentDeliveryTest, AlbumsArriveOneAfterAnotherWithProgressAndAreCachedUnderTheirHashes) {
    const Bytes a = Publish("a"), b = Publish("b"), c = Publish("c");
    ServeCollection({"a.bundle", "b.bundle", "c.bundle"});
    loader = &MakeLoader();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    AssetBundleCollection* collection = loader->Collection();
    ASSERT_EQ(collection->NumberOfAssetBundleConfigs(), 3);
    EXPECT_TRUE(collection->DownloadRequired());
    EXPECT_FLOAT_EQ(loader->LoadingProgress(), 1) << "nothing loads";
    collection->SetDownloadAllowed(true);
    collection->StartLoadingAssetBundles();
    std::set<float> seen;
    // Progress is sampled before every frame while the loader is busy, and the set keeps each
    // value once. With three bundles it moves in whole bundles, 0, 1/3 and 2/3; the final 1 is
    // missing because by then the loader is idle.
    ASSERT_TRUE(RunUntil([&] {
        if (loader->Loading()) seen.insert(loader->LoadingProgress());
        return !loader->Loading();
    }));
    EXPECT_EQ(seen, (std::set<float>{0.0f, 1.0f / 3, 2.0f / 3}));
    EXPECT_FLOAT_EQ(loader->LoadingProgress(), 1);
    for (const auto& [id, bytes] : {std::pair{"a", a}, {"b", b}, {"c", c}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Cache().Versions(std::string(id) + ".bundle"), std::vector<BundleHash>{BundleHash::Of(bytes)});
    }
    StepFrames(2);  // albums announce themselves when they start
    for (const char* id : {"a", "b", "c"}) {
        Album* album = AlbumOf(id);
        ASSERT_NE(album, nullptr) << id;
        EXPECT_EQ(album->sceneObject().Parent(), AlbumCoordinator::SharedAlbumCoordinator()->albumsRoot.Get());
        ASSERT_EQ(album->Drawings().size(), 2u);
    }
    EXPECT_FALSE(collection->DownloadRequired());
    // Nothing held once cached: pictures come back from the cache on demand.
    for (const auto& config : collection->Configs()) EXPECT_EQ(config->LoadedBundle(), nullptr);
    // The message is only evaluated when the check fails, and then at least one line was counted,
    // so front() is never called on an empty log.
    EXPECT_EQ(LinesWith("[Content]", "removed"), 0) << log_.Lines().front();
}

TEST_F(ContentDeliveryTest, AFailedBundleIsLoggedOnceTheOthersArriveNothingUnverifiedIsCachedAndUpdatesGoOn) {
    Publish("a");
    Publish("c");
    const Bytes good = AlbumBundle("bad", 1);
    struct Case {
        const char* what;
        std::string url;  // the failing bundle's address in the collection
        std::function<void()> serve;
    } cases[] = {
        {"404", server.Url("/404"), [] {}},
        {"500", server.Url("/500"), [] {}},
        {"a stalled answer", server.Url("/stall"), [] {}},
        {"a cut body", server.Url("/truncate"), [] {}},
        {"a hash that does not match", "bad.bundle", [&] { Publish("bad", good, Manifest(AlbumBundle("bad", 1, 7))); }},
        {"a damaged archive", "bad.bundle",
         [&] {
             Bytes broken = good;
             // A zip file keeps its central directory at the end, so half a file cannot be opened.
             // The manifest is made from the broken bytes and matches them, which means that the
             // hash check passes and opening the archive has to fail.
             broken.resize(broken.size() / 2);  // no central directory
             Publish("bad", broken);
         }},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        ServeCollection({"a.bundle", c.url, "c.bundle"});
        // Cleared for each case, so that the counts below belong to this case alone.
        log_.Clear();
        if (first) loader = &MakeLoader();
        // One loader serves all the cases: the first pass waits for its own fetch, the later ones
        // start an update. The flag may only be cleared after this call, which reads it.
        AssetBundleCollection* collection = FetchAndLoad(*loader, true, !first);
        first = false;
        ASSERT_NE(collection, nullptr);
        const std::string name = *BundleNameFromUrl(c.url);
        // Lines about the manifest are left out, because its request can fail and be logged
        // separately from the bundle's.
        EXPECT_EQ(LinesWith(name, ".manifest"), 1) << "one line for the failed bundle";
        EXPECT_EQ(LinesWith("a.bundle"), 0);
        EXPECT_EQ(LinesWith("c.bundle"), 0);
        EXPECT_TRUE(Cache().Versions(name).empty()) << "nothing unverified is cached";
        EXPECT_TRUE(Cache().Contains("a.bundle", collection->Configs()[0]->Hash()));
        EXPECT_TRUE(Cache().Contains("c.bundle", collection->Configs()[2]->Hash()));
        EXPECT_FALSE(loader->Loading());
        // The count includes the bundle that failed; a chain that stopped at it would not get to
        // 3.
        EXPECT_EQ(collection->NumberOfDownloadedAlbumAssets(), 3) << "the chain reached its end";
    }
    StepFrames(2);
    EXPECT_NE(AlbumOf("a"), nullptr);
    EXPECT_NE(AlbumOf("c"), nullptr);
    EXPECT_EQ(AlbumOf("bad"), nullptr);
}

TEST_F(ContentDeliveryTest, WhenTheServerVanishesMidChainTheCachedAlbumsStillArriveAndAnUpdateRunsAgain) {
    Publish("a");
    ServeCollection({"a.bundle"});
    loader = &MakeLoader();
    // This first run puts only a into the cache; b and c are published afterwards.
    FetchAndLoad(*loader);
    Publish("b");
    Publish("c");
    ServeCollection({"a.bundle", "b.bundle", "c.bundle"});
    loader->StartLoadingCollectionAssetBundle();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    // By now the collection and the manifests have been read, so b and c are known but can no
    // longer be downloaded, while a needs no server.
    server.Stop();  // between the manifests and the bundles
    log_.Clear();
    AssetBundleCollection* collection = loader->Collection();
    collection->SetDownloadAllowed(true);
    collection->StartLoadingAssetBundles();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading(); }));
    EXPECT_EQ(LinesWith("b.bundle"), 1);
    EXPECT_EQ(LinesWith("c.bundle"), 1);
    EXPECT_EQ(LinesWith("a.bundle"), 0);
    EXPECT_TRUE(Cache().Versions("b.bundle").empty());

    // The update button again, with no server at all: the kept collection, limited to what is cached.
    loader->StartLoadingCollectionAssetBundle();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    EXPECT_TRUE(loader->CollectionFetchFailed());
    // Of the three bundles in the kept collection only a was ever cached, so one config is left.
    ASSERT_EQ(loader->Collection()->NumberOfAssetBundleConfigs(), 1);
    EXPECT_FALSE(loader->Collection()->DownloadRequired()) << "nothing to ask about";
}

TEST_F(ContentDeliveryTest, TheNextRunWithoutAServerLoadsEverythingFromTheCacheWithoutAsking) {
    Publish("a");
    Publish("b");
    ServeCollection({"a.bundle", "b.bundle"});
    loader = &MakeLoader();
    FetchAndLoad(*loader);
    RestartEngine();
    RegisterAlbumContentDelivery();
    // Stopped before the new loader exists, so even its first request fails and the collection has
    // to come from what the previous run kept.
    server.Stop();
    loader = &MakeLoader();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    AssetBundleCollection* collection = loader->Collection();
    ASSERT_EQ(collection->NumberOfAssetBundleConfigs(), 2);
    EXPECT_FALSE(collection->DownloadRequired());
    // The permission given in the first run does not carry over. Loading from the cache goes ahead
    // without it.
    EXPECT_FALSE(collection->DownloadAllowed());
    collection->StartLoadingAssetBundles();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading(); }));
    StepFrames(2);
    EXPECT_NE(AlbumOf("a"), nullptr);
    EXPECT_NE(AlbumOf("b"), nullptr);
    // A delivered drawing's pictures come from the cache (what the drawing scene asks for).
    ASSERT_NE(DrawingTextureCache::SharedCache()->GetTexture("b_d1_hd"), nullptr);
    // 24 is the default row count of AlbumBundle, so the height shows that the packed picture was
    // really decoded.
    EXPECT_EQ(DrawingTextureCache::SharedCache()->GetTexture("b_d1")->height(), 24);
}

TEST_F(ContentDeliveryTest, ANewVersionPrunesTheOldOneButABrokenManifestNeverCachesOrPrunes) {
    const Bytes a1 = AlbumBundle("a", 1, 1), b1 = AlbumBundle("b", 1, 1);
    // No loader exists yet, so Cache() cannot be used. A separate BundleCache works on the same
    // folder, and the loader finds both old versions there.
    ASSERT_TRUE(BundleCache().Store("a.bundle", BundleHash::Of(a1), a1));
    ASSERT_TRUE(BundleCache().Store("b.bundle", BundleHash::Of(b1), b1));
    const Bytes a2 = Publish("a", 1, 2);
    const Bytes b2 = Publish("b", AlbumBundle("b", 1, 2), "ManifestFileVersion: 1\nHash: 0123456789abcdefXYZ\n");
    ServeCollection({"a.bundle", "b.bundle"});
    loader = &MakeLoader();
    FetchAndLoad(*loader);
    EXPECT_EQ(Cache().Versions("a.bundle"), std::vector<BundleHash>{BundleHash::Of(a2)}) << "the old version pruned";
    EXPECT_EQ(Cache().Versions("b.bundle"), std::vector<BundleHash>{BundleHash::Of(b1)})
        << "without a valid hash the new one is not cached and the old one stays";
    StepFrames(2);
    EXPECT_NE(AlbumOf("b"), nullptr) << "it still arrives for this run";
    // Not cached, so it stays held: its pictures are there without another download.
    EXPECT_NE(DrawingTextureCache::SharedCache()->GetTexture("b_d0_hd"), nullptr);
}

TEST_F(ContentDeliveryTest, ACorruptCachedFileAndAFullCacheFolderAreOneLineEachAndNothingBadStays) {
    const Bytes a = Publish("a"), b = Publish("b");
    ServeCollection({"a.bundle", "b.bundle"});
    // b's folder cannot be made (a file is in the way): as good as a full disk for that bundle.
    fs::create_directories(cacheDir_ / "bundles");
    // The cache keeps a folder for each bundle, named after it, with the files inside named by
    // hash. A plain file under that name blocks the folder for b and leaves a alone.
    std::ofstream(cacheDir_ / "bundles" / "b.bundle") << "in the way";
    loader = &MakeLoader();
    FetchAndLoad(*loader);
    EXPECT_EQ(LinesWith("b.bundle", ".manifest"), 1);
    StepFrames(2);
    ASSERT_NE(AlbumOf("b"), nullptr);
    // The bundle could not be stored, so the picture has to come from the copy still held in
    // memory.
    EXPECT_NE(DrawingTextureCache::SharedCache()->GetTexture("b_d1_col"), nullptr);

    // a's cached file damaged between runs; not allowed to download (nothing looked missing).
    RestartEngine();
    RegisterAlbumContentDelivery();
    const fs::path file = cacheDir_ / "bundles" / "a.bundle" / (BundleHash::Of(a).ToHex() + ".bundle");
    ASSERT_TRUE(fs::exists(file));
    // The temporary stream is closed at the end of the statement, so the damage is on disk before
    // the next loader looks. The name still carries the right hash; only the content is wrong.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "damaged";
    ServeCollection({"a.bundle"});
    log_.Clear();
    const int hits = server.Hits();
    loader = &MakeLoader();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    // This answer goes by the presence of the file. The damage is only noticed when the bundle is
    // loaded, which removes the file and turns the answer around further down.
    EXPECT_FALSE(loader->Collection()->DownloadRequired()) << "the file is there";
    loader->Collection()->StartLoadingAssetBundles();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading(); }));
    EXPECT_EQ(LinesWith("a.bundle", ".manifest"), 1);
    EXPECT_FALSE(fs::exists(file)) << "the damaged file is gone";
    EXPECT_TRUE(loader->Collection()->DownloadRequired()) << "next time it is asked for again";
    EXPECT_EQ(server.Hits() - hits, 2) << "the collection and the manifest, no download unasked";
}

TEST_F(ContentDeliveryTest, AMissLoadsOnlyTheBundleThatHoldsThePicture) {
    Publish("a");
    Publish("b");
    Publish("c");
    ServeCollection({"a.bundle", "b.bundle", "c.bundle"});
    loader = &MakeLoader();
    AssetBundleCollection* collection = FetchAndLoad(*loader);
    ASSERT_NE(collection, nullptr);
    DrawingTextureCache* textures = DrawingTextureCache::SharedCache();
    // Tells how often each bundle was opened again, in the order a, b, c, so {0, 1, 0} means that
    // only b was touched.
    auto reloads = [&] {
        std::vector<int> n;
        for (const auto& config : collection->Configs()) n.push_back(config->ReloadCount());
        return n;
    };
    EXPECT_EQ(textures->GetTexture("nothing_like_it"), nullptr);
    EXPECT_EQ(reloads(), (std::vector<int>{0, 0, 0})) << "an unknown name walks nothing";
    Texture2D* hd = textures->GetTexture("b_d0_hd");
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(hd->height(), 24);
    EXPECT_EQ(reloads(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(textures->GetTexture("b_d0_hd"), hd) << "kept once taken";
    // Another picture of the same bundle, not asked for before: it is taken from the bundle that
    // the first miss brought back, so the count stays at 1.
    EXPECT_NE(textures->GetTexture("b_d1"), nullptr);
    EXPECT_EQ(reloads(), (std::vector<int>{0, 1, 0})) << "the bundle stays held";
}

TEST_F(ContentDeliveryTest, AnArrivingAlbumsPicturesAreDecodedOverSeveralFramesAndMatchAWholeDecode) {
    const Bytes c = Publish("c", AlbumBundle("c", 2, 1, 200));
    ServeCollection({"c.bundle"});
    DrawingTextureCache* textures = DrawingTextureCache::SharedCache();
    // Set before the loader is made, so that it already applies when the bundle arrives. With no
    // time to spend, each frame does only the smallest portion of work, which makes the frame
    // count below independent of the machine's speed.
    textures->decodeBudgetSeconds = 0;  // a few rows a frame, whatever the machine
    loader = &MakeLoader();
    ASSERT_TRUE(RunUntil([&] { return !loader->Loading() && loader->Collection(); }));
    loader->Collection()->SetDownloadAllowed(true);
    loader->Collection()->StartLoadingAssetBundles();
    ASSERT_TRUE(RunUntil([&] { return textures->DecodingBundleTextures(); }));
    EXPECT_FALSE(textures->ManagedAssetBundlesTextures().contains("c_d0_col")) << "not in one frame";
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return !textures->DecodingBundleTextures();
    }));
    // Two drawings have one "_col" picture each, of 200 rows: 400 / 8 = 50 frames. Two are taken
    // off as slack for work done before counting began and at the end, so at least 48 are
    // expected.
    EXPECT_GE(frames, 2 * 200 / 8 - 2) << "eight rows a frame at the least budget";
    auto bundle = Bundle::Open(c, "c.bundle");
    for (const char* name : {"c_d0_col", "c_d1_col"}) {
        SCOPED_TRACE(name);
        auto it = textures->ManagedAssetBundlesTextures().find(name);
        ASSERT_NE(it, textures->ManagedAssetBundlesTextures().end());
        ASSERT_TRUE(it->second);
        Texture2D whole(1, 1);
        // The same bytes are opened separately and the picture is decoded in one go as the
        // reference. The 1 by 1 size is only a start; the image brings its own.
        whole.FromImage(*bundle->LoadImage(name));
        EXPECT_EQ(it->second->GetPixels32(), whole.GetPixels32());
    }
    EXPECT_FALSE(textures->ManagedAssetBundlesTextures().contains("c_d0_hd")) << "only the complete pictures";
}

}  // namespace

namespace {

TEST_F(ContentDeliveryTest, TheSandboxSwitchPicksTheTestServersTemplate) {
    auto settings = Tivolanti::Application::AppSettings::Current();
    settings.contentUrl = "https://content.example/collection.json";
    settings.contentSandboxUrl = "https://test-content.example/collection.json";
    Tivolanti::Application::AppSettings::SetCurrent(settings);
    EXPECT_EQ(AlbumAssetBundleLoader::DefaultLoaderName(), AlbumAssetBundleLoader::TemplateName);
    PrefsSerializer environment;
    environment.SetKey(Tivolanti::Application::AppController::EnvironmentVariablesSerializerKey);
    environment.AddEntry(Tivolanti::Application::AppController::IsSandboxKey, "True");
    // The name is worked out anew at each call, so writing the entry out is enough to change the
    // answer from the normal template to the sandbox one.
    environment.Serialize();
    EXPECT_EQ(AlbumAssetBundleLoader::DefaultLoaderName(), AlbumAssetBundleLoader::SandboxTemplateName);
    // The switch is only tested if the default loader is created after it was set, so there must
    // be none yet.
    ASSERT_FALSE(AlbumAssetBundleLoader::DefaultLoaderCreated());
    AlbumAssetBundleLoader* made = AlbumAssetBundleLoader::DefaultLoader();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->AssetBundleUrl(), settings.contentSandboxUrl);
    EXPECT_EQ(Tivolanti::UI::AlbumContentLink::Current(), made);
    // The settings are shared by the whole process, so they are put back for the tests that
    // follow.
    Tivolanti::Application::AppSettings::Reset();
}

}  // namespace

namespace {

TEST_F(ContentDeliveryTest, AnAlbumThatArrivesWhileTheStripIsShownJoinsIt) {
    Tivolanti::Scenes::RegisterAlbumSelectionScene();
    SceneManager::LoadScene(Tivolanti::Scenes::AlbumSelectionSceneName);
    StepFrames(10);
    auto* strip = SceneObject::FindObjectOfType<Tivolanti::UI::AlbumSelectionRoot>();
    ASSERT_NE(strip, nullptr);
    // The strip can already show albums that came with the application, so the check below counts
    // from here and not from zero.
    const size_t before = strip->AlbumEntries().Components().size();
    Publish("a");
    ServeCollection({"a.bundle"});
    loader = &MakeLoader();
    FetchAndLoad(*loader);
    StepFrames(3);
    ASSERT_NE(AlbumOf("a"), nullptr);
    EXPECT_EQ(strip->AlbumEntries().Components().size(), before + 1);
    ASSERT_NE(strip->GetAlbumEntry(AlbumOf("a")), nullptr);

    // A younger album arriving later goes before it, in the catalogue and on the strip.
    Publish("z", AlbumBundle("z", 1, 1, 24, 0));
    ServeCollection({"a.bundle", "z.bundle"});
    // The loader has already run, so the fetch is started explicitly, as an update.
    FetchAndLoad(*loader, true, true);
    StepFrames(3);
    ASSERT_NE(AlbumOf("z"), nullptr);
    auto albums = AlbumCoordinator::SharedAlbumCoordinator()->Albums();
    auto at = [&](Album* album) { return std::find(albums.begin(), albums.end(), album) - albums.begin(); };
    EXPECT_LT(at(AlbumOf("z")), at(AlbumOf("a")));
    ASSERT_NE(strip->GetAlbumEntry(AlbumOf("z")), nullptr);
    // Position on the strip is the sibling index of the entry's scene object, which is checked
    // separately from the order in the catalogue.
    EXPECT_LT(strip->GetAlbumEntry(AlbumOf("z"))->sceneObject().SiblingIndex(),
              strip->GetAlbumEntry(AlbumOf("a"))->sceneObject().SiblingIndex());
}

}  // namespace
