/*
 * Runs the intro scene from program start to the main menu, with clips encoded on the spot,
 * damaged ones and the content's own. UseIntroClip comes before StartProgram, because it builds a
 * content folder in the fixture's directory and points the global Paths at it. Most tests then
 * step the engine until a scene or the player's own clock reaches a mark, and read subtitle,
 * picture, music or active scene at that moment. Two checks need no running program: parsing the
 * description and choosing the subtitle for a given time.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/storage/Resources.h"
#include "platform/video/VideoPlayer.h"
#include "shell/Intro.h"
#include "shell/MusicController.h"
#include "shell/ShellTestSupport.h"

// The clip maker of the video player's tests: a short clip made with FFmpeg's own encoders.
#include "platform/video/TestClips.cpp"

using namespace Platform;
using namespace ShellTest;
using Tivolanti::UI::IntroController;
using Tivolanti::UI::IntroRoot;

namespace {

class IntroTest : public ShellFixture {
protected:
    // The project's content with an intro clip of our own (none: no clip at all).
    void UseIntroClip(const std::vector<uint8_t>* bytes) {
        // Every real entry except the video folder is linked in, so the content's own clip and
        // description stay out even when bytes is null. Creating a link that already exists
        // throws, so a second call in one test needs the folder removed first.
        const auto content = dir.Path() / "content";
        std::filesystem::create_directories(content / "video");
        for (auto& entry : std::filesystem::directory_iterator(RealContent()))
            if (entry.path().filename() != "video")
                std::filesystem::create_directory_symlink(entry.path(), content / entry.path().filename());
        if (bytes) VideoTest::WriteFile((content / "video" / "intro.mp4").string(), *bytes);
        PathSettings paths = Paths::Current();
        paths.contentDir = content.string();
        Paths::Configure(paths);
    }
    std::vector<uint8_t> Clip(int frames) {
        VideoTest::ClipSpec want;
        want.width = 128;
        want.height = 72;
        want.frames = frames;
        // The sound lasts as long as the picture at 30 frames a second: 150 frames give 5 s, 60
        // give 2 s.
        want.soundSeconds = frames / 30.0;
        const std::string path = (dir.Path() / "clip.mp4").string();
        EXPECT_TRUE(VideoTest::WriteClip(path, want));
        return VideoTest::ReadFile(path);
    }
    // Null while no IntroRoot is in the scene. Subtitle dereferences it unchecked, so tests first
    // wait for the intro scene with ASSERT.
    IntroRoot* Root() { return SceneObject::FindObjectOfType<IntroRoot>(); }
    std::string Subtitle() { return Root()->subtitleText->text; }
};

TEST_F(IntroTest, TheClipPlaysWithTimedSubtitlesThenTheMenuFollows) {
    const auto clip = Clip(150);  // five seconds
    UseIntroClip(&clip);
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 2));
    ASSERT_TRUE(engine->RunUntil([&] { return Root()->VideoStarted(); }, 120, 1.0f / 60));
    auto* player = Root()->IntroVideoPlayer();
    ASSERT_TRUE(engine->RunUntil([&] { return player->Time() >= 1.0; }, 120, 1.0f / 60));
    EXPECT_EQ(Subtitle(), "Welcome to the land of coloured sand!");
    EXPECT_EQ(Root()->videoImage->texture.Get(), player->Texture()) << "the picture is on screen";
    EXPECT_TRUE(Tivolanti::Audio::MusicController::DefaultController()->AudioSource()->mute())
        << "the music waits while the clip plays";
    // Here the second subtitle is up by 4 s; in the content's own description the second entry
    // begins at 4.3 s.
    ASSERT_TRUE(engine->RunUntil([&] { return player->Time() >= 4.0; }, 240, 1.0f / 60));
    EXPECT_EQ(Subtitle(), "Peel a shape and pour the sand…");
    EXPECT_EQ(ActiveScene(), "Intro");
    // About 1 s of the clip is left, then the second of waiting, so the limit of 4 s leaves room.
    ASSERT_TRUE(RunUntilScene("MainMenu", 4)) << "one second after the end";
    EXPECT_FALSE(Tivolanti::Audio::MusicController::DefaultController()->AudioSource()->mute());
}

// The game's own intro: its description gives the subtitles and the separate sound track.
TEST_F(IntroTest, TheContentsIntroPlaysWithItsSoundTrackAndSubtitles) {
    if (!Resources::Exists("video/intro.json")) GTEST_SKIP() << "no intro in the content";
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 2));
    ASSERT_TRUE(engine->RunUntil([&] { return Root()->VideoStarted(); }, 180, 1.0f / 60));
    auto* controller = SceneObject::FindObjectOfType<IntroController>();
    ASSERT_EQ(controller->SubtitleEntries().size(), 3u);
    EXPECT_FLOAT_EQ(controller->SubtitleEntries()[1].timestamp, 4.3f);
    EXPECT_TRUE(Root()->soundtrack->isPlaying());
    auto* player = Root()->IntroVideoPlayer();
    ASSERT_TRUE(engine->RunUntil([&] { return player->Time() >= 5.0; }, 400, 1.0f / 60));
    EXPECT_EQ(Subtitle(), "Peel a shape and pour the sand…");
    // The tap cuts the intro short: the menu has to follow within a second.
    input->Tap({640, 400});
    EXPECT_TRUE(RunUntilScene("MainMenu", 1));
}

// Of four entries only the first survives: the second starts before zero, the third has a number
// as its key, the fourth is no object. A bad part is dropped and the rest kept, but an array at
// the top level or broken JSON rejects the whole description.
TEST(IntroDescriptionTest, BadEntriesAndNamesOutsideTheFolderAreLeftOut) {
    std::string error;
    auto d = IntroController::ParseDescription(
        R"({"soundtrack": "../../etc/passwd", "subtitles": [{"textKey": "a", "timestamp": 1, "duration": 2},
           {"textKey": "b", "timestamp": -1, "duration": 2}, {"textKey": 3}, 7]})",
        &error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->soundtrack, "");
    ASSERT_EQ(d->subtitles.size(), 1u);
    EXPECT_EQ(d->subtitles[0].textKey, "a");
    EXPECT_FALSE(IntroController::ParseDescription("[]", &error));
    EXPECT_FALSE(IntroController::ParseDescription("{", &error));
}

TEST_F(IntroTest, SubtitleRangesResolveToTheEarlierEntry) {
    IntroController c;
    // Each range includes its start and excludes its end: a covers 0 to 2, b 1.5 to 3, c 3 to 4.
    // At 1.6 both a and b match and a wins; at 2.0 a is over; at 4.0 nothing is left.
    c.subtitleEntries = {{"a", 0, 2}, {"b", 1.5f, 1.5f}, {"c", 3, 1}};
    EXPECT_EQ(c.FindCurrentSubtitle(1.6)->textKey, "a");
    EXPECT_EQ(c.FindCurrentSubtitle(2.0)->textKey, "b");
    EXPECT_EQ(c.FindCurrentSubtitle(3.0)->textKey, "c") << "one ends where the next begins";
    EXPECT_EQ(c.FindCurrentSubtitle(4.0), nullptr);
}

TEST_F(IntroTest, ABrokenClipGoesOnToTheMenu) {
    auto clip = Clip(60);
    clip.resize(clip.size() / 3);  // truncated
    std::vector<uint8_t> notVideo(4096, 'x');
    for (const auto* bytes : {&clip, &notVideo}) {
        Restart();
        // Clears what the previous pass stored, so both clips meet the same fresh start.
        PreferenceStore::Current().DeleteAll();
        UseIntroClip(bytes);
        StartProgram();
        ASSERT_TRUE(RunUntilScene("Intro", 2));
        EXPECT_TRUE(RunUntilScene("MainMenu", 2.5f)) << "ended on " << ActiveScene();
        // Makes room for the next pass to link the content again. Symbolic links are removed
        // without being followed, so the real content stays.
        std::filesystem::remove_all(dir.Path() / "content");
    }
}

TEST_F(IntroTest, AClipThatNeverStartsGoesOnAfterTheTimeout) {
    const auto clip = Clip(60);
    UseIntroClip(&clip);
    // Before the controller starts it, the player is switched off: Play does nothing.
    const uint64_t token = SceneManager::sceneLoaded.Add([&](Scene* s, LoadSceneMode) {
        if (s->Name() == "Intro") Root()->IntroVideoPlayer()->SetEnabled(false);
    });
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 2));
    // Brackets the timeout from both sides: still in the intro after 2.5 s, in the menu at most
    // 1.5 s later.
    StepSeconds(2.5f);
    EXPECT_EQ(ActiveScene(), "Intro");
    EXPECT_TRUE(RunUntilScene("MainMenu", 1.5f));
    EXPECT_TRUE(log.Contains("the clip has not started"));
    // The handler captures this test's fixture while sceneLoaded is static, so it must not outlive
    // the test.
    SceneManager::sceneLoaded.Remove(token);
}

TEST_F(IntroTest, AClipThatStallsAfterStartingGoesOn) {
    const auto clip = Clip(300);
    UseIntroClip(&clip);
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 2));
    ASSERT_TRUE(engine->RunUntil([&] { return Root()->VideoStarted(); }, 120, 1.0f / 60));
    // Stopped just after its start, the clip cannot reach its end, so only the check for a stalled
    // picture can bring the menu this soon.
    Root()->IntroVideoPlayer()->SetEnabled(false);
    EXPECT_TRUE(RunUntilScene("MainMenu", 2.5f)) << "long before the clip's ten seconds";
}

}  // namespace
