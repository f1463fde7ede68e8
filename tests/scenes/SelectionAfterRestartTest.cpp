// The selection screens of a new run, before any drawing screen has opened:
// a painting saved by the drawing screen in an earlier run (one sand surface)
// counts as a saved painting, shows its preview and keeps a small copy of it
// for the next run.
#include <gtest/gtest.h>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingEntriesPage.h"
#include "catalogue/DrawingEntryComponent.h"
#include "catalogue/DrawingSelectionController.h"
#include "catalogue/DrawingSelectionRoot.h"
#include "catalogue/ProjectPreviewCache.h"
#include "catalogue/UserAlbum.h"
#include "foundation/PrefsSerializer.h"
#include "platform/graphics/Renderer.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "platform/ui/RawImage.h"
#include "projects/ProjectCoordinator.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellScenes.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace Sel = Tivolanti::UI;
using Tivolanti::Drawings::AlbumCoordinator;

namespace {

// Plays two runs of the program in one test. The first writes a painting's files and its record
// straight to the data folder; RestartEngine then drops the live objects, and the selection screen
// has to find the painting from what is on disk. The preview cache is cleared at both ends because
// it is static and could otherwise hand over a picture from another test.
class SelectionAfterRestartTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        UseRealContent();
        Renderer::SetScreenSize(1280, 800);
        Localization::Load(Localization::DefaultPath());
        Tivolanti::Scenes::RegisterShellScenes();
        Sel::ProjectPreviewCache::Clear();
    }
    // The cache is emptied while the engine still exists, before the base class takes it down.
    void TearDown() override {
        Sel::ProjectPreviewCache::Clear();
        EngineTest::TearDown();
    }

    // The files the drawing screen leaves for one painting: preview, mask and one surface per saved surface.
    void SavedByTheDrawingScreen(const std::string& project, Drawing& drawing) {
        const std::string data = Paths::PersistentDataPath();
        Texture2D preview(720, 1024);
        // One flat colour, so the centre pixel of a scaled copy must still be (220, 40, 40),
        // whatever size the page shows.
        std::vector<Color32> px(720 * 1024, Color32(220, 40, 40, 255));
        preview.SetPixels32(px);
        ASSERT_TRUE(File::WriteAllBytes(data + "/" + project + ".png", preview.EncodeToPNG()));
        // The mask and surface files get four bytes: this test looks at the preview picture and
        // never at the sand itself.
        const std::vector<uint8_t> pixel = {1, 2, 3, 4};
        ASSERT_TRUE(File::WriteAllBytes(data + "/" + project + "_col0.data", pixel));
        // The number of files follows the drawing screen's own constant. With one surface that is
        // just _tex0.data, and a change of the constant changes the files written here.
        for (int i = 0; i < Tivolanti::Scenes::DrawingParts::ProjectSurfaceCount; ++i)
            ASSERT_TRUE(File::WriteAllBytes(data + "/" + project + "_tex" + std::to_string(i) + ".data", pixel));
        // The record ties the project name to the drawing's name, which is how a later run learns
        // whose painting it is. Serialize comes last, since it writes the entries added before it.
        PrefsSerializer record;
        record.SetKey(Tivolanti::Drawings::ProjectCoordinator::SavedProjectsPrefsKey);
        record.AddEntry(project, drawing.DrawingName());
        record.Serialize();
    }
};

TEST_F(SelectionAfterRestartTest, APaintingOfAnEarlierRunShowsOnThePagesBeforeAnyDrawingScreen) {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    // Takes the first drawing of the first album that has drawings, holds no tiles and was not
    // made by the user, so the test depends on no name in the content.
    Drawing* drawing = nullptr;
    for (auto* album : albums->Albums())
        if (!album->ContainsTiles() && !album->MadeByUser() && !album->Drawings().empty()) {
            drawing = album->Drawings().front();
            break;
        }
    ASSERT_NE(drawing, nullptr);
    // Has to happen before the restart, because the drawing belongs to the first run's catalogue.
    SavedByTheDrawingScreen("project_0", *drawing);
    RestartEngine();  // a new run: fresh coordinators, nothing decoded
    // The second run sets the screen size and registers its scenes again, as a starting program
    // would.
    Renderer::SetScreenSize(1280, 800);
    Tivolanti::Scenes::RegisterShellScenes();

    // The old coordinator went with the first engine, so the pointer is fetched anew; drawing is
    // stale from here on and is not used again.
    albums = AlbumCoordinator::SharedAlbumCoordinator();
    albums->UserDrawingsAlbum()->ReloadDrawings();
    // The user's album is expected to list the painted drawing, though no drawing of the child's
    // own exists.
    ASSERT_EQ(albums->UserDrawingsAlbum()->Drawings().size(), 1u);
    albums->SetCurrentAlbum(albums->UserDrawingsAlbum());
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSelectionSceneName);
    Sel::DrawingEntryComponent* entry = nullptr;
    // Waits up to 600 frames, ten seconds at 60 a second. The controller may not exist in the
    // first frames and its pages are incomplete while it sets up, so both count as "not yet";
    // after that an entry qualifies once it is active and its preview has landed.
    ASSERT_TRUE(engine().RunUntil(
        [&] {
            auto* pages = SceneObject::FindObjectOfType<Sel::DrawingSelectionController>();
            if (!pages || pages->SettingUp()) return false;
            for (auto* page : pages->Root()->Pages().Components())
                for (auto* e : page->DrawingEntries())
                    if (e->sceneObject().ActiveSelf() && e->PreviewReady()) entry = e;
            return entry != nullptr;
        },
        600, 1.0f / 60));
    EXPECT_EQ(entry->ProjectName(), "project_0") << "the painting counts as saved";
    Texture* shown = nullptr;
    // An entry has several preview images, of which the one active in the hierarchy is what the
    // child sees.
    for (auto& image : entry->previewImages)
        if (image && image->sceneObject().ActiveInHierarchy()) shown = image->texture.Get();
    ASSERT_NE(shown, nullptr);
    // Reading a pixel needs a Texture2D; another kind of texture fails the test here instead of
    // being misread.
    const auto* picture = dynamic_cast<Texture2D*>(shown);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPixel32(picture->width() / 2, picture->height() / 2), Color32(220, 40, 40, 255))
        << "the painting, not the drawing's own picture";
    // A preview that was merely decoded into memory would pass the checks above, so the file of
    // the small copy is looked for as well.
    EXPECT_TRUE(File::Exists(*Sel::ProjectPreviewCache::StoredCopyPath("project_0"))) << "kept for the next run";
}

}  // namespace
