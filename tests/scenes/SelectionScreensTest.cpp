// The album strip and the drawing pages, driven through the real screens by
// injected input: which albums show and in what order, the preview cycle, the
// highlight after a scroll, saved paintings with their delete buttons, and
// deleting from the pages.
#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <filesystem>
#include <vector>

#include "../projects/ProjectTestSupport.h"
#include "catalogue/AlbumSelectionController.h"
#include "catalogue/AlbumSelectionRoot.h"
#include "catalogue/DrawingSelectionController.h"
#include "catalogue/DrawingSelectionRoot.h"
#include "catalogue/PageDots.h"
#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectPreviewCache.h"
#include "catalogue/UserAlbum.h"
#include "foundation/GraphicsUtilities.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/ui/ScaledCopies.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellScenes.h"
#include "shell/SceneChange.h"

using namespace ProjectTest;
namespace Sel = Tivolanti::UI;
namespace Scenes = Tivolanti::Scenes;
namespace Drawings = Tivolanti::Drawings;
namespace Application = Tivolanti::Application;
namespace fs = std::filesystem;

namespace {

// Runs the shell's real selection scenes on top of the painting fixture. Helpers open a screen and
// wait until it is ready, find its live objects afresh and turn them into screen points for
// ScriptedInput; the tests then read the outcome from the objects or from disk. Entries, pages and
// popups belong to their scene, so a pointer to one must be looked up again after a scene opens or
// the pages are rebuilt, while albums and drawings stay with the shared coordinator.
class SelectionScreensTest : public ProjectFixture {
protected:
    void SetUp() override {
        UseRealContent();
        Renderer::SetScreenSize(1280, 800);
        Localization::Load(Localization::DefaultPath());
        // Fixes the language because one test compares an album title with its English text.
        Localization::SetCurrentLanguage("English");
        Scenes::RegisterShellScenes();
        input = std::make_unique<ScriptedInput>(engine());
        Sel::ProjectPreviewCache::Clear();
    }
    void TearDown() override {
        // The scripted input was built on the engine, so it goes before the base class tears that
        // down.
        input.reset();
        ProjectFixture::TearDown();
    }

    // The painting rig, kept across scene changes like the shared coordinators.
    void BuildPersistentPainting(const std::string& drawingName) {
        // Notes how many root objects exist, so that the objects added by Build can be told from
        // those already there; with no scene yet the count starts at 0.
        Scene* scene = SceneManager::GetActiveScene();
        const size_t before = scene ? scene->RootObjects().size() : 0;
        Build(96, drawingName);
        Settle();
        scene = SceneManager::GetActiveScene();
        // The new roots are gathered first and marked afterwards: marking an object may take it
        // out of the scene's root list, which would shift the indices of a loop still walking that
        // list.
        std::vector<SceneObject*> made;
        for (size_t i = before; scene && i < scene->RootObjects().size(); ++i)
            made.push_back(scene->RootObjects()[i].get());
        for (SceneObject* o : made) DontDestroyOnLoad(*o);
    }
    // Needs the rig of BuildPersistentPainting. The strokes and the fill put sand down before the
    // save, and the last line makes sure that a valid project came out of it.
    void PaintAndSave() {
        Stroke(0, 41);
        Stroke(1, 42);
        Fill(43);
        coordinator->SaveProject(drawing, undo);
        ASSERT_TRUE(coordinator->GetValidProjectName(drawing)) << "the painting was saved";
    }

    // Lets three frames pass so that the load has taken effect. A fatal assertion in a helper ends
    // the helper and not the calling test.
    void Open(const std::string& scene) {
        SceneManager::LoadScene(scene);
        StepFrames(3);
        ASSERT_EQ(ActiveScene(), scene);
    }
    // Empty when no scene is active, so comparing it with a scene name is simply false.
    std::string ActiveScene() const {
        auto* s = SceneManager::GetActiveScene();
        return s ? s->Name() : "";
    }
    // Turns the time limit into frames of 1/60 s: 2 seconds allow 120. It stops as soon as the
    // scene is active and returns false when the limit passes.
    bool RunUntilScene(const std::string& name, float seconds) {
        return engine().RunUntil([&] { return ActiveScene() == name; }, int(seconds * 60), 1.0f / 60);
    }

    Sel::AlbumSelectionRoot* AlbumRoot() { return SceneObject::FindObjectOfType<Sel::AlbumSelectionRoot>(); }
    // Precondition: the album scene is open, as the root is followed without a check.
    std::vector<Sel::AlbumEntryComponent*> AlbumEntries() { return AlbumRoot()->AlbumEntries().Components(); }
    // The strip has settled on the current album and highlighted it.
    void OpenAlbums() {
        Open(Scenes::AlbumSelectionSceneName);
        StepSeconds(0.5f);
    }

    // Makes current the last album of drawings (no tiles) with `least` to `most` of them.
    Drawings::Album* UseAlbumWith(size_t least, size_t most = SIZE_MAX) {
        // The loop has no break, so of several fitting albums the last is used. When none fits,
        // the current album stays as it was and the null result is for the caller to assert.
        auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
        Drawings::Album* found = nullptr;
        for (Drawings::Album* a : albums->Albums())
            if (!a->ContainsTiles() && a->Drawings().size() >= least && a->Drawings().size() <= most) found = a;
        if (found) albums->SetCurrentAlbum(found);
        return found;
    }
    Sel::DrawingSelectionController* Pages() {
        // Null until the drawing selection scene has built its controller, which the waiting loops
        // below allow for.
        return SceneObject::FindObjectOfType<Sel::DrawingSelectionController>();
    }
    void OpenDrawings() {
        Open(Scenes::DrawingSelectionSceneName);
        // Setting up takes a number of frames, and entries read before its end may be incomplete.
        ASSERT_TRUE(engine().RunUntil([&] { return Pages() && !Pages()->SettingUp(); }, 600, 1.0f / 60));
        // Every preview has landed and the first page is centred.
        ASSERT_TRUE(engine().RunUntil(
            [&] {
                for (auto* e : ShownEntries())
                    if (!e->PreviewReady()) return false;
                return true;
            },
            60, 1.0f / 60));
        StepSeconds(0.5f);
    }
    std::vector<Sel::DrawingEntryComponent*> ShownEntries() {
        // Collects from all pages in page order, including those scrolled off the screen, and
        // leaves out the inactive entries of a page that is not full.
        std::vector<Sel::DrawingEntryComponent*> out;
        for (auto* page : Pages()->Root()->Pages().Components())
            for (auto* e : page->DrawingEntries())
                if (e->sceneObject().ActiveSelf()) out.push_back(e);
        return out;
    }
    Sel::DrawingEntryComponent* EntryOf(const std::string& drawingName) {
        // An entry may have no drawing, so that is tested before its name is read.
        for (auto* e : ShownEntries())
            if (e->Drawing() && e->Drawing()->DrawingName() == drawingName) return e;
        return nullptr;
    }
    // What the entry shows: the picture of its visible frame.
    static Texture* Shown(Sel::DrawingEntryComponent* e) {
        // The entry keeps one image per kind of frame, and slots may be empty; the image active in
        // the hierarchy decides.
        for (auto& image : e->previewImages)
            if (image && image->sceneObject().ActiveInHierarchy()) return image->texture.Get();
        return nullptr;
    }
    static Vector2 CenterOf(const SceneObject& o) {
        Vector3 c[4];
        o.rectTransform()->GetWorldCorners(c);
        // The midpoint of two opposite corners, which is the centre whatever the object's pivot
        // is: x from 100 to 300 gives 200.
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // The entry's visible delete button, none when it has none.
    static SceneObject* DeleteButtonOf(Sel::DrawingEntryComponent* e) {
        // Active in the hierarchy is the test, since a button that is itself on may sit under a
        // hidden frame and could not be tapped.
        for (auto& b : e->deleteButtons)
            if (b && b->sceneObject().ActiveInHierarchy()) return &b->sceneObject();
        return nullptr;
    }

    // A drawing the child made: its line art and its picture in the user drawings folder.
    void MakeUserDrawing(const std::string& name, int width = 300, int height = 400) {
        const std::string folder = Drawings::ProjectLink::UserDrawingsPath();
        // Creating a folder that already exists is no error, so several drawings can be made in a
        // row.
        fs::create_directories(folder);
        auto* art = AssetRegistry::Create<Texture2D>(width, height, name);
        for (auto& p : art->Pixels()) p = Color32(255, 255, 255, 255);
        // Both files are needed for one drawing: the plain name and the one ending in _hd. The
        // same white picture serves for both. The album does not notice new files by itself;
        // callers run ReloadDrawings afterwards.
        ASSERT_TRUE(File::WriteAllBytes(folder + "/" + name + ".png", art->EncodeToPNG()));
        ASSERT_TRUE(File::WriteAllBytes(folder + "/" + name + "_hd.png", art->EncodeToPNG()));
    }

    std::unique_ptr<ScriptedInput> input;
};

TEST_F(SelectionScreensTest, TheStripListsEveryAlbumWithDrawingsButTilesAndPutsTheChildsOwnFirst) {
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    // An album without drawings beside the built-in ones (and their tiles).
    {
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create("Empty");
        // The album's root is an object without children, so it has no drawings and must be
        // missing from the strip.
        auto& empty = o.AddComponent<Drawings::Album>();
        empty.drawingsRoot = &o;
        empty.albumName = "Empty";
        albums->AddAlbum(&empty);
    }
    // Walks the catalogue once, noting that both kinds of album to be left out are really there
    // and collecting, in order, the titles the strip should show.
    bool tiles = false, emptyListed = false;
    std::vector<std::string> contentAlbums;
    for (Drawings::Album* a : albums->Albums()) {
        tiles |= a->ContainsTiles() && !a->Drawings().empty();
        emptyListed |= a->AlbumName() == "Empty";
        if (!a->ContainsTiles() && !a->Drawings().empty() && !a->MadeByUser()) contentAlbums.push_back(a->AlbumName());
    }
    // Without a tile album, an empty album and several ordinary ones, the comparison below could
    // pass without testing the filter or the order.
    ASSERT_TRUE(tiles) << "the catalogue has a tile album to leave out";
    ASSERT_TRUE(emptyListed);
    ASSERT_GE(contentAlbums.size(), 3u);
    struct Case {
        bool ownDrawing;
    };
    // The case without an own drawing has to come first, because the one made in the second case
    // stays on disk.
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.ownDrawing ? "with a drawing of the child's own" : "with none");
        if (c.ownDrawing) {
            MakeUserDrawing("drawing_rocket");
            albums->UserDrawingsAlbum()->ReloadDrawings();
        }
        OpenAlbums();
        std::vector<std::string> titles;
        for (auto* e : AlbumEntries()) titles.push_back(e->titleText->text);
        std::vector<std::string> expected = contentAlbums;
        if (c.ownDrawing) expected.insert(expected.begin(), "My drawings");
        // Comparing whole lists catches a missing, an extra and a misplaced album in one go.
        EXPECT_EQ(titles, expected) << "in catalogue order, without the empty album and the tiles";
        for (auto* e : AlbumEntries()) EXPECT_FALSE(e->Album()->ContainsTiles());
    }
}

TEST_F(SelectionScreensTest, TheHighlightedAlbumCyclesThroughItsDrawingsWithACrossFade) {
    // Three drawings are enough to see the cycle go forward and wrap round.
    for (const char* name : {"drawing_a", "drawing_b", "drawing_c"}) MakeUserDrawing(name);
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    albums->UserDrawingsAlbum()->ReloadDrawings();
    albums->SetCurrentAlbum(albums->UserDrawingsAlbum());
    OpenAlbums();
    Sel::AlbumEntryComponent* own = AlbumEntries().front();
    ASSERT_EQ(own->Album(), albums->UserDrawingsAlbum());
    ASSERT_TRUE(own->Highlighted()) << "the strip opens on the current album";
    const auto& drawings = own->Album()->Drawings();
    ASSERT_EQ(drawings.size(), 3u);
    // An image without a texture gives an empty name, so the waiting loop can ask at any moment.
    auto shownName = [&] { return own->previewImage->texture ? own->previewImage->texture->Name() : ""; };
    EXPECT_EQ(shownName(), drawings[0]->HighDefDrawingName());
    std::vector<int> indices;
    std::vector<std::string> shown;
    bool sawFadedOut = false;
    // Four changes over three drawings pass the end of the list: from index 0 the preview goes to
    // 1, 2, back to 0 and on to 1.
    for (int change = 0; change < 4; ++change) {
        const std::string before = shownName();
        // Allows 240 frames, four seconds, for one change. The wait ends when the name has changed
        // and the picture is almost opaque again, so the next round starts from a finished fade.
        ASSERT_TRUE(engine().RunUntil(
            [&] {
                // The low point of the fade lasts briefly, so it is sampled in the predicate,
                // which sees the frames in between; after the wait the picture is opaque again.
                sawFadedOut |= own->previewImage->color.a < 0.05f;
                return shownName() != before && own->previewImage->color.a > 0.99f;
            },
            int(4 * 60), 1.0f / 60));
        indices.push_back(own->PreviewedDrawingIndex());
        shown.push_back(shownName());
    }
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(shown, (std::vector<std::string>{drawings[1]->HighDefDrawingName(), drawings[2]->HighDefDrawingName(),
                                               drawings[0]->HighDefDrawingName(), drawings[1]->HighDefDrawingName()}));
    EXPECT_TRUE(sawFadedOut) << "the old picture fades out before the next fades in";
    // A resting entry keeps its picture.
    Sel::AlbumEntryComponent* other = AlbumEntries()[1];
    // The second entry is not highlighted, and six seconds are longer than a change was allowed to
    // take above.
    const int rest = other->PreviewedDrawingIndex();
    StepSeconds(6);
    EXPECT_EQ(other->PreviewedDrawingIndex(), rest);

    // A strip left alone stops cycling, so nothing is drawn; the next touch
    // sets it going again.
    const double quiet = InputSystem::LeftAloneSeconds - InputSystem::SecondsSinceInput();
    if (quiet > 0) StepSeconds(float(quiet) + 4);
    const int still = own->PreviewedDrawingIndex();
    // Watches for 8 seconds, twice the time allowed for one change above, so an entry that still
    // cycled would be caught.
    EXPECT_FALSE(engine().RunUntil([&] { return own->PreviewedDrawingIndex() != still; }, 8 * 60, 1.0f / 60))
        << "left alone";
    // Moving the pointer is enough to count as input; nothing is pressed.
    input->Hover({640, 700});
    EXPECT_TRUE(engine().RunUntil([&] { return own->PreviewedDrawingIndex() != still; }, 6 * 60, 1.0f / 60))
        << "cycling again after a touch";
}

TEST_F(SelectionScreensTest, TheWheelAndADragScrollTheStripAndTheHighlightFollowsWithinATenthOfASecond) {
    OpenAlbums();
    Sel::AlbumSelectionRoot* root = AlbumRoot();
    Sel::AlbumEntryComponent* first = root->HighlightedEntry();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Album(), Drawings::AlbumCoordinator::SharedAlbumCoordinator()->CurrentAlbum());
    const Vector2 middle{640, 360};
    // Works out independently which entry lies closest to the highlight centre. Only horizontal
    // distance counts, and at equal distance the earlier entry stays, because the comparison is
    // strict.
    auto nearest = [&] {
        Sel::AlbumEntryComponent* best = nullptr;
        float d = 1e9f;
        for (auto* e : AlbumEntries()) {
            const float x = std::abs(e->transform().position().x - root->AlbumHighlightCenter()->position().x);
            if (x < d) d = x, best = e;
        }
        return best;
    };
    // Expects to be called while the strip is away from where first was highlighted. It captures
    // first by reference, so the assignment between the wheel and the drag part changes what it
    // compares with.
    auto highlightFollows = [&](const char* how) {
        SCOPED_TRACE(how);
        // The strip has moved: the next check (at most 0.1 s away) highlights the nearest entry.
        ASSERT_TRUE(root->HighlightedAlbumNeedsRefresh());
        // Steps frame by frame because the strip may still be moving and the nearest entry with
        // it; 60 frames bound the wait if the highlight never catches up.
        int frames = 0;
        while (root->HighlightedEntry() != nearest() && frames < 60) StepFrames(1), ++frames;
        // A tenth of a second is 6 frames at 60 a second; the seventh allows for where the check
        // falls between frames.
        EXPECT_LE(frames, 7) << "within a tenth of a second at 60 frames a second";
        // Guards against a strip that moved too little: the old entry would still be nearest and
        // the loop would end at once.
        EXPECT_NE(root->HighlightedEntry(), first);
    };

    // The pointer is placed over the strip first, since a wheel turn goes to what lies under it.
    input->Hover(middle);
    InputSystem::InjectMouseScroll({0, -10});  // one wheel turn towards the end
    StepFrames(1);
    highlightFollows("wheel");
    StepSeconds(1);  // the strip settles on the nearest album
    Sel::AlbumEntryComponent* afterWheel = root->HighlightedEntry();
    EXPECT_NEAR(afterWheel->transform().position().x, root->AlbumHighlightCenter()->position().x, 2);

    first = afterWheel;
    // Moves the strip 400 pixels to the left. The finger stays down, so the highlight is shown to
    // follow during the drag and not just after the strip settles.
    input->Drag({{900, 360}, {500, 360}}, 12, false);  // hold: the drag is still on
    highlightFollows("drag");
    input->Release();
    // Released, the strip gets a second to settle before its position is measured; two pixels of
    // difference are allowed.
    StepSeconds(1);
    EXPECT_NEAR(root->HighlightedEntry()->transform().position().x, root->AlbumHighlightCenter()->position().x, 2)
        << "a drag ends centred on an album";
}

TEST_F(SelectionScreensTest, TappingAnAlbumOpensItsDrawings) {
    OpenAlbums();
    Sel::AlbumEntryComponent* fruit = nullptr;
    for (auto* e : AlbumEntries())
        if (e->Album()->AlbumName() == "Fruit") fruit = e;
    ASSERT_NE(fruit, nullptr);
    // The strip opens on the third album; bring Fruit to the middle first.
    AlbumRoot()->CenterOnAlbum(fruit->Album());
    // The tap position is read from the entry, so the strip has to come to rest first.
    StepSeconds(0.3f);
    Drawings::Album* album = fruit->Album();  // the entry goes with its scene
    input->Tap(CenterOf(fruit->sceneObject()));
    ASSERT_TRUE(RunUntilScene(Scenes::DrawingSelectionSceneName, 2));
    EXPECT_EQ(Drawings::AlbumCoordinator::SharedAlbumCoordinator()->CurrentAlbum(), album);
    ASSERT_TRUE(engine().RunUntil([&] { return Pages() && !Pages()->SettingUp(); }, 600, 1.0f / 60));
    // Counts the entries of all pages, so an album larger than one page is covered too.
    EXPECT_EQ(int(ShownEntries().size()), int(album->Drawings().size()));
}

TEST_F(SelectionScreensTest, ADeleteButtonAppearsOnlyOnceAPaintingIsSavedAndDeletingItBringsBackThePicture) {
    // The first drawing of the Sweets album, whatever the content calls it.
    Drawings::Album* sweets = Drawings::AlbumCoordinator::SharedAlbumCoordinator()->GetAlbum("Sweets");
    // At least two drawings are needed: the others show that deletion is offered for the painted
    // one alone, and they keep the pages open once its painting is gone.
    ASSERT_TRUE(sweets && sweets->Drawings().size() >= 2);
    const std::string name = sweets->Drawings().front()->DrawingName();
    BuildPersistentPainting(name);
    // The rig may have touched the current album while it was built, so the album to open is
    // chosen after it.
    albums->SetCurrentAlbum(sweets);
    OpenDrawings();
    Sel::DrawingEntryComponent* candy = EntryOf(name);
    ASSERT_NE(candy, nullptr);
    EXPECT_EQ(DeleteButtonOf(candy), nullptr) << "nothing saved yet";
    // Compares pointers: the page is expected to show the very thumbnail that the shared cache
    // hands out for this drawing.
    EXPECT_EQ(Shown(candy), Sel::PreviewThumbnails::Get(drawing->CompleteOrHdDrawing()));
    EXPECT_TRUE(candy->ProjectName().empty());

    PaintAndSave();
    OpenDrawings();  // back on the pages, as after painting
    // Opening the scene again replaced its entries, so the earlier pointer is dead and the entry
    // is looked up by name.
    candy = EntryOf(name);
    ASSERT_NE(candy, nullptr);
    ASSERT_NE(DeleteButtonOf(candy), nullptr) << "a saved painting can be deleted";
    EXPECT_FALSE(candy->ProjectName().empty());
    Texture* shown = Shown(candy);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, Sel::PreviewThumbnails::Get(drawing->CompleteOrHdDrawing())) << "the painting, not the drawing's own picture";
    // Loads the saved preview from disk and scales it with the same function and limit as the
    // page, so the pixels can be compared for equality without a tolerance.
    Texture2D* onDisk = Mervanta::Utilities::GraphicsUtilities::LoadImage(
        *Sel::ProjectPreviewCache::PreviewPath(candy->ProjectName()));
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(static_cast<Texture2D*>(shown)->GetPixels32(),
              Sel::PreviewThumbnails::MakeCopy(*onDisk, Sel::PreviewThumbnails::MaxSide)->GetPixels32())
        << "the saved preview";
    // One saved painting must not bring up the button on its neighbours.
    for (auto* e : ShownEntries())
        if (e != candy) {
            EXPECT_EQ(DeleteButtonOf(e), nullptr) << e->Drawing()->DrawingName();
        }

    // Delete: the question first; "no" keeps it.
    auto* alert = Pages()->Root()->DeleteDrawingAlertPopup();
    ASSERT_NE(alert, nullptr);
    // The tap opens the question and deletes nothing yet; the wait gives the popup time to open
    // before its buttons are tapped.
    input->Tap(CenterOf(*DeleteButtonOf(candy)));
    StepSeconds(0.4f);
    ASSERT_TRUE(alert->IsOpen());
    EXPECT_EQ(alert->Title(), Localization::Get("DrawingSelection.DeleteTitle"));
    input->Tap(CenterOf(*alert->sceneObject().FindChild("Card/Deny")));
    StepSeconds(0.5f);
    EXPECT_FALSE(alert->IsOpen());
    // The popup closing is not proof enough, so the project itself is asked for.
    EXPECT_TRUE(coordinator->GetValidProjectName(drawing)) << "denied: kept";

    input->Tap(CenterOf(*DeleteButtonOf(candy)));
    StepSeconds(0.4f);
    input->Tap(CenterOf(*alert->sceneObject().FindChild("Card/Confirm")));
    StepSeconds(0.1f);
    // The project goes soon after the answer, before the pages have been built again.
    EXPECT_FALSE(coordinator->GetValidProjectName(drawing)) << "confirmed: the project is gone";
    // The start of the rebuild is awaited before its end. Asking at once for "not setting up"
    // could be answered by the old pages, and the test would go on with entries about to be
    // destroyed.
    ASSERT_TRUE(engine().RunUntil([&] { return Pages()->SettingUp(); }, 30, 1.0f / 60)) << "the pages are rebuilt";
    ASSERT_TRUE(engine().RunUntil([&] { return !Pages()->SettingUp() && EntryOf(name); }, 120, 1.0f / 60));
    ASSERT_TRUE(engine().RunUntil([&] { return EntryOf(name)->PreviewReady(); }, 30, 1.0f / 60));
    EXPECT_EQ(ActiveScene(), Scenes::DrawingSelectionSceneName) << "other drawings are left: the pages stay";
    // The rebuild made new entries, so candy is fetched once more.
    candy = EntryOf(name);
    EXPECT_EQ(DeleteButtonOf(candy), nullptr);
    EXPECT_EQ(Shown(candy), Sel::PreviewThumbnails::Get(drawing->CompleteOrHdDrawing())) << "its own picture again";
}

TEST_F(SelectionScreensTest, DeletingTheOnlyDrawingGoesBackToTheAlbums) {
    MakeUserDrawing("drawing_only");
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    albums->UserDrawingsAlbum()->ReloadDrawings();
    albums->SetCurrentAlbum(albums->UserDrawingsAlbum());
    OpenDrawings();
    // With a single drawing in the album, deleting it leaves the pages nothing to show.
    ASSERT_EQ(ShownEntries().size(), 1u);
    Sel::DrawingEntryComponent* only = ShownEntries().front();
    // No painting was saved here: for a drawing in the user's album the drawing itself is what the
    // button removes.
    ASSERT_NE(DeleteButtonOf(only), nullptr) << "the child's own drawing can be deleted";
    input->Tap(CenterOf(*DeleteButtonOf(only)));
    StepSeconds(0.4f);
    auto* alert = Pages()->Root()->DeleteDrawingAlertPopup();
    input->Tap(CenterOf(*alert->sceneObject().FindChild("Card/Confirm")));
    StepSeconds(0.1f);
    // Shows that the return to the albums is delayed: 0.1 seconds after the answer the pages are
    // still there.
    EXPECT_EQ(ActiveScene(), Scenes::DrawingSelectionSceneName) << "not before 0.2 seconds";
    ASSERT_TRUE(RunUntilScene(Scenes::AlbumSelectionSceneName, 2));
    const std::string folder = Drawings::ProjectLink::UserDrawingsPath();
    // Both files have to go; one left behind would remain in the user drawings folder with no
    // drawing to match it.
    EXPECT_FALSE(File::Exists(folder + "/drawing_only.png"));
    EXPECT_FALSE(File::Exists(folder + "/drawing_only_hd.png"));
    StepSeconds(0.5f);
    for (auto* e : AlbumEntries()) EXPECT_NE(e->Album(), albums->UserDrawingsAlbum()) << "the own album is empty now";
}

TEST_F(SelectionScreensTest, PickingADrawingMakesItCurrentAndAsksForTheDrawingScene) {
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    albums->SetCurrentAlbum(albums->GetAlbum("Animals"));
    OpenDrawings();
    // The second entry, so that a default of the first drawing cannot pass for the choice.
    Sel::DrawingEntryComponent* second = ShownEntries()[1];
    input->Tap(CenterOf(second->sceneObject()));
    StepFrames(2);
    // The choice is stored in the shared coordinator before the scene changes, and the drawing
    // scene finds it there.
    EXPECT_EQ(albums->CurrentDrawing(), second->Drawing());
    auto* config = Application::ApplicationStatesConfig::DefaultConfig();
    const std::string target = *config->GetSceneName(Application::SceneCategory::DrawingScene);
    // The scene's name comes from the configuration, and what to expect depends on whether that
    // scene is registered in this run.
    if (SceneManager::HasScene(target)) {
        EXPECT_TRUE(RunUntilScene(target, 2));
    } else {
        // Until the drawing scene is part of the program the request is logged and the pages stay.
        StepSeconds(0.5f);
        EXPECT_EQ(ActiveScene(), Scenes::DrawingSelectionSceneName);
        EXPECT_TRUE(log_.Contains("there is no scene '" + target + "'"));
    }
}

TEST_F(SelectionScreensTest, ASwipeTurnsThePageAndTheDotsFollow) {
    // A page holds six drawings, so 7 to 12 of them make two pages: 7 is 6 + 1 and 12 is 6 + 6.
    Drawings::Album* big = UseAlbumWith(7, 12);
    ASSERT_NE(big, nullptr) << "an album of two pages";
    OpenDrawings();
    auto* dots = SceneObject::FindObjectOfType<Sel::PageDots>();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->ShownPages(), 2);
    EXPECT_EQ(dots->ShownPage(), 0);
    auto pages = Pages()->Root()->Pages().Components();
    ASSERT_EQ(pages.size(), 2u);
    // The finger moves 800 of the 1280 pixels to the left, which brings in the next page; the
    // later drag to the right brings back the first.
    input->Drag({{1100, 400}, {300, 400}}, 20);
    StepSeconds(1);
    EXPECT_EQ(dots->ShownPage(), 1);
    // 640 is half the screen width of 1280.
    EXPECT_NEAR(pages[1]->transform().position().x, 640, 2) << "the second page settles in the middle";
    input->Drag({{200, 400}, {1000, 400}}, 20);
    StepSeconds(1);
    EXPECT_EQ(dots->ShownPage(), 0);
}

// A whole page is on the screen, wide or upright, and a screen turned while
// the pages are open keeps the page it showed, whole.
TEST_F(SelectionScreensTest, EveryDrawingOfThePageIsOnTheScreenWideOrUprightAndAfterATurn) {
    Drawings::Album* big = UseAlbumWith(7);
    ASSERT_NE(big, nullptr) << "an album of more than one page";
    // Checks one page against the current screen size, so the same code serves before and after a
    // turn. The caller says in when which size or turn a failure belongs to.
    auto expectPageOnScreen = [&](int pageIndex, const std::string& when) {
        const Vector2Int screen = Renderer::ScreenSize();
        auto pages = Pages()->Root()->Pages().Components();
        ASSERT_GT(int(pages.size()), pageIndex) << when;
        int shown = 0;
        for (auto* e : pages[size_t(pageIndex)]->DrawingEntries()) {
            // A page keeps inactive entries when it is not full; they are neither measured nor
            // counted.
            if (!e->sceneObject().ActiveSelf()) continue;
            ++shown;
            Vector3 c[4];
            e->sceneObject().rectTransform()->GetWorldCorners(c);
            // Corner 0 is the lower left and corner 2 the upper right, so two corners cover all
            // four sides. One pixel of rounding is allowed.
            EXPECT_GE(c[0].x, -1) << when << ": " << e->Drawing()->DrawingName() << " leaves the screen on the left";
            EXPECT_LE(c[2].x, float(screen.x) + 1) << when << ": " << e->Drawing()->DrawingName() << " on the right";
            EXPECT_GE(c[0].y, -1) << when << ": " << e->Drawing()->DrawingName() << " at the bottom";
            EXPECT_LE(c[2].y, float(screen.y) + 1) << when << ": " << e->Drawing()->DrawingName() << " at the top";
        }
        // Keeps a page with too few entries from passing. With 8 drawings page 0 must show min(6,
        // 8) = 6 and page 1 min(6, 8 - 6) = 2.
        EXPECT_EQ(shown, std::min(6, int(big->Drawings().size()) - 6 * pageIndex)) << when;
    };
    struct Size {
        int width, height;
    };
    for (Size size : {Size{1280, 800}, Size{800, 1280}, Size{1024, 768}, Size{768, 1024}, Size{1920, 1080}}) {
        const std::string when = std::to_string(size.width) + "x" + std::to_string(size.height);
        // The size is set before the scene opens, so this loop tests the first layout at each
        // size; the turn of an open screen follows below.
        Renderer::SetScreenSize(size.width, size.height);
        OpenDrawings();
        expectPageOnScreen(0, when);
    }

    Renderer::SetScreenSize(1280, 800);
    OpenDrawings();
    // Starts the turn from the second page, because a layout that fell back to the start would go
    // unnoticed on the first.
    Pages()->Root()->CenterOnPage(1);
    StepSeconds(1);
    auto* dots = SceneObject::FindObjectOfType<Sel::PageDots>();
    ASSERT_EQ(dots->ShownPage(), 1);
    // The scene is not opened again: the pages already there have to lay themselves out for the
    // new shape.
    Renderer::SetScreenSize(800, 1280);
    StepSeconds(0.5f);
    EXPECT_EQ(dots->ShownPage(), 1) << "the turned screen stays on its page";
    expectPageOnScreen(1, "turned upright on the second page");
}

// Damage tracking while the pages follow the finger and settle: every frame
// has the bytes of a whole redraw (which samples the stretched background
// instead of copying it), and the background is drawn from its copy.
TEST_F(SelectionScreensTest, ASwipeDrawsWhatWholeRedrawsDrawWithTheBackgroundCopied) {
    // The renderer's hook is installed before the comparing hook is added below, so the comparison
    // sees a frame already drawn.
    Renderer::Install(engine());
    Renderer::SetFullRedraw(false);
    // Drops copies left from earlier, so this test builds its own for the background.
    Platform::UI::ScaledCopies::Clear();
    Drawings::Album* big = UseAlbumWith(7, 12);
    ASSERT_NE(big, nullptr) << "an album of two pages";
    OpenDrawings();
    int frames = 0, differing = 0;
    std::vector<Color32> incremental;
    // Added after the pages have opened, so loading is not compared. As in the redraw tests, the
    // tracked picture is copied first and the full-redraw flag is off again before the next frame.
    engine().AddHook(Engine::Phase::Render, [&] {
        const auto pixels = Renderer::ScreenTarget().Pixels();
        incremental.assign(pixels.begin(), pixels.end());
        Renderer::SetFullRedraw(true);
        Renderer::RenderFrame();
        Renderer::SetFullRedraw(false);
        const auto full = Renderer::ScreenTarget().Pixels();
        ++frames;
        // Counts instead of failing at once, so one broken frame and a broken swipe can be told
        // apart by the number.
        if (std::memcmp(full.data(), incremental.data(), full.size() * sizeof(Color32)) != 0) ++differing;
    });
    // The counter runs on from the opening of the pages, so its value here is taken off at the
    // end.
    const uint64_t copied = Platform::UI::ScaledCopies::CurrentStats().drawsFromCopies;
    input->Drag({{1100, 400}, {300, 400}}, 20);
    StepSeconds(0.6f);
    input->Drag({{200, 400}, {1000, 400}}, 20);
    StepSeconds(0.6f);
    // Makes sure that the hook really ran through both swipes; with no frames, zero differences
    // would mean nothing.
    EXPECT_GT(frames, 60);
    EXPECT_EQ(differing, 0) << "frames unlike a whole redraw";
    // Asks for more draws from copies than half the frames, so with 100 frames at least 51. This
    // shows that the fast path was in use while the pictures stayed equal.
    EXPECT_GT(Platform::UI::ScaledCopies::CurrentStats().drawsFromCopies - copied, uint64_t(frames) / 2);
}

}  // namespace
