/*
 * Opens zip archives held in memory as bundles and checks what they give back or how they are
 * turned down. Sound archives must list their entries and load their textures. The helpers each
 * change one thing about the standard album files, and a table runs the results through
 * Bundle::Open, where each must end in a single log line. Two further tests cover trouble that can
 * surface after opening: an entry whose size is misstated and a picture with too many pixels.
 */
#include <gtest/gtest.h>

#include "platform/bundles/Bundle.h"
#include "platform/bundles/BundleTestSupport.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/TestTempDir.h"

using namespace Platform;
using namespace BundleTestSupport;

namespace {

TEST(BundleTest, AGoodBundleListsItsEntriesAndLoadsOneOrAllTextures) {
    auto b = Bundle::Open(MakeZip(AlbumFiles()), "party");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->EntryNames(),
              (std::vector<std::string>{"index.json", "textures/party_cake.png", "textures/party_cake_col.png"}));
    ASSERT_EQ(b->Templates().size(), 1u);
    EXPECT_EQ(b->Templates()[0]["album"]["albumName"], "Party");
    EXPECT_TRUE(b->HasTexture("party_cake_col"));
    EXPECT_FALSE(b->HasTexture("party_hat"));

    Texture2D* col = b->LoadTexture("party_cake_col");
    ASSERT_TRUE(col);
    EXPECT_EQ(col->width(), 4);
    EXPECT_EQ(col->Name(), "party_cake_col");
    EXPECT_EQ(b->LoadTexture("party_hat"), nullptr);

    auto all = b->LoadAll();
    EXPECT_EQ(all.templates.size(), 1u);
    ASSERT_EQ(all.textures.size(), 2u);
    // Textures come in the order of the index, so the first is party_cake, 8 pixels wide.
    EXPECT_EQ(all.textures[0]->width(), 8);

    // Unloading ends reading from the archive, so LoadImage fails afterwards, but textures already
    // made do not depend on it and col can still be read.
    b->Unload();
    EXPECT_FALSE(b->Loaded());
    EXPECT_FALSE(b->LoadImage("party_cake"));
    EXPECT_EQ(col->width(), 4) << "textures made before unloading stay";
    AssetRegistry::Clear();
}

// One row of the refusal table. The archive comes from a function, so it is built only when its
// row runs, and reason is a piece of text the log line must contain.
struct Refusal {
    const char* what;
    std::function<Bytes()> make;
    BundleLimits limits;
    const char* reason;
};

// Sets the three size caps and leaves the other limits, such as the one on picture pixels, at
// their defaults.
BundleLimits Limits(size_t entries, uint64_t entryBytes, uint64_t totalBytes) {
    BundleLimits l;
    l.maxEntries = entries;
    l.maxEntryBytes = entryBytes;
    l.maxTotalBytes = totalBytes;
    return l;
}

// The album has three entries, so the result has four, one over the cap in the "too many entries"
// row.
Bytes WithExtra(const std::string& name, const std::string& data) {
    auto files = AlbumFiles();
    files.push_back({name, data});
    return MakeZip(files);
}

// Packs the entry under a harmless name and then overwrites that name in the finished bytes. This
// is how a duplicate gets in, which libzip would not add itself. Both names must have the same
// length, as xx/evil.png and ../evil.png do.
Bytes Renamed(const std::string& written, const std::string& stored) {
    auto bytes = WithExtra(written, "data");
    Patch(bytes, written, stored);
    return bytes;
}

Bytes WithIndex(const std::string& index) {
    // Relies on AlbumFiles putting index.json first; the textures stay in place, so only the index
    // is at fault.
    auto files = AlbumFiles();
    files[0].second = index;
    return MakeZip(files);
}

TEST(BundleTest, DamagedOrHostileArchivesAreRefusedWithOneLogLine) {
    const BundleLimits defaults;
    // The size rows each hit one cap: 5000 bytes is over the 4096 allowed for an entry, while 3900
    // is under it but, with more than 100 bytes of index text, takes the total over 4000.
    const Refusal cases[] = {
        {"garbage", [] { return Bytes(5000, 0x5a); }, defaults, "not a sound zip archive"},
        {"empty", [] { return Bytes(); }, defaults, "empty data"},
        {"truncated",
         [] {
             auto b = MakeZip(AlbumFiles());
             b.resize(b.size() / 2);
             return b;
         },
         defaults, "not a sound zip archive"},
        {"too many entries", [] { return WithExtra("a.txt", "a"); }, Limits(3, 1 << 20, 1 << 30), "more than 3"},
        {"too big entry", [] { return WithExtra("big.bin", std::string(5000, '\0')); }, Limits(10, 4096, 1 << 30),
         "more than 4096"},
        {"too big in all", [] { return WithExtra("big.bin", std::string(3900, 0)); }, Limits(10, 4096, 4000),
         "more than 4000"},
        {"parent part", [] { return Renamed("xx/evil.png", "../evil.png"); }, defaults, "leaves the bundle"},
        {"inner parent part", [] { return Renamed("a/xx/b.png", "a/../b.png"); }, defaults, "leaves the bundle"},
        {"absolute", [] { return Renamed("aetc/evil.png", "/etc/evil.png"); }, defaults, "leaves the bundle"},
        {"backslash", [] { return Renamed("a_b.png", "a\\b.png"); }, defaults, "leaves the bundle"},
        // libzip itself refuses a second entry of the same name when it opens the archive.
        {"duplicate", [] { return Renamed("textures/party_cake.pnq", "textures/party_cake.png"); }, defaults,
         "already exists"},
        {"no index", [] { return MakeZip({{"a.png", Png(2, 2)}}); }, defaults, "no index.json"},
        {"index not json", [] { return WithIndex("{not json"); }, defaults, "not a JSON object"},
        {"index format", [] { return WithIndex(R"({"format": 2})"); }, defaults, "unknown format"},
        {"texture missing", [] { return WithIndex(R"({"format":1,"textures":[{"name":"x","file":"x.png"}]})"); },
         defaults, "missing entry"},
        {"template without name", [] { return WithIndex(R"({"format":1,"templates":[{"album":{}}]})"); }, defaults,
         "not an object with a \"name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row, so the count covers that row alone.
        StorageTestSupport::LogCapture log;
        auto b = Bundle::Open(c.make(), "party", c.limits);
        EXPECT_FALSE(b);
        // Stops the test here on a wrong count, because the checks below read the first line.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Lines()[0].text.find("Bundle 'party' refused"), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.reason), std::string::npos) << log.Lines()[0].text;
    }
}

TEST(BundleTest, AnEntryWhoseDataBreaksItsStatedSizeFailsToRead) {
    // The directory says 4 bytes where 300 are packed: reading must stop and fail.
    auto files = AlbumFiles();
    files.push_back({"extra.bin", std::string(300, 'q')});
    auto bytes = MakeZip(files);
    // Uncompressed size fields (local header +22, central directory +24) of the last entry.
    auto patchSize = [&](uint32_t signature, size_t offset) {
        // Both offsets are larger than 4, so this bound keeps the signature read inside the buffer
        // as well as the size read.
        for (size_t i = 0; i + offset + 4 <= bytes.size(); ++i) {
            uint32_t sig;
            std::memcpy(&sig, bytes.data() + i, 4);
            if (sig != signature) continue;
            uint32_t size;
            std::memcpy(&size, bytes.data() + i + offset, 4);
            if (size != 300) continue;
            uint32_t small = 4;
            std::memcpy(bytes.data() + i + offset, &small, 4);
        }
    };
    // Both headers are changed, so that they agree with each other and only the packed data
    // contradicts them.
    patchSize(0x04034b50, 22);
    patchSize(0x02014b50, 24);
    StorageTestSupport::LogCapture log;
    auto b = Bundle::Open(bytes, "party");
    // Either outcome is accepted: Open refuses the archive, or it opens and reading the entry
    // fails. Both must log exactly once.
    if (!b) {
        EXPECT_EQ(log.Count(), 1u) << "refused at once is fine too";
        return;
    }
    EXPECT_FALSE(b->ReadEntry("extra.bin"));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(b->LoadImage("party_cake")) << "the sound entries still read";
}

TEST(BundleTest, APictureOverThePixelCapDoesNotDecode) {
    BundleLimits l;
    // 8 x 6 is 48 pixels, over the cap of 20, while 4 x 3 is 12 and passes. The cap applies when a
    // picture is decoded, so the bundle still opens.
    l.maxPicturePixels = 20;
    auto b = Bundle::Open(MakeZip(AlbumFiles()), "party", l);
    ASSERT_TRUE(b);
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(b->LoadImage("party_cake"));  // 8 x 6
    EXPECT_TRUE(b->LoadImage("party_cake_col"));  // 4 x 3
    EXPECT_EQ(log.Count(), 1u);
}

}  // namespace
