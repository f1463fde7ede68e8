#include <gtest/gtest.h>

#include <filesystem>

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
        VideoTest::ClipSpec spec;
        spec.width = 128;
        spec.height = 72;
        spec.frames = frames;
        spec.soundSeconds = frames / 30.0;
        const std::string path = (dir.Path() / "clip.mp4").string();
        EXPECT_TRUE(VideoTest::WriteClip(path, spec));
        return VideoTest::ReadFile(path);
    }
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
    ASSERT_TRUE(engine->RunUntil([&] { return player->Time() >= 4.0; }, 240, 1.0f / 60));
    EXPECT_EQ(Subtitle(), "Peel a shape and pour the sand…");
    EXPECT_EQ(ActiveScene(), "Intro");
    ASSERT_TRUE(RunUntilScene("MainMenu", 4)) << "one second after the end";
    EXPECT_FALSE(Tivolanti::Audio::MusicController::DefaultController()->AudioSource()->mute());
}

TEST_F(IntroTest, SubtitleRangesResolveToTheEarlierEntry) {
    IntroController c;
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
        PreferenceStore::Current().DeleteAll();
        UseIntroClip(bytes);
        StartProgram();
        ASSERT_TRUE(RunUntilScene("Intro", 2));
        EXPECT_TRUE(RunUntilScene("MainMenu", 2.5f)) << "ended on " << ActiveScene();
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
    StepSeconds(2.5f);
    EXPECT_EQ(ActiveScene(), "Intro");
    EXPECT_TRUE(RunUntilScene("MainMenu", 1.5f));
    EXPECT_TRUE(log.Contains("the clip has not started"));
    SceneManager::sceneLoaded.Remove(token);
}

TEST_F(IntroTest, AClipThatStallsAfterStartingGoesOn) {
    const auto clip = Clip(300);
    UseIntroClip(&clip);
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 2));
    ASSERT_TRUE(engine->RunUntil([&] { return Root()->VideoStarted(); }, 120, 1.0f / 60));
    Root()->IntroVideoPlayer()->SetEnabled(false);
    EXPECT_TRUE(RunUntilScene("MainMenu", 2.5f)) << "long before the clip's ten seconds";
}

}  // namespace
