/*
 * Opens the pen reload popup on a shell canvas and steps frames by hand to see how it ends: with
 * no entry, a video, a broken video, a review request, or closed early. The fixture counts the
 * callback given at opening and the two finish events, and watches the mute flag of the music
 * source. Tests put their entries into the promo controller and check them before opening, because
 * the popup shows what the rotation offers then. A time scale of zero stops game time while the
 * stepped frames still move real time, which separates the two kinds of timer.
 */
#include <gtest/gtest.h>

#include <thread>

#include "net/LoopbackServer.h"
#include "PromoTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "scenes/PenSandReloadController.h"
#include "scenes/ShellWidgets.h"
#include "platform/device/DesktopToolkit.h"
#include "shell/LinkMinigameController.h"
#include "shell/MusicController.h"

using namespace PromoTest;
using Tivolanti::Drawings::PenSandReloadController;
using namespace std::chrono_literals;

namespace {

// The popup opened the way the drawing screen opens it, counting what it reports.
class PenSandReloadTest : public PromoFixture {
protected:
    PenSandReloadTest() {
        promo = &MakeController();
        canvas = &Tivolanti::Scenes::Shell::ScreenCanvas("Canvas");
        music = Tivolanti::Audio::MusicController::DefaultController()->AudioSource();
    }
    // The time scale is global and some tests set it to 0, so without this a later test would
    // start with game time stopped.
    ~PenSandReloadTest() override { Platform::Time::SetTimeScale(1); }

    void Open() {
        popup = PenSandReloadController::OpenFor(*canvas, [this] { ++finishedCalls; });
        ASSERT_TRUE(popup);
        // The same popup object serves later openings, so the handlers are added once per test.
        // Added at each opening, they would count the second review's end twice and give 3 where
        // the review test expects 2.
        if (!subscribed) {
            popup->VideoFinished.Add([this](PenSandReloadController*) { ++videoFinished; });
            popup->ReviewFinished.Add([this](PenSandReloadController*) { ++reviewFinished; });
            subscribed = true;
        }
    }
    // Steps frames of 1/30 s (real and game time alike) until the popup's
    // content is over or `seconds` have passed; the seconds it took.
    float RunUntilFinished(float seconds) {
        // Counts the stepped frames instead of reading a clock, so it advances at time scale 0
        // too. If the content never ends, the result is about `seconds` and no failure is raised;
        // callers must check the outcome themselves. Content that is already over gives 0.
        float t = 0;
        while (t < seconds && !popup->IsContentFinished()) {
            Step(1.0f / 30);
            t += 1.0f / 30;
        }
        return t;
    }

    PromoController* promo = nullptr;
    Platform::SceneObject* canvas = nullptr;
    Platform::AudioSource* music = nullptr;
    PenSandReloadController* popup = nullptr;
    int finishedCalls = 0, videoFinished = 0, reviewFinished = 0;
    bool subscribed = false;
};

TEST_F(PenSandReloadTest, WithNoEntryThePopupEndsAtOnceAndCloses) {
    // No entry was set, so the end is reported during the opening itself: the count is 1 before a
    // single frame is stepped.
    Open();
    EXPECT_EQ(finishedCalls, 1) << "finished at once, as after a video";
    EXPECT_TRUE(popup->IsContentFinished());
    StepSeconds(2);
    EXPECT_FALSE(popup->IsOpen()) << "closed a second after the end";
}

TEST_F(PenSandReloadTest, AVideoThatNeverStartsEndsOnRealTime) {
    promo->SetActiveEntries({&AddVideo("PromoVideo")});
    Check(*promo);
    // A player that cannot play: never a first frame, never an error.
    popup = PenSandReloadController::OpenFor(*canvas, [] {});
    ASSERT_TRUE(popup);
    // The first opening only serves to get hold of the player. It is closed again so that the next
    // opening meets a player that is already disabled.
    popup->Close();
    StepSeconds(1);
    ASSERT_TRUE(popup->IntroVideoPlayer());
    popup->IntroVideoPlayer()->SetEnabled(false);
    // A start timeout measured in game time would never fire now, and the run below would go on to
    // its 30 s limit.
    Platform::Time::SetTimeScale(0);
    finishedCalls = 0;
    popup = PenSandReloadController::OpenFor(*canvas, [this] { ++finishedCalls; });
    const float took = RunUntilFinished(30);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_LT(took, PenSandReloadController::VideoStartTimeoutSeconds + 1) << "given up after the start timeout";
    EXPECT_FALSE(music->mute()) << "the music never went silent";
}

TEST_F(PenSandReloadTest, AVideoThatCannotBeDecodedEnds) {
    NetTestSupport::LoopbackServer server;
    // The download itself succeeds and is labelled as a video, so the entry becomes valid; the
    // failure comes only when the bytes are decoded.
    server.Serve("/bad.webm", std::string(4096, 'x'), "video/webm");
    auto& missing = AddVideo("Missing", "video/no-such-clip");
    auto& bad = AddVideo("Bad", "");
    bad.configs[0].videoUrl = server.Url("/files/bad.webm");
    promo->SetActiveEntries({&missing, &bad});
    promo->CheckValidity();
    // The transfer runs in real time, so the loop sleeps as well as steps: at most 300 waits of 10
    // ms, about 3 s.
    for (int i = 0; i < 300 && !bad.IsValid(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    ASSERT_TRUE(bad.IsValid());
    // The names only label the failures. Which entry is shown follows from the rotation, which has
    // the same order as this list.
    for (const char* name : {"Missing", "Bad"}) {
        Open();
        // Read after opening, so the end has to be reported in the frames that follow and not
        // during the opening.
        const int before = finishedCalls;
        RunUntilFinished(3);
        EXPECT_EQ(finishedCalls, before + 1) << name << " did not end the popup quickly";
        EXPECT_FALSE(music->mute()) << name;
        // Lets the popup close before the next round opens it again.
        StepSeconds(2);
    }
}

TEST_F(PenSandReloadTest, AVideoPlaysWithTheMusicMutedOnlyMeanwhile) {
    promo->SetActiveEntries({&AddVideo("PromoVideo")});
    Check(*promo);
    ASSERT_FALSE(music->mute());
    Open();
    StepSeconds(1);
    EXPECT_TRUE(popup->IsVideoPlaying());
    EXPECT_TRUE(music->mute());
    EXPECT_GT(popup->FadeTweener()->tweenFactor(), 0.0f) << "fading in";
    // One second of the clip has already run, so about 14 s remain; the check below adds that
    // second back.
    const float took = RunUntilFinished(20);
    EXPECT_EQ(videoFinished, 1);
    EXPECT_NEAR(took + 1, 15, 1.0) << "ended with the 15 s clip";
    EXPECT_FALSE(music->mute());
    StepSeconds(2);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_EQ(popup->IntroVideoPlayerObject(), nullptr) << "the player copy is gone once closed";
}

TEST_F(PenSandReloadTest, ThePackagedClipShowsItsSubtitlesWhileItPlays) {
    promo->SetActiveEntries({&AddVideo("PromoVideo")});
    Check(*promo);
    Open();
    EXPECT_EQ(popup->ShownSubtitle(), "") << "nothing before the first frame";
    // video/promo.json: 0.3 s + 2.6 s, 3.3 s + 5.5 s, ...
    struct Moment {
        float at;
        const char* key;  // none: no subtitle
    } moments[] = {{1.5f, "Promo.Subtitle1"}, {3.1f, nullptr}, {5.0f, "Promo.Subtitle2"}, {10.0f, "Promo.Subtitle3"}};
    float now = 0;
    // Steps only the difference to the previous moment: 1.5, 1.6, 1.9 and 5.0 s. The first
    // subtitle ends at 0.3 + 2.6 = 2.9 s and the second runs from 3.3 to 8.8 s, so 3.1 s falls in
    // the gap between them and 5.0 s inside the second.
    for (const Moment& m : moments) {
        StepSeconds(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        ASSERT_TRUE(popup->IsVideoPlaying());
        const double t = popup->IntroVideoPlayer()->Time();
        EXPECT_NEAR(t, m.at, 0.3) << "the clip started at once";
        EXPECT_EQ(popup->ShownSubtitle(), m.key ? Platform::Localization::Get(m.key) : std::string());
    }
    // The loop compares the popup with the same lookup, so a bare key on both sides would pass
    // there; this makes sure there is a real text.
    EXPECT_NE(Platform::Localization::Get("Promo.Subtitle1"), "Promo.Subtitle1") << "a text, not its key";
    RunUntilFinished(10);
    EXPECT_EQ(popup->ShownSubtitle(), "") << "gone with the clip";
}

TEST_F(PenSandReloadTest, ClosedEarlyItStillReportsTheEndAndStopsEverything) {
    promo->SetActiveEntries({&AddVideo("PromoVideo")});
    Check(*promo);
    Open();
    StepSeconds(1);
    ASSERT_TRUE(music->mute());
    popup->Close();
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(music->mute());
    // Longer than the 15 s clip, so a callback still tied to its natural end would show up as a
    // second call.
    StepSeconds(30);
    EXPECT_EQ(finishedCalls, 1) << "no timer fires later";
    EXPECT_EQ(popup->IntroVideoPlayerObject(), nullptr);
}

TEST_F(PenSandReloadTest, ALongVideoIsCutAfterTheCountdownAndItsButtonWaits) {
    // A 15 s clip with a 40 s sound track plays slowed down to 40 s.
    auto& entry = AddVideo("Long");
    // 40 * 8000 = 320000 samples on one channel at 8000 per second make 40 s.
    entry.configs[0].audioClip = Platform::AudioClip::Create("long", 40 * 8000, 1, 8000);
    promo->SetActiveEntries({&entry});
    Check(*promo);
    Open();
    RunUntilFinished(10);
    popup->TimerButtonWasPressed();
    EXPECT_FALSE(popup->IsContentFinished()) << "the countdown button is inert for 20 s";
    EXPECT_TRUE(popup->IsVideoPlaying());
    // The first 10 s are added back. Without the cut the run would reach its limit and give about
    // 40 s, the length of the sound track.
    const float took = 10 + RunUntilFinished(30);
    EXPECT_NEAR(took, PenSandReloadController::VideoCountdownSeconds + PenSandReloadController::VideoGraceSeconds,
                0.5);
    EXPECT_EQ(videoFinished, 1);
    EXPECT_FALSE(music->mute());
}

TEST_F(PenSandReloadTest, ReviewRequestEndsOnRealTimeOrAtOnceWhenRefused) {
    auto& review = AddReview();
    auto& video = AddVideo("PromoVideo");
    promo->SetActiveEntries({&review, &video});
    Check(*promo);
    Platform::Time::SetTimeScale(0);
    Open();
    popup->ReviewButtonWasPressed();  // no gate on this screen: nothing opens, nothing recorded
    EXPECT_FALSE(promo->IsReviewGiven());
    // Game time stands still here, so only a real-time timer can end the request.
    const float took = RunUntilFinished(20);
    EXPECT_EQ(reviewFinished, 1);
    EXPECT_NEAR(took, PenSandReloadController::ReviewSeconds, 0.1);
    StepSeconds(2);

    // The first opening moved the rotation on; 0 points it back at the review, the first entry in
    // the list.
    promo->SetCurrentEntryCounter(0);
    Open();
    ASSERT_FALSE(popup->IsContentFinished());
    popup->ReviewDeniedButtonWasPressed();
    EXPECT_EQ(reviewFinished, 2) << "at once";
    StepSeconds(2);

    // Refused today: the next pause shows the video, whatever the counter says.
    promo->SetCurrentEntryCounter(0);
    Platform::Time::SetTimeScale(1);
    Open();
    StepSeconds(0.5f);
    EXPECT_TRUE(popup->IsVideoPlaying());
    EXPECT_EQ(reviewFinished, 2);
}

TEST_F(PenSandReloadTest, TheReviewCountsAsGivenOnlyAfterTheGateOpenedThePage) {
    // The gate needs the shell's templates and navigation bar. The previous test leaves them out,
    // and there the review button opens nothing.
    Tivolanti::Scenes::Shell::RegisterShellTemplates();
    Tivolanti::Scenes::Shell::NavigationBar({});
    auto opener = std::make_unique<Platform::RecordingUrlOpener>();
    // The toolkit takes ownership of the opener in the next step; this plain pointer is for
    // reading the record and must not be used after the reset at the end.
    auto* recorder = opener.get();
    Platform::DesktopToolkit::SetOpener(std::move(opener));
    auto& review = AddReview();
    promo->SetActiveEntries({&review});
    Check(*promo);
    Open();
    int pressed = 0;
    popup->ReviewPressed.Add([&](PenSandReloadController*) { ++pressed; });
    StepSeconds(0.5f);

    popup->ReviewButtonWasPressed();
    StepSeconds(0.5f);
    auto* gate = Platform::SceneObject::FindObjectOfType<Tivolanti::UI::LinkMinigameController>();
    ASSERT_TRUE(gate);
    gate->WrongAnswerButtonWasPressed();
    EXPECT_TRUE(recorder->opened.empty());
    EXPECT_FALSE(promo->IsReviewGiven()) << "a wrong answer opens nothing and records nothing";
    StepSeconds(0.5f);

    popup->ReviewButtonWasPressed();
    StepSeconds(0.5f);
    // The gate found at the first press is used again for the second, so its object has to outlive
    // a wrong answer.
    gate->CorrectAnswerButtonWasPressed();
    EXPECT_EQ(recorder->opened, std::vector<std::string>{"https://store.tivolanti.example/review"});
    EXPECT_TRUE(promo->IsReviewGiven());
    // Both presses are reported, the one that ended in a wrong answer included; the event says
    // nothing about whether the page was opened.
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(popup->IsContentFinished()) << "the popup stays until its timer ends";
    RunUntilFinished(20);
    EXPECT_EQ(reviewFinished, 1);
    Platform::DesktopToolkit::Reset();
}

}  // namespace
