/*
 * Builds a promotion controller with video and review entries on a headless engine and checks
 * which entry it offers, when one is due and what a restart keeps. CurrentEntry is more than a
 * getter: it moves the persisted counter past entries that cannot be shown, so tests set the
 * counter again before asking about a certain place. Videos need their validity check, with frames
 * stepped, before they can be offered. The speed test calls a static function and needs no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "net/LoopbackServer.h"
#include "PromoTestSupport.h"
#include "platform/storage/PreferenceStore.h"

using namespace PromoTest;
using namespace std::chrono_literals;

namespace {

class PromoControllerTest : public PromoFixture {
protected:
    // The rotation [video A, review, video B], every entry checked.
    void MakeRotation() {
        // MakeController comes first because it creates the container object that AddVideo and
        // AddReview put their entries under.
        promo = &MakeController();
        a = &AddVideo("A");
        review = &AddReview();
        b = &AddVideo("B");
        promo->SetActiveEntries({a, review, b});
        Check(*promo);
    }
    PromoController* promo = nullptr;
    PromoVideoEntry *a = nullptr, *b = nullptr;
    PromoReviewEntry* review = nullptr;
};

TEST_F(PromoControllerTest, RotationFollowsThePersistedCounter) {
    MakeRotation();
    promo->SetCurrentEntryCounter(4);
    EXPECT_EQ(promo->CurrentEntry(), review) << "4 mod 3 = 1";
    promo->MoveToNextEntry();
    EXPECT_EQ(promo->CurrentEntry(), b);
    promo->MoveToNextEntry();
    EXPECT_EQ(promo->CurrentEntry(), a);

    // The counter is read from the store: a second run goes on where this one stopped.
    promo->MoveToNextEntry();
    RestartEngine();
    MakeRotation();
    // Starting at 4, the three moves before the restart give 7, and 7 mod 3 = 1 is the review's
    // place. A skipped entry would have made the number higher.
    EXPECT_EQ(promo->CurrentEntryCounter(), 7);
    EXPECT_EQ(promo->CurrentEntry(), review);
}

TEST_F(PromoControllerTest, EntriesThatCannotBeShownAreSkippedAndNoneMeansNone) {
    promo = &MakeController();
    EXPECT_EQ(promo->CurrentEntry(), nullptr) << "no entries";
    EXPECT_EQ(promo->GetCurrentEntry(), nullptr);
    promo->MoveToNextEntry();  // no division by zero

    auto& unchecked = AddVideo("Unchecked");
    auto& noClip = AddVideo("NoClip", "");
    promo->SetActiveEntries({&unchecked, &noClip, nullptr});
    promo->SetCurrentEntryCounter(0);
    // Only noClip is checked here, so unchecked stands for an entry whose check has not run.
    // Calling Check instead would lose that case.
    noClip.StartRoutine(noClip.CheckValidity());  // no clip and no address: not valid
    EXPECT_EQ(promo->CurrentEntry(), nullptr);
    EXPECT_EQ(promo->CurrentEntryCounter(), 3) << "one pass moves the counter by the number of entries";

    // A stored counter that went negative still picks an entry of the rotation.
    auto& good = AddVideo("Good");
    promo->SetActiveEntries({&unchecked, &good});
    Check(*promo);
    promo->SetCurrentEntryCounter(-3);
    EXPECT_EQ(promo->GetCurrentEntry(), &good) << "-3 mod 2 is 1, not -1";
    // One more than the largest int32_t does not fit, and signed overflow is undefined in C++.
    // Only a non-negative counter is asked for, not a certain value.
    promo->SetCurrentEntryCounter(std::numeric_limits<int32_t>::max());
    promo->MoveToNextEntry();
    EXPECT_GE(promo->CurrentEntryCounter(), 0);
}

TEST_F(PromoControllerTest, ReviewGivenOrRefusedIsRemembered) {
    MakeRotation();
    promo->SetCurrentEntryCounter(1);
    ASSERT_EQ(promo->CurrentEntry(), review);

    // Refused: skipped for the rest of the day, offered again the next day.
    promo->SetReviewDeniedDate(Platform::Clock::Now());
    EXPECT_TRUE(promo->WasReviewDeniedToday());
    // CurrentEntry passes over the refused review and leaves the counter at 2. Without putting it
    // back to 1, b would be found even if the review were on offer again.
    promo->SetCurrentEntryCounter(1);
    EXPECT_EQ(promo->CurrentEntry(), b);
    AdvanceClock(13h);  // 23:00 of the same day
    promo->SetCurrentEntryCounter(1);
    EXPECT_EQ(promo->CurrentEntry(), b);
    // Only 15 hours have passed since the refusal, from 10:00 to 01:00, so the calendar day
    // decides and not a span of 24 hours.
    AdvanceClock(2h);  // the next day
    promo->SetCurrentEntryCounter(1);
    EXPECT_EQ(promo->CurrentEntry(), review);

    // Given at build 12: never again in this build, again in a later one.
    promo->SetIsReviewGiven(true);
    EXPECT_EQ(promo->ReviewGivenVersion(), 12);
    EXPECT_FALSE(promo->IsReviewAvailable());
    RestartEngine();
    MakeRotation();
    EXPECT_TRUE(promo->IsReviewGiven()) << "persisted";
    EXPECT_TRUE(promo->WasReviewDeniedToday()) << "the second run starts on the day of the refusal again";
    // A day later the refusal no longer counts, so what holds the review back is the build it was
    // given at, 12. Raising buildCode to 13 brings it back.
    AdvanceClock(24h);
    EXPECT_FALSE(promo->IsReviewAvailable());
    promo->buildCode = 13;
    EXPECT_TRUE(promo->IsReviewAvailable());
}

TEST_F(PromoControllerTest, AReviewWithoutAReviewAddressIsNotValid) {
    MakeRotation();
    // The address is removed after the rotation's checks have run, so the entry must go by the
    // settings current when it is asked, not by an earlier result.
    auto settings = Tivolanti::Application::AppSettings::Current();
    settings.storeReviewUrl = "";
    Tivolanti::Application::AppSettings::SetCurrent(settings);
    promo->SetCurrentEntryCounter(1);
    EXPECT_EQ(promo->CurrentEntry(), b);
}

TEST_F(PromoControllerTest, PromotionDueAfterEveryNthGame) {
    promo = &MakeController(3);
    std::vector<int> due;
    for (int game = 1; game <= 9; ++game) {
        promo->MoveToNextGame();
        if (promo->ShouldPlayEntryAfterGame()) due.push_back(game);
    }
    EXPECT_EQ(due, (std::vector<int>{3, 6, 9}));
    // Nine games are counted by now. A modulo by 0 is undefined, so 0 needs a case of its own:
    // false at nine games, true at none.
    promo->gamesPerPromo = 0;
    EXPECT_FALSE(promo->ShouldPlayEntryAfterGame()) << "0 games per promotion: only before any game";
    promo->SetNumberOfGamesPlayed(0);
    EXPECT_TRUE(promo->ShouldPlayEntryAfterGame());
}

TEST_F(PromoControllerTest, LanguageSelectsItsConfigurationElseEnglish) {
    struct Case {
        const char* language;
        const char* clip;
    };
    const Case cases[] = {{"Italian", "video/it"}, {"French", "video/en"}, {"English", "video/en"}};
    promo = &MakeController();
    for (const auto& c : cases) {
        Platform::Localization::SetCurrentLanguage(c.language);
        auto& entry = AddVideo(std::string("V") + c.language, "video/en", "video/it");
        EXPECT_EQ(entry.VideoClip(), c.clip) << c.language;
        // For the French and English cases this is a real change of language, and the clip chosen
        // by the first VideoClip call must stay.
        Platform::Localization::SetCurrentLanguage("Italian");
        EXPECT_EQ(entry.VideoClip(), c.clip) << "fixed on first use";
    }
}

TEST_F(PromoControllerTest, TheIntroScreenTakesTheIntroEntrysClip) {
    promo = &MakeController();
    ASSERT_EQ(PromoController::SharedController(), promo);
    EXPECT_EQ(PromoController::IntroClip("video/intro"), "video/intro") << "no intro entry: the packaged clip";
    auto& intro = AddVideo("Intro", "video/promo");
    promo->introEntry = &intro;
    EXPECT_EQ(PromoController::IntroClip("video/intro"), "video/promo");
    promo->introEntry = &AddReview("NotAVideo");
    EXPECT_EQ(PromoController::IntroClip("video/intro"), "video/intro");
}

TEST_F(PromoControllerTest, ThePackagedSetUpIsCheckedWhenItIsCreated) {
    // No document and no start screen: the first user makes the shared controller.
    PromoController* shared = PromoController::SharedController();
    ASSERT_NE(shared, nullptr);
    StepFrames(3);
    PromoEntry* current = shared->CurrentEntry();
    ASSERT_NE(current, nullptr) << "the packaged clip never became valid";
    EXPECT_EQ(current->sceneObject().Name(), "PromoVideo");
    EXPECT_EQ(shared->CurrentEntryCounter(), 0) << "nothing skipped";
}

TEST(PromoVideoSpeed, ASeparateSoundTrackNeverGivesAnInfiniteSpeed) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double video, sound;
        float speed;
    };
    // The speed is video length over sound length: 15 / 30 = 0.5. The zero, negative, NaN and
    // infinite lengths give 1, while 15 / 1e-9 and 15 / 1000 are usable but extreme and end at the
    // upper and lower limit.
    const Case cases[] = {{15, 15, 1}, {15, 30, 0.5f}, {15, 0, 1}, {0, 15, 1}, {15, nan, 1},
                          {inf, 15, 1}, {15, -2, 1},  {15, 1e-9, PromoVideoEntry::MaxPlaybackSpeed},
                          {15, 1000, PromoVideoEntry::MinPlaybackSpeed}};
    for (const auto& c : cases) {
        const float s = PromoVideoEntry::MatchingPlaybackSpeed(c.video, c.sound);
        EXPECT_TRUE(std::isfinite(s));
        EXPECT_FLOAT_EQ(s, c.speed) << c.video << " / " << c.sound;
    }
}

// A video named by an address: valid only when HEAD says 200 and the clip
// has been fetched, so that the player has a file to read.
TEST_F(PromoControllerTest, AddressedVideoIsCheckedWithHeadAndFetched) {
    NetTestSupport::LoopbackServer server;
    server.Serve("/promo.webm", "not really a video but bytes", "video/webm");
    promo = &MakeController();
    auto& ok = AddVideo("Ok", "");
    ok.configs[0].videoUrl = server.Url("/files/promo.webm");
    auto& missing = AddVideo("Missing", "");
    missing.configs[0].videoUrl = server.Url("/files/missing.webm");
    promo->SetActiveEntries({&missing, &ok});
    promo->CheckValidity();
    // The request takes real time, so each round sleeps 10 ms besides stepping a frame. The loop
    // gives up after 500 rounds, about five seconds of sleep.
    for (int i = 0; i < 500 && !ok.IsValid(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    // The loop may end as soon as ok is valid; these frames give the check of missing a chance to
    // finish too.
    StepFrames(20);
    EXPECT_TRUE(ok.IsValid());
    EXPECT_FALSE(missing.IsValid());
    promo->SetCurrentEntryCounter(0);
    EXPECT_EQ(promo->CurrentEntry(), &ok);
    EXPECT_FALSE(ok.configs[0].cachedVideoPath.empty());
}

}  // namespace
