// Albums, drawings, age groups and the album coordinator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue/AgeGroupList.h"
#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/BuiltinAlbumsReader.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingTextureCache.h"
#include "catalogue/ProjectLink.h"
#include "catalogue/TileAlbum.h"
#include "catalogue/UserAlbum.h"
#include "foundation/GraphicsUtilities.h"
#include "foundation/NotificationCenter.h"
#include "platform/core/Assets.h"
#include "platform/scene/Scene.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
namespace fs = std::filesystem;

namespace {

// Each pair is a stored name and its decoded form. An escape needs two hex digits, so in "%%41"
// the first percent sign stays and "%41" becomes A. Bytes that do not form UTF-8 after decoding
// become U+FFFD: "%C3(" loses only the lone lead byte and keeps the bracket.
TEST(AlbumNameTest, UrlDecodingKeepsMalformedEscapesAndReplacesInvalidUtf8) {
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"x%20y+z", "x y z"},
        {"Good%20Morning", "Good Morning"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"100%", "100%"},
        {"%2", "%2"},
        {"%zz%41", "%zzA"},
        {"%%41", "%A"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%C3", "\xEF\xBF\xBD"},
        {"%C3(", "\xEF\xBF\xBD("},
        {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                // nor an overlong form
        {"%F0%9F%8E%A8", "\xF0\x9F\x8E\xA8"},
        {"a%2Fb", "a/b"},  // decoded names are names, never paths
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Album::UrlDecode(c.stored), c.read) << c.stored;
}

// One bad entry must not cost the rest of the file: entries of the wrong type are left out one by
// one, and only an unusable root makes Parse fail.
TEST(BuiltinAlbumsReaderTest, ReadsKnownFieldsSkipsBadEntriesAndIgnoresUnknownOnes) {
    auto content = BuiltinAlbumsReader::Parse(R"({
        "ageGroups": [{"fromAge": 2, "toAge": 4}, "junk", {"fromAge": 5, "toAge": 8, "label": "big"}],
        "albums": [
          {"id": "a", "albumName": "A%20b", "ageGroupIndex": 1, "kind": "album", "future": [1, 2],
           "drawings": [{"drawingName": "d1", "textureNamePrefix": "p1"}, 7, {"width": 3}]},
          {"id": "t", "albumName": "T", "kind": "tiles", "ageGroupIndex": "x", "drawings": "none"},
          {"id": "s", "albumName": "S", "delivery": "server"},
          {"nothing": true}, 12
        ]})");
    ASSERT_TRUE(content);
    ASSERT_EQ(content->ageGroups.size(), 2u);
    // The "junk" string takes no place in the list, so the 5 to 8 group moves up to index 1.
    EXPECT_EQ(content->ageGroups[1].ToString(), "5-8");
    // Five entries give three albums; the object without the known fields and the number 12 are
    // left out.
    ASSERT_EQ(content->albums.size(), 3u);
    // The reader hands the name on still encoded.
    EXPECT_EQ(content->albums[0].albumName, "A%20b");
    EXPECT_EQ(content->albums[0].ageGroupIndex, 1);
    // Of three entries only d1 stays: 7 is not an object, and the last one has a width but no
    // name.
    ASSERT_EQ(content->albums[0].drawings.size(), 1u);
    EXPECT_EQ(content->albums[0].drawings[0].textureNamePrefix, "p1");
    EXPECT_TRUE(content->albums[1].tiles);
    // The index given as "x" is not a number, so it falls back to 0.
    EXPECT_EQ(content->albums[1].ageGroupIndex, 0);
    EXPECT_FALSE(content->albums[2].builtin);
    // Empty or unfinished text fails, and so does valid JSON whose root is not an object.
    for (const char* bad : {"", "[]", "{", "null", "\"text\""}) EXPECT_FALSE(BuiltinAlbumsReader::Parse(bad)) << bad;
}

// Builds small albums and coordinators by hand, so that each test decides which pictures, drawings
// and albums exist.
class CatalogueTest : public TestSupport::EngineTest {
protected:
    // A picture file for the cache to find, in the content directory.
    void WritePicture(const fs::path& path, int width, int height) {
        fs::create_directories(path.parent_path());
        Texture2D t(width, height);
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(Mervanta::Utilities::GraphicsUtilities::SaveImage(t.EncodeToPNG(), path.string()));
    }
    Album& MakeAlbum(const std::string& name, SceneObject* parent, std::vector<std::string> drawings,
                     bool tiles = false) {
        SceneObject& o = SceneObject::Create(name, parent);
        Album& album = tiles ? o.AddComponent<TileAlbum>() : o.AddComponent<Album>();
        // The album's own object is the parent of its drawings.
        album.drawingsRoot = &o;
        album.SetAlbumName(name);
        for (auto& d : drawings) {
            auto& drawing = SceneObject::Create(d, &o).AddComponent<Drawing>();
            // Only the texture prefix is set; the tests expect the drawing's name to follow from
            // it.
            drawing.SetTextureNamePrefix(d);
        }
        return album;
    }
    AlbumCoordinator& MakeCoordinator() {
        SceneObject& root = SceneObject::Create(AlbumCoordinator::SharedAlbumCoordinatorName);
        auto& c = root.AddComponent<AlbumCoordinator>();
        // Starts without albums, so the fallbacks can be watched as albums are added.
        c.albumsRoot = &SceneObject::Create("Albums", &root);
        SceneObject& userObject = SceneObject::Create("User", &root);
        auto& user = userObject.AddComponent<UserAlbum>();
        user.drawingsRoot = &userObject;
        c.userDrawingsAlbum = &user;
        c.invalidDrawingsContainer = &SceneObject::Create("Invalid", &root);
        return c;
    }
};

// The picture sizes serve as marks: a width of 8 or 16 tells which file a call returned.
TEST_F(CatalogueTest, DrawingNamesPicturesAspectRatiosAndSuggestions) {
    WritePicture(contentDir_ / "Textures/Drawings/owl.png", 600, 800);
    WritePicture(contentDir_ / "Textures/Drawings/owl_bol.png", 8, 8);
    WritePicture(contentDir_ / "Textures/Drawings/wide.png", 800, 600);
    WritePicture(contentDir_ / "Textures/Drawings/wide_col.png", 8, 8);
    WritePicture(contentDir_ / "Textures/Drawings/wide_hd.png", 16, 16);
    // In "a%2541" the "%25" stands for a percent sign, which gives "a%41". Decoding that once more
    // would give "aA", so the list is reloaded twice before the name is checked.
    Album& album = MakeAlbum("Birds", nullptr, {"owl", "wide", "a%2541"});
    album.ReloadDrawings();
    album.ReloadDrawings();
    EXPECT_EQ(album.Drawings()[2]->DrawingName(), "a%41") << "decoded once, however often listed";
    // Destroyed at once, so the next reload already finds two drawings without a step of the
    // engine.
    Object::DestroyImmediate(&album.Drawings()[2]->sceneObject());
    album.ReloadDrawings();
    const auto& drawings = album.Drawings();
    ASSERT_EQ(drawings.size(), 2u);
    Drawing& owl = *drawings[0];
    Drawing& wide = *drawings[1];
    EXPECT_EQ(owl.DrawingName(), "owl");
    EXPECT_EQ(owl.Album(), &album);
    // The ratio is height over width: 800 / 600 = 1.3333.
    EXPECT_NEAR(owl.AspectRatio(), 1.3333f, 1e-4f);
    // The longer side keeps scale 1 and the shorter one shrinks: 600 / 800 = 0.75 for x here, and
    // for y in the wide picture.
    EXPECT_NEAR(owl.AspectRatioScale().x, 0.75f, 1e-5f);
    EXPECT_EQ(owl.AspectRatioScale().y, 1.0f);
    EXPECT_NEAR(wide.AspectRatioScale().y, 0.75f, 1e-5f);
    EXPECT_EQ(wide.AspectRatioScale().x, 1.0f);
    // "_bol" without "_col": None and Hint.
    ASSERT_EQ(owl.Suggestions().size(), 2u);
    EXPECT_EQ(owl.Suggestions()[1].first, Drawing::SuggestionCategory::Hint);
    EXPECT_EQ(wide.Suggestions().size(), 2u);
    // Both the "_col" picture (8) and the "_hd" picture (16) exist; the "_col" one is preferred.
    EXPECT_EQ(wide.CompleteOrHdDrawing()->width(), 8);
    EXPECT_EQ(owl.CompleteOrHdDrawing(), nullptr);
    // A drawing without a name still answers, with an empty name and a square ratio.
    Drawing unnamed;
    EXPECT_EQ(unnamed.DrawingName(), "");
    EXPECT_EQ(unnamed.AspectRatio(), 1.0f);
    auto& user = SceneObject::Create("mine").AddComponent<Drawing>();
    user.SetTextureNamePrefix("owl");
    user.SetMadeByUser(true);
    // The prefix has a "_bol" picture on disk, yet a drawing made by the user offers only None.
    ASSERT_EQ(user.Suggestions().size(), 1u);
    EXPECT_EQ(user.Suggestions()[0].first, Drawing::SuggestionCategory::None);
    EXPECT_EQ(user.CompleteDrawing(), user.ImageForProcessing());
    EXPECT_FALSE(album.MadeByUser());
    EXPECT_FALSE(owl.IsTile());
}

TEST_F(CatalogueTest, AgeGroupsFallBackToTheFirstGroup) {
    auto& list = SceneObject::Create("groups").AddComponent<AgeGroupList>();
    // An empty list has no first group to fall back to, so the result is null.
    EXPECT_EQ(list.GetAgeGroup(0), nullptr);
    list.ageGroups = {{2, 4}, {3, 6}, {5, 8}};
    // Indices 7 and -1 both lie outside 0 to 2 and give the first group.
    EXPECT_EQ(list.GetAgeGroup(7)->ToString(), "2-4");
    EXPECT_EQ(list.GetAgeGroup(-1)->ToString(), "2-4");
    EXPECT_EQ(list.GetAgeGroup(2)->ToString(), "5-8");
}

// Runs on the real content, so the names, the age group and the picture size expected here must
// change together with that content.
TEST_F(CatalogueTest, TheBuiltInCatalogueComesFromTheAlbumsFile) {
    UseRealContent();
    AlbumCoordinator* c = AlbumCoordinator::SharedAlbumCoordinator();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(AlbumCoordinator::IsSharedAlbumCoordinatorCreated());
    Album* morning = c->GetAlbum("Good Morning");
    ASSERT_NE(morning, nullptr);
    EXPECT_FALSE(morning->Drawings().empty());
    EXPECT_EQ(morning->AgeGroup()->ToString(), "5-6");
    Album* tiles = c->GetAlbum("Memory Tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->ContainsTiles());
    EXPECT_TRUE(tiles->Drawings().front()->IsTile());
    EXPECT_EQ(c->GetAlbum("Party Time"), nullptr) << "server albums come with content delivery";
    Drawing* car = c->GetDrawing("vehicles_car");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->ImageForProcessing(), nullptr);
    EXPECT_EQ(car->ImageForProcessing()->width(), 1024);
    ASSERT_NE(car->HighDefDrawing(), nullptr);
    // One more than the two of the small test drawings above.
    EXPECT_EQ(car->Suggestions().size(), 3u);
    // Tiles are found in the tiles folder.
    EXPECT_NE(tiles->Drawings().front()->ImageForProcessing(), nullptr);
}

TEST_F(CatalogueTest, CoordinatorFallbacksLookupsPensAndAlbumsThatArrive) {
    AlbumCoordinator& c = MakeCoordinator();
    EXPECT_EQ(c.CurrentAlbum(), nullptr) << "no albums: none";
    EXPECT_EQ(c.CurrentDrawing(), nullptr);
    Album& first = MakeAlbum("first", c.albumsRoot.Get(), {"f1"});
    EXPECT_EQ(c.CurrentAlbum(), &first) << "fewer than three albums: the first";
    Album& second = MakeAlbum("second", c.albumsRoot.Get(), {"s1", "shared"});
    Album& third = MakeAlbum("third", c.albumsRoot.Get(), {"t1"});
    c.SetCurrentAlbum(static_cast<Album*>(nullptr));
    // The list was built before "third" came: it only appears once added.
    c.AddAlbum(&third);
    const auto list = c.Albums();
    ASSERT_EQ(list.size(), 3u);
    // Null drops the earlier choice, so the next CurrentAlbum works out the fallback again.
    c.SetCurrentAlbum(static_cast<Album*>(nullptr));
    EXPECT_EQ(c.CurrentAlbum(), &third) << "the third listed album";
    // Has no drawings, so choosing it as the current album still gives the fallback.
    Album& empty = MakeAlbum("empty", nullptr, {});
    c.SetCurrentAlbum(&empty);
    EXPECT_EQ(c.CurrentAlbum(), &third);
    // No drawing was chosen, so the first one of the current album is returned.
    EXPECT_EQ(c.CurrentDrawing()->DrawingName(), "t1");
    // The lookup goes through all listed albums, not just the current one: "shared" is the second
    // drawing of the second album.
    EXPECT_EQ(c.GetDrawing("shared"), second.Drawings()[1]);
    EXPECT_EQ(c.GetDrawing("nothing"), nullptr);
    EXPECT_EQ(c.GetAlbum("first"), &first);

    // A user drawing is not found by GetDrawing; a current album without
    // drawings falls back to the user album once it has one.
    auto& mine = SceneObject::Create("mine", c.UserDrawingsAlbum()->DrawingsRoot()).AddComponent<Drawing>();
    mine.SetDrawingName("mine");
    mine.SetMadeByUser(true);
    c.UserDrawingsAlbum()->ReloadDrawings();
    c.SetCurrentAlbum(&empty);
    EXPECT_EQ(c.CurrentAlbum(), c.UserDrawingsAlbum());
    EXPECT_EQ(c.GetDrawing("mine"), nullptr);

    // A second album object of a listed name is refused and destroyed.
    SceneObject& loose = SceneObject::Create("first");
    auto& duplicate = loose.AddComponent<Album>();
    // Becomes empty when the album is destroyed; the plain reference must not be used after the
    // step below.
    Ref<Album> duplicateRef(&duplicate);
    c.AddAlbum(&duplicate);
    // The refused album is destroyed during this step, not inside AddAlbum.
    Step();
    EXPECT_FALSE(duplicateRef);
    EXPECT_EQ(c.Albums().size(), 3u);

    // Albums that start announce themselves.
    c.RegisterToAlbumCreationNotifications();
    // Registering twice must not add an arriving album twice, so the count below goes from 3 to 4.
    c.RegisterToAlbumCreationNotifications();
    SceneObject& arriving = SceneObject::Create("arriving");
    MakeAlbum("inner", &arriving, {"a1"});
    // The new album starts in this step and is then added to the list.
    Step();
    EXPECT_EQ(c.Albums().size(), 4u);
    EXPECT_NE(c.GetAlbum("inner"), nullptr);

    // Pens: set twice, announced once.
    auto& red = SceneObject::Create("Red").AddComponent<SandPenController>();
    red.colorCategory = SandPenController::ColorCategory::Red;
    c.sandPens.emplace_back(&red);
    int changes = 0;
    c.CurrentSandPenChanged.Add([&](AlbumCoordinator*) { ++changes; });
    c.SetCurrentSandPen(SandPenController::ColorCategory::Red);
    // The same pen as the one found by its colour, so this is no change and the count stays at 1.
    c.SetCurrentSandPen(&red);
    EXPECT_EQ(changes, 1);
    // No blue pen is listed: the current pen becomes null, and this counts as the second change.
    c.SetCurrentSandPen(SandPenController::ColorCategory::Blue);
    EXPECT_EQ(c.CurrentSandPen(), nullptr);
    EXPECT_EQ(changes, 2);
}

// The user drawings folder: line art a and b with the picture of a, and the
// drawings a and d already listed: a stays, b comes, d goes.
TEST_F(CatalogueTest, TheUserAlbumFollowsTheUserDrawingsFolder) {
    AlbumCoordinator& c = MakeCoordinator();
    AlbumCoordinator::SharedAlbumCoordinator();
    const fs::path folder = dataDir_ / ProjectLink::UserDrawingsFolderName();
    WritePicture(folder / "drawing_0.png", 20, 30);
    // Twice the size of the line art, so a width of 40 below can only come from this file.
    WritePicture(folder / "drawing_0_hd.png", 40, 60);
    WritePicture(folder / "drawing_1.png", 20, 20);
    std::ofstream(folder / "notes.txt") << "not a drawing";
    auto* user = static_cast<UserAlbum*>(c.UserDrawingsAlbum());
    SceneObject* root = user->DrawingsRoot();
    Drawing& a = SceneObject::Create("drawing_0", root).AddComponent<Drawing>();
    // No file has this name, so the reload has to remove the drawing.
    Drawing& d = SceneObject::Create("drawing_9", root).AddComponent<Drawing>();
    Ref<Drawing> aRef(&a), dRef(&d);
    user->ReloadDrawings();
    // Lets the removal take effect before the references are tested.
    Step();
    EXPECT_TRUE(aRef);
    EXPECT_FALSE(dRef);
    std::vector<std::string> names;
    for (Drawing* drawing : user->Drawings()) names.push_back(drawing->DrawingName());
    // The "_hd" picture belongs to drawing_0 and the text file is no picture, so neither adds a
    // drawing.
    EXPECT_EQ(names, (std::vector<std::string>{"drawing_0", "drawing_1"}));
    // The test never set this flag; following the folder did.
    EXPECT_TRUE(a.MadeByUser());
    EXPECT_TRUE(user->MadeByUser());
    ASSERT_NE(a.HighDefDrawing(), nullptr);
    EXPECT_EQ(a.HighDefDrawing()->width(), 40);
    // A height of 30 is the line art, not the 60 of the "_hd" picture.
    EXPECT_EQ(a.ImageForProcessing()->height(), 30);
    EXPECT_EQ(a.CompleteOrHdDrawing(), a.HighDefDrawing());

    // Deleting a user drawing takes its files and its object.
    a.DeleteUserData();
    Step();
    EXPECT_FALSE(fs::exists(folder / "drawing_0.png"));
    EXPECT_FALSE(fs::exists(folder / "drawing_0_hd.png"));
    // Only files of the deleted drawing go; its neighbour stays.
    EXPECT_TRUE(fs::exists(folder / "drawing_1.png"));
    EXPECT_FALSE(aRef);
    // The album's list is read only after this extra time, not right after the deletion.
    StepSeconds(0.2f);
    ASSERT_EQ(user->Drawings().size(), 1u);
    EXPECT_EQ(user->Drawings()[0]->DrawingName(), "drawing_1");
}

// Each picture has its own width, so the width alone shows the source: 10 for the built-in cat, 3
// for the bundle's cat, 4 for the bundle's dog.
TEST_F(CatalogueTest, TheTextureCachePrefersBuiltInPicturesAndKeepsUserPicturesThroughClear) {
    WritePicture(contentDir_ / "Textures/Drawings/cat.png", 10, 10);
    WritePicture(contentDir_ / "Textures/Memory/tile.png", 12, 12);
    DrawingTextureCache* cache = DrawingTextureCache::SharedCache();
    // Counts the lookups, to show when the cache asks the bundles and when it answers by itself.
    int bundleAsks = 0;
    auto* bundled = AssetRegistry::Create<Texture2D>(3, 3, "cat");
    auto* onlyInBundle = AssetRegistry::Create<Texture2D>(4, 4, "dog");
    cache->bundleTextureLookup = [&](const std::string& name, Texture2D*& t) {
        ++bundleAsks;
        t = name == "cat" ? bundled : name == "dog" ? onlyInBundle : nullptr;
        return t != nullptr;
    };
    EXPECT_EQ(cache->GetTexture("cat")->width(), 10) << "built in wins";
    EXPECT_EQ(cache->GetTexture("tile")->width(), 12);
    // Both pictures were found in the content folder, so the bundles were not asked.
    EXPECT_EQ(bundleAsks, 0);
    EXPECT_EQ(cache->GetTexture("dog"), onlyInBundle);
    EXPECT_EQ(bundleAsks, 1);
    EXPECT_EQ(cache->GetTexture("dog"), onlyInBundle) << "kept once taken";
    // The second request for the dog was answered from the cache.
    EXPECT_EQ(bundleAsks, 1);
    // A name with a path part finds nothing.
    EXPECT_EQ(cache->GetTexture("../cat"), nullptr);
    EXPECT_EQ(cache->GetTexture("nothing"), nullptr);

    const fs::path folder = dataDir_ / ProjectLink::UserDrawingsFolderName();
    WritePicture(folder / "drawing_3.png", 5, 5);
    WritePicture(folder / "drawing_3_hd.png", 7, 7);
    cache->LoadUserDrawingsTextures();
    cache->Clear();
    // Both lists are empty after Clear, yet the user picture is still found below.
    EXPECT_TRUE(cache->Textures().empty());
    EXPECT_TRUE(cache->ManagedAssetBundlesTextures().empty());
    EXPECT_EQ(cache->GetTexture("drawing_3_hd")->width(), 7);
    // The width is 10 again, so after Clear the built-in file still comes before the bundle's cat.
    EXPECT_EQ(cache->GetTexture("cat")->width(), 10) << "loaded again";
}

}  // namespace
