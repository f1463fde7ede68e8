// Saving, resuming, naming, listing and deleting projects, and what a save
// leaves behind when the program is killed in the middle of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ProjectTestSupport.h"
#include "catalogue/UserAlbum.h"
#include "foundation/PrefsSerializer.h"
#include "platform/storage/File.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/ImageSaver.h"

using namespace ProjectTest;
namespace fs = std::filesystem;

namespace {

// Runs the life of a project on real files: paint, save, restart, search, load, and compare both
// the folder and the pixels. An empty current name makes the next save pick a free one, while a
// name that is set is written over. Searching comes before loading, because the search finds the
// project that the load reads. The last test saves in a forked child and kills it, then reads the
// store and the files back as a new run would.
class ProjectCoordinatorTest : public ProjectFixture {
protected:
    void SetUp() override {
        Build(96);
        Settle();
    }
    // The list of surfaces still describes the scene from before the restart, so it is emptied
    // before Build makes the new one.
    void Restart(const std::string& drawingName = "vehicles_car") {
        RestartEngine();
        surfaces.clear();
        Build(96, drawingName);
        Settle();
    }
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dataDir_)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 tests for a prefix, so the database is left out together with
            // any companion file whose name begins the same way.
            if (name.rfind("preferences.db", 0) != 0) names.push_back(name);
        }
        // A directory is walked in no fixed order; sorting lets the tests compare with a literal
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Marks both surfaces and fills, so the result differs from a blank drawing and a save has
    // something to keep.
    void Paint() {
        Stroke(0, 41);
        Stroke(1, 42);
        Fill(43);
    }
};

TEST_F(ProjectCoordinatorTest, ANewProjectTakesTheSmallestNameNeitherListedNorOnDisk) {
    coordinator->SetCurrentProjectName("");
    Paint();
    coordinator->SaveProject(drawing, undo);  // project_0
    coordinator->SetCurrentProjectName("");
    coordinator->SaveProject(drawing, undo);  // project_1
    coordinator->SetCurrentProjectName("");
    coordinator->SaveProject(drawing, undo);  // project_2
    coordinator->DeleteProject("project_1");
    coordinator->SetCurrentProjectName("");
    // project_0 and project_2 are still listed, so the gap left by the deletion is the smallest
    // free name.
    EXPECT_EQ(coordinator->GetAvailableProjectName(), "project_1");
    // Files nobody lists (a record lost to a failed check) are not written over.
    std::ofstream(dataDir_ / "project_1.png") << "x";
    // 0 and 2 are taken by the list and 1 by the stray file, which leaves 3.
    EXPECT_EQ(coordinator->GetAvailableProjectName(), "project_3");
    coordinator->SetCurrentProjectName("project_7");
    // A name that is already set is handed back as it is, although no such project is listed.
    EXPECT_EQ(coordinator->GetAvailableProjectName(), "project_7");
}

TEST_F(ProjectCoordinatorTest, SavingABlankDrawingLeavesNoProjectAndNoFiles) {
    EXPECT_FALSE(coordinator->SearchForCurrentProject(undo));
    // An untouched painting is not written: no file, no entry in the record and no saved state may
    // result.
    coordinator->SaveProject(drawing, undo);
    EXPECT_EQ(DataFiles(), std::vector<std::string>{});
    EXPECT_TRUE(coordinator->OriginalDrawingForProject().empty());
    EXPECT_FALSE(coordinator->IsCurrentProjectSaved());
}

TEST_F(ProjectCoordinatorTest, ASavedProjectResumesInTheNextRunAndOneUndoThenSaveDeletesIt) {
    const State blank = Live();
    Paint();
    const State painted = Live();
    coordinator->SaveProject(drawing, undo);
    ASSERT_EQ(coordinator->CurrentProjectName(), "project_0");
    // One preview, one file for the mask and one for each of the two surfaces.
    const std::vector<std::string> expected = {"project_0.png", "project_0_col0.data", "project_0_tex0.data",
                                               "project_0_tex1.data"};
    EXPECT_EQ(DataFiles(), expected);
    // The pixel files are bare RGBA data without a header: 96 * 96 * 4 = 36864 bytes. Their length
    // alone can therefore tell whether they fit.
    EXPECT_EQ(fs::file_size(dataDir_ / "project_0_tex0.data"), 96u * 96u * 4u);
    EXPECT_EQ(fs::file_size(dataDir_ / "project_0_col0.data"), size_t(mask->width()) * size_t(mask->height()) * 4u);
    auto preview = Texture2D(1, 1);
    ASSERT_TRUE(preview.LoadImage(*File::ReadAllBytes((dataDir_ / "project_0.png").string(), File::MaxPictureBytes)));
    EXPECT_EQ(preview.width(), 1024);  // the processing image's size
    EXPECT_EQ(preview.height(), 720);

    Restart();
    // Restarting alone brings nothing back; the painting appears when LoadProject runs.
    EXPECT_TRUE(Live() == blank);
    EXPECT_TRUE(coordinator->SearchForCurrentProject(undo));
    EXPECT_TRUE(coordinator->ProjectAlreadyExisted());
    coordinator->LoadProject(undo);
    EXPECT_TRUE(Live() == painted);
    ASSERT_NE(undo->PreviewTexture(), nullptr);
    // The loaded painting counts as a single undo step on top of the blank drawing, so one undo
    // removes the whole of it.
    undo->UndoStep();
    EXPECT_TRUE(Live() == blank);
    // Saving the blank state over an existing project deletes its files and its entry.
    coordinator->SaveProject(drawing, undo);
    EXPECT_EQ(DataFiles(), std::vector<std::string>{});
    EXPECT_TRUE(coordinator->OriginalDrawingForProject().empty());
}

TEST_F(ProjectCoordinatorTest, ProjectsAreListedNewestPreviewFirstAndTheListFollowsEveryChange) {
    Drawing* bus = albums->GetDrawing("vehicles_bus");
    Drawing* apple = albums->GetDrawing("fruit_apple");
    ASSERT_TRUE(bus && apple);
    Paint();
    coordinator->SaveProject(drawing, undo);  // project_0: vehicles_car
    coordinator->SetCurrentProjectName("");
    // The painting is unchanged; the drawing passed in decides to whom the project belongs.
    coordinator->SaveProject(bus, undo);  // project_1: vehicles_bus
    EXPECT_EQ(coordinator->ProjectNames(), (std::vector<std::string>{"project_1", "project_0"}));
    // A delete and an add keep the count; the list must still change.
    coordinator->DeleteProject("project_0");
    coordinator->SetCurrentProjectName("");
    coordinator->SaveProject(apple, undo);  // project_0 again: fruit_apple, the newest
    EXPECT_EQ(coordinator->DrawingNameOfProject("project_0"), "fruit_apple");
    // The order follows the age of the preview and not the number: the reused project_0 is now
    // newer than project_1.
    EXPECT_EQ(coordinator->ProjectNames(), (std::vector<std::string>{"project_0", "project_1"}));
    // Saving again moves a project to the front.
    coordinator->SetCurrentProjectName("project_1");
    coordinator->SaveProject(bus, undo);
    EXPECT_EQ(coordinator->ProjectNames(), (std::vector<std::string>{"project_1", "project_0"}));

    // The user album lists them in that order, after the child's own drawings.
    auto* user = albums->UserDrawingsAlbum();
    ASSERT_NE(user, nullptr);
    // The album has to be reloaded before it shows the projects saved since.
    user->ReloadDrawings();
    std::vector<std::string> listed;
    for (Drawing* d : user->Drawings()) listed.push_back(d->DrawingName());
    // The album gives the names of the drawings behind the projects: project_1 is the bus and
    // project_0 the apple.
    EXPECT_EQ(listed, (std::vector<std::string>{"vehicles_bus", "fruit_apple"}));
}

TEST_F(ProjectCoordinatorTest, DeletingADrawingsUserDataRemovesEveryProjectOfIt) {
    Paint();
    coordinator->SaveProject(drawing, undo);
    coordinator->SetCurrentProjectName("");
    coordinator->SaveProject(drawing, undo);
    coordinator->SetCurrentProjectName("");
    // A third project, of another drawing, shows that the deletion keeps to its own drawing.
    coordinator->SaveProject(albums->GetDrawing("vehicles_bus"), undo);
    EXPECT_EQ(coordinator->GetProjectNames(drawing).size(), 2u);
    drawing->DeleteUserData();
    EXPECT_TRUE(coordinator->GetProjectNames(drawing).empty());
    const std::vector<std::string> left = {"project_2.png", "project_2_col0.data", "project_2_tex0.data",
                                           "project_2_tex1.data"};
    EXPECT_EQ(DataFiles(), left);
    // No save is asked for after the deletion; the restart shows that the shortened record reached
    // the store anyway.
    Restart();
    EXPECT_EQ(coordinator->OriginalDrawingForProject().size(), 1u) << "the record was written";
}

// A pixel file of the wrong length is not this project: nothing is read and
// the drawing opens blank, with one log line.
TEST_F(ProjectCoordinatorTest, APixelFileOfTheWrongLengthIsRefused) {
    Paint();
    coordinator->SaveProject(drawing, undo);
    const auto tex = dataDir_ / "project_0_tex1.data";
    // One pixel too short (36860 bytes), one pixel too long (36868) and a length that is not even
    // whole pixels.
    for (const size_t size : {size_t(96 * 96 * 4 - 4), size_t(96 * 96 * 4 + 4), size_t(7)}) {
        SCOPED_TRACE(size);
        {
            // The filler is not zero, so any byte that got read would show up against the blank
            // state.
            std::vector<char> bytes(size, 9);
            std::ofstream(tex, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        }
        Restart();
        const State blank = Live();
        // Cleared after the restart, so the count below covers just the search and the load.
        log_.Clear();
        // The search may already turn the project away. The log line is counted only if the load
        // is reached, but the drawing must be blank and without undo either way.
        if (coordinator->SearchForCurrentProject(undo)) {
            coordinator->LoadProject(undo);
            int lines = 0;
            for (auto& l : log_.Lines()) lines += l.find("project_0_tex1.data") != std::string::npos;
            EXPECT_EQ(lines, 1);
        }
        EXPECT_TRUE(Live() == blank);
        EXPECT_FALSE(undo->CanUndo());
    }
}

TEST_F(ProjectCoordinatorTest, AfterTheRecordFailsItsCheckNewProjectsLeaveTheOldFilesAlone) {
    Paint();
    coordinator->SaveProject(drawing, undo);
    const auto oldSurface = File::ReadAllBytes((dataDir_ / "project_0_tex0.data").string(), File::MaxPictureBytes);
    // Replaces the stored record with text that does not pass its check, while the pixel files
    // stay on disk.
    PlayerPrefs::SetString(ProjectCoordinator::SavedProjectsPrefsKey, "project_0=tampered;");
    PlayerPrefs::Save();
    Restart();
    EXPECT_TRUE(coordinator->OriginalDrawingForProject().empty());
    EXPECT_FALSE(coordinator->SearchForCurrentProject(undo));
    Stroke(0, 77);
    coordinator->SaveProject(drawing, undo);
    // project_0 is no longer listed, but its files still occupy the name, so the new project moves
    // on to 1.
    EXPECT_EQ(coordinator->CurrentProjectName(), "project_1");
    EXPECT_EQ(File::ReadAllBytes((dataDir_ / "project_0_tex0.data").string(), File::MaxPictureBytes), oldSurface);
}

TEST_F(ProjectCoordinatorTest, ASaveThatCannotWriteKeepsTheOldProject) {
    Paint();
    coordinator->SaveProject(drawing, undo);
    const auto before = File::ReadAllBytes((dataDir_ / "project_0_tex1.data").string(), File::MaxPictureBytes);
    // Changes the surface whose file is about to fail, so an overwritten old file would be
    // noticed.
    Stroke(1, 99);
    // The staged file's place is taken by a directory: its write fails.
    fs::create_directory(dataDir_ / "project_0_tex1.data.staged");
    coordinator->SaveProject(drawing, undo);
    EXPECT_EQ(File::ReadAllBytes((dataDir_ / "project_0_tex1.data").string(), File::MaxPictureBytes), before);
    // The failed save has to take back the files it did stage, and it must not leave a commit
    // file, since the new set is incomplete.
    EXPECT_FALSE(fs::exists(dataDir_ / "project_0_col0.data.staged"));
    EXPECT_FALSE(fs::exists(dataDir_ / "project_0.commit"));
    fs::remove(dataDir_ / "project_0_tex1.data.staged");
}

TEST_F(ProjectCoordinatorTest, AnImageSaverWriteThatFailsAnswersNone) {
    ImageSaver* saver = ImageSaver::SharedController();
    const std::vector<uint8_t> bytes = {1, 2, 3};
    std::ofstream(dataDir_ / saver->UserDrawingsFolder()) << "a file where the folder should be";
    EXPECT_FALSE(saver->SaveImageToUserDrawingsPath(bytes, false).has_value());
    // With the obstacle gone the same call works, so the earlier failure leaves nothing behind
    // that blocks the saver.
    fs::remove(dataDir_ / saver->UserDrawingsFolder());
    auto path = saver->SaveImageToUserDrawingsPath(bytes, false);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(fs::path(*path).filename(), "drawing_0.png");
    // The HD picture shares the number of the plain one just saved and adds a suffix; the next
    // plain picture moves on to 1.
    EXPECT_EQ(fs::path(*saver->SaveImageToUserDrawingsPath(bytes, true)).filename(), "drawing_0_hd.png");
    EXPECT_EQ(fs::path(*saver->SaveImageToUserDrawingsPath(bytes, false)).filename(), "drawing_1.png");
    // Replacing needs a file that is already there; a path without one is refused.
    EXPECT_FALSE(saver->ReplaceImage(bytes, (dataDir_ / "nothing_here.png").string()));
}

// The real saver, in a child process, killed at random moments of a save
// that replaces an old project by a new one: what is on disk afterwards is
// always one whole project, the old one or the new one.
class ProjectCrashTest : public ProjectFixture {};

TEST_F(ProjectCrashTest, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewProjectWhole) {
    // Larger surfaces, 512 * 512 * 4 = 1048576 bytes each, make the save last longer and give the
    // kills more moments to hit.
    Build(512);
    Settle();
    const std::string db = (dataDir_ / "preferences.db").string();
    Stroke(0, 1);
    Fill(2);
    // Both states are copies taken in advance, so each round can put either one on screen without
    // painting again.
    const State oldState = Live();
    Stroke(1, 3);
    Stroke(0, 4);
    Fill(5);
    const State newState = Live();

    // How long one save takes, to spread the kills over it.
    const auto t0 = std::chrono::steady_clock::now();
    coordinator->SaveProject(drawing, undo);
    const auto saveMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

    // The fixed seed repeats the same random draws, though the delays also depend on the measured
    // time.
    std::mt19937 rng(2024);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // On disk: the old project, whole. On screen: the new painting.
        undo->Apply(std::make_shared<ProjectUndoStep>(*undo->GetStep()));
        for (int i = 0; i < 2; ++i) std::copy(oldState.surfaces[size_t(i)].begin(), oldState.surfaces[size_t(i)].end(), Target(i)->Pixels().begin());
        mask->SetPixels32(oldState.mask);
        // The pixels were written directly, so the targets have to be marked and the mask applied
        // before the save.
        Target(0)->MarkModified(), Target(1)->MarkModified(), mask->Apply();
        coordinator->SaveProject(drawing, undo);
        for (int i = 0; i < 2; ++i) std::copy(newState.surfaces[size_t(i)].begin(), newState.surfaces[size_t(i)].end(), Target(i)->Pixels().begin());
        mask->SetPixels32(newState.mask);
        Target(0)->MarkModified(), Target(1)->MarkModified(), mask->Apply();

        // Spreads the kills from 0 to three times the measured save, as the child must also open
        // the store. With 2000 us measured the delay lies between 0 and 6000 us, so some kills may
        // come after the save is done.
        const auto delay = std::chrono::microseconds(rng() % uint32_t(saveMicros * 3 + 1));
        // Closed before the fork, because an open database connection must not be shared by two
        // processes. Child and parent each open their own.
        PreferenceStore::Close();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreferenceStore::Open(db);
            coordinator->SaveProject(drawing, undo);
            // Leaves without running destructors or exit handlers, so the child neither tears down
            // the inherited engine nor goes on with the tests.
            _exit(0);
        }
        std::this_thread::sleep_for(delay);
        // SIGKILL cannot be caught, so no cleanup code runs in the child. If it has already
        // finished, its process id stays reserved until waitpid collects it.
        kill(child, SIGKILL);
        int status = 0;
        // The child has to be gone before the store is opened again, so that its locks are
        // released and it writes nothing more.
        waitpid(child, &status, 0);
        PreferenceStore::Open(db);

        // Read back as the next run would.
        PrefsSerializer record;
        record.SetKey(ProjectCoordinator::SavedProjectsPrefsKey);
        // A fresh serializer reads what is in the store; the coordinator in this process still
        // holds its own view from before the kill.
        ASSERT_TRUE(record.Deserialize()) << "the record is whole";
        std::string owner;
        ASSERT_TRUE(record.GetValue("project_0", owner));
        EXPECT_EQ(owner, "vehicles_car");
        ASSERT_TRUE(undo->IsProjectValid("project_0"));
        // Wipes the surfaces, which still show the new painting; otherwise a load that read
        // nothing could pass for the new project.
        for (int i = 0; i < 2; ++i) std::fill(Target(i)->Pixels().begin(), Target(i)->Pixels().end(), Color32{});
        Target(0)->MarkModified(), Target(1)->MarkModified();
        undo->DeserializeStep("project_0");
        const State read = Live();
        // The whole state is compared, so a new surface 0 beside an old surface 1 equals neither
        // and fails the round.
        const bool isOld = read == oldState, isNew = read == newState;
        ASSERT_TRUE(isOld || isNew) << "a mix of the old and the new project after a kill at " << delay.count() << " us";
        sawOld += isOld;
        sawNew += isNew;
        // Nothing staged is left lying around.
        for (auto& e : fs::directory_iterator(dataDir_))
            EXPECT_TRUE(e.path().extension() != ".staged" && e.path().extension() != ".commit") << e.path();
    }
    // The two counts are reported and not checked, since how the kills fall depends on the speed
    // of the machine.
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
    std::printf("kills: %d left the old project, %d the new one (save takes %lld us)\n", sawOld, sawNew,
                static_cast<long long>(saveMicros));
}

}  // namespace
