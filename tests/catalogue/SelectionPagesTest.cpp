// Building the drawing pages: a drawing per frame, a new page when one is
// full, and a page template without a free entry.
#include <gtest/gtest.h>

#include <optional>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingEntriesPage.h"
#include "catalogue/DrawingEntryComponent.h"
#include "catalogue/DrawingSelectionController.h"
#include "catalogue/DrawingSelectionRoot.h"
#include "catalogue/PreviewThumbnails.h"
#include "platform/core/Assets.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RawImage.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace Sel = Tivolanti::UI;
using Tivolanti::Drawings::Album;
using Tivolanti::Drawings::AlbumCoordinator;

namespace {

// A test makes an album current, builds a screen around a page template, and then steps frames
// until the controller stops setting up. The helpers return references into the scene, so a test
// that loops over cases destroys the screen before building the next.
class SelectionPagesTest : public TestSupport::EngineTest {
protected:
    void SetUp() override { UseRealContent(); }

    // An album of `count` drawings, all showing the apple, made current.
    Album& MakeAlbum(int count) {
        ConstructionScope scope;
        SceneObject& o = SceneObject::Create("Counting");
        auto& album = o.AddComponent<Album>();
        album.drawingsRoot = &o;
        album.albumName = "Counting";
        // The drawings are made as children of the album's root in counting order, and the paging
        // test later expects the pages to show them in the order the album lists them.
        for (int i = 0; i < count; ++i) {
            auto& d = SceneObject::Create("d" + std::to_string(i), &o).AddComponent<Drawing>();
            d.drawingName = "d" + std::to_string(i);
            d.textureNamePrefix = "fruit_apple";
        }
        // The screen is never handed the album directly, so making it current is what connects the
        // two. Call this helper before building the screen.
        AlbumCoordinator::SharedAlbumCoordinator()->SetCurrentAlbum(&album);
        return album;
    }

    // A page template of `entries` entries, `used` of them already active.
    std::string PageTemplate(int entries, int used) {
        // Both numbers go into the name, for example "Test/Page6x0", so templates of different
        // shapes never share a registration and the same shape is registered just once.
        const std::string name = "Test/Page" + std::to_string(entries) + "x" + std::to_string(used);
        if (!Templates::Exists(name))
            Templates::Register(name, [entries, used](SceneObject& holder) {
                SceneObject& page = SceneObject::CreateUI("Page", &holder);
                auto& component = page.AddComponent<Sel::DrawingEntriesPage>();
                // An active entry counts as taken. With 3 entries and 3 used, all start active and
                // none can accept a drawing; with 6 and 0, all six are free.
                for (int i = 0; i < entries; ++i) {
                    SceneObject& e = SceneObject::CreateUI("Entry" + std::to_string(i), &page);
                    component.drawingEntries.push_back(&e.AddComponent<Sel::DrawingEntryComponent>());
                    e.SetActive(i < used);
                }
            });
        return name;
    }

    // The screen without its looks: root, controller, container and template.
    Sel::DrawingSelectionController& Screen(const std::string& templateName) {
        ConstructionScope scope;
        SceneObject& canvas = SceneObject::CreateUI("Screen");
        auto& root = canvas.AddComponent<Sel::DrawingSelectionRoot>();
        auto& controller = canvas.AddComponent<Sel::DrawingSelectionController>();
        controller.root = &root;
        root.pageContainer = &SceneObject::CreateUI("PageContainer", &canvas);
        // An empty name leaves the controller without a template, which one test relies on.
        // Otherwise the page is the first child of the template object, because the builder above
        // creates it under the holder.
        if (!templateName.empty())
            if (SceneObject* t = Templates::Find(templateName); t && t->Child(0))
                controller.entriesPageTemplate = t->Child(0)->GetComponent<Sel::DrawingEntriesPage>();
        return controller;
    }

    // Gives the number of filled entries page by page, so 13 drawings on pages of six read as {6,
    // 6, 1}.
    static std::vector<int> EntriesPerPage(Sel::DrawingSelectionController& c) {
        std::vector<int> out;
        for (auto* page : c.Root()->Pages().Components()) out.push_back(page->NumberOfDrawingEntries());
        return out;
    }
};

TEST_F(SelectionPagesTest, PagesFillInAlbumOrderOneDrawingPerFrame) {
    // 13 drawings leave a last page with one, while 12 and 6 fill their pages exactly and must not
    // leave an empty page behind.
    struct Case {
        int drawings;
        std::vector<int> pages;
    } cases[] = {{13, {6, 6, 1}}, {12, {6, 6}}, {6, {6}}, {1, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawings) + " drawings");
        Album& album = MakeAlbum(c.drawings);
        auto& controller = Screen(PageTemplate(6, 0));
        StepFrames(3);
        const int early = controller.Root()->NumberOfDrawingEntries();
        // After three frames at most three drawings may be placed: the bound is below 4 for 13
        // drawings and below 2 for a single one.
        EXPECT_LT(early, std::min(c.drawings, 3) + 1) << "not all in one frame";
        // The limit of 200 frames makes a build that never finishes fail here instead of hanging
        // the run.
        ASSERT_TRUE(engine().RunUntil([&] { return !controller.SettingUp(); }, 200, 1.0f / 60));
        EXPECT_EQ(EntriesPerPage(controller), c.pages);
        EXPECT_EQ(controller.Root()->NumberOfDrawingEntries(), c.drawings);
        // Gathers the drawings from active entries only, since the last of the three pages for 13
        // drawings still has five free ones. Comparing pointers catches wrong order, repeats and
        // gaps together.
        std::vector<Drawing*> shown;
        for (auto* page : controller.Root()->Pages().Components())
            for (auto* e : page->DrawingEntries())
                if (e->sceneObject().ActiveSelf()) shown.push_back(e->Drawing());
        EXPECT_EQ(shown, album.Drawings());
        // Root, controller and page container all hang on this one object, so destroying it
        // removes the whole screen. The album is a separate object and is removed on its own.
        Object::DestroyImmediate(&controller.sceneObject());
        Object::DestroyImmediate(&album.sceneObject());
    }
}

TEST_F(SelectionPagesTest, ATemplateWithoutAFreeEntryStopsInsteadOfMakingPagesForEver) {
    struct Case {
        const char* what;
        // Both shapes give a new page that cannot take a drawing. A loop that answers "page full"
        // with another page would go on without end.
        int entries, used;
    } cases[] = {{"no entries", 0, 0}, {"every entry already in use", 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, so the message found below cannot be left over from
        // the case before.
        log_.Clear();
        MakeAlbum(4);
        auto& controller = Screen(PageTemplate(c.entries, c.used));
        ASSERT_TRUE(engine().RunUntil([&] { return !controller.SettingUp(); }, 60, 1.0f / 60))
            << "page building ends";
        // Two more frames give a page that is still on its way the chance to appear before the
        // count.
        StepFrames(2);
        EXPECT_LE(controller.Root()->Pages().Count(), 1) << "no page after the one that could not take a drawing";
        EXPECT_TRUE(log_.Contains("no free entry"));
        Object::DestroyImmediate(&controller.sceneObject());
    }
}

TEST_F(SelectionPagesTest, WithoutATemplateNoPageIsMade) {
    MakeAlbum(3);
    auto& controller = Screen("");
    // Setting up has to end even when there is nothing to build from, or the screen would stay
    // busy for good.
    ASSERT_TRUE(engine().RunUntil([&] { return !controller.SettingUp(); }, 60, 1.0f / 60));
    EXPECT_EQ(controller.Root()->Pages().Count(), 0);
}

TEST_F(SelectionPagesTest, AWideDrawingShowsInTheLandscapeFrameAndATallOneInThePortraitFrame) {
    struct Case {
        const char* prefix;  // fruit_apple is 720 x 1024, vehicles_bus wider than high
        bool portrait;
    } cases[] = {{"fruit_apple", true}, {"vehicles_bus", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        // Held in an optional so that it can be closed in the middle of the function, once the
        // entry is wired and before SetDrawing is called.
        std::optional<ConstructionScope> scope(std::in_place);
        SceneObject& o = SceneObject::CreateUI("Entry");
        auto& entry = o.AddComponent<Sel::DrawingEntryComponent>();
        SceneObject& portrait = SceneObject::CreateUI("Portrait", &o);
        SceneObject& landscape = SceneObject::CreateUI("Landscape", &o);
        entry.portraitContainer = &portrait.transform();
        entry.landscapeContainer = &landscape.transform();
        entry.previewImages = {&SceneObject::CreateUI("P", &portrait).AddComponent<UI::RawImage>(),
                               &SceneObject::CreateUI("L", &landscape).AddComponent<UI::RawImage>()};
        auto& d = SceneObject::Create("Drawing").AddComponent<Drawing>();
        d.textureNamePrefix = c.prefix;
        scope.reset();
        entry.SetDrawing(&d, "");
        EXPECT_FALSE(portrait.ActiveSelf() || landscape.ActiveSelf()) << "hidden until the picture is there";
        // The picture arrives over later frames, so the choice of frame can be checked only once
        // the preview reports ready.
        ASSERT_TRUE(engine().RunUntil([&] { return entry.PreviewReady(); }, 10, 1.0f / 60));
        EXPECT_EQ(portrait.ActiveSelf(), c.portrait);
        EXPECT_EQ(landscape.ActiveSelf(), !c.portrait);
        // Both images receive the same shared copy, the one in the hidden frame included, so the
        // frame shown is decided by which container is active.
        for (auto& image : entry.previewImages)
            EXPECT_EQ(image->texture.Get(), Sel::PreviewThumbnails::Get(d.CompleteOrHdDrawing()));
        EXPECT_FALSE(entry.DeleteButtonsShown());
        Object::DestroyImmediate(&o);
        // The drawing is not a child of the entry, so it needs its own destruction.
        Object::DestroyImmediate(&d.sceneObject());
    }
}

}  // namespace

namespace {

TEST_F(SelectionPagesTest, PreviewCopiesAverageTheirTexelsAndFollowThePicturesVersion) {
    auto* picture = AssetRegistry::Create<Texture2D>(800, 400, "wide");
    // The texels are written through this view, and Apply then announces the change.
    auto pixels = picture->Pixels();
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x)  // opaque red and see-through green in alternate columns
            pixels[size_t(y) * 800 + size_t(x)] = x % 2 ? Color32(0, 255, 0, 0) : Color32(255, 0, 0, 255);
    picture->Apply();
    Texture2D* copy = Sel::PreviewThumbnails::Get(picture);
    ASSERT_NE(copy, picture);
    EXPECT_EQ(copy->width(), Sel::PreviewThumbnails::MaxSide);
    EXPECT_EQ(copy->height(), Sel::PreviewThumbnails::MaxSide / 2) << "the proportions stay";
    // With a longest side of 400, each copy texel covers two red and two clear green ones.
    // Weighted by alpha the colour stays pure red; a plain average would give about 127 red and
    // 127 green. Alpha itself is (255 + 0) / 2 = 127.5, hence the tolerance of one.
    const Color32 c = copy->GetPixel32(10, 10);
    EXPECT_EQ(c.r, 255) << "the see-through texels lend no colour";
    EXPECT_EQ(c.g, 0);
    EXPECT_NEAR(c.a, 128, 1);
    EXPECT_EQ(Sel::PreviewThumbnails::Get(picture), copy) << "made once";
    // One changed texel is enough, as it is the version that counts and not how much of the
    // picture differs.
    picture->SetPixel32(0, 0, Color32(0, 0, 255, 255));
    picture->Apply();
    EXPECT_NE(Sel::PreviewThumbnails::Get(picture), copy) << "a changed picture gets a new copy";
    auto* small = AssetRegistry::Create<Texture2D>(200, 300, "small");
    // A picture already within the limit comes back as itself, so the caller may receive the
    // original and must not treat the result as its own copy.
    EXPECT_EQ(Sel::PreviewThumbnails::Get(small), small);
    EXPECT_EQ(Sel::PreviewThumbnails::Get(nullptr), nullptr);
}

}  // namespace
