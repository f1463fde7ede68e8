// The promotion between games on the real memory board and challenge: a
// finished game is counted once, the due promotion plays first (through the
// pen reload popup, with the navigation bar's buttons off) and the game's end
// popup follows it without a second count, also with a promotion after every game.
#include "platform/core/Time.h"
#include "play/Challenge.h"
#include "play/PlayMemory.h"
#include "play/PlayTestSupport.h"
#include "promo/PromoController.h"
#include "scenes/PenSandReloadController.h"
#include "shell/NavigationBar.h"

using namespace Platform;
using namespace Tivolanti;
namespace TUI = Tivolanti::UI;
using Drawings::PenSandReloadController;
using Promo::PromoController;

namespace {

class PlayPromotionTest : public PlayTest::PlayFixture {
protected:
    // The packaged schedule (the promotional clip first), a promotion after every n games.
    PromoController& Schedule(int gamesPerPromo, int played) {
        PromoController* promo = PromoController::SharedController();
        EXPECT_NE(promo, nullptr);
        promo->gamesPerPromo = gamesPerPromo;
        promo->SetNumberOfGamesPlayed(played);
        promo->CheckValidity();
        StepSeconds(0.05f);
        return *promo;
    }
    PenSandReloadController* PromoPopup() { return SceneObject::FindObjectOfType<PenSandReloadController>(); }
    bool PromoOpen() {
        PenSandReloadController* p = PromoPopup();
        return p && p->IsOpen();
    }
    static bool BarButtonsOn(TUI::NavigationBarController* bar) {
        EXPECT_TRUE(bar && bar->Root() && !bar->Root()->deactivableButtons.empty());
        if (!bar || !bar->Root()) return false;
        for (auto& b : bar->Root()->deactivableButtons)
            if (b && !b->IsInteractable()) return false;
        return true;
    }
    // Steps until the promotion is over (at most `seconds`).
    void RunPromotion(float seconds) {
        for (float t = 0; t < seconds && PromoOpen(); t += 1.0f / 30) engine->Step(1.0f / 30);
    }

    TUI::PlayMemoryController* Memory() { return SceneObject::FindObjectOfType<TUI::PlayMemoryController>(); }
    void OpenBoardAndLose() {
        Pick(3);
        ASSERT_TRUE(Load("PlayMemory"));
        StepSeconds(Memory()->TweensWaitTime() + 0.5f);
        Tap(Memory()->Root()->timerButton->sceneObject());
        StepSeconds(0.3f);
        // What the clock's limit calls.
        Memory()->OpenDefeatAlertPopup();
    }

    TUI::ChallengeCanvasController* Match() { return SceneObject::FindObjectOfType<TUI::ChallengeCanvasController>(); }
    // A short match that ends in a tie, up to the moment the rematch question is due.
    void PlayTiedMatch(bool first) {
        if (first) {
            ASSERT_TRUE(Load("Challenge"));
            StepSeconds(0.5f);
            Match()->matchTime = 1;
            Tap(Match()->matchStartButton->sceneObject());
        }
        StepSeconds(Match()->startingTime + 1.3f);
        ASSERT_TRUE(Match()->GameEnded());
        StepSeconds(Match()->rematchPopupDelay + 0.2f);
    }
};

TEST_F(PlayPromotionTest, MemoryCountsEachGameOnceAndOpensThePromotionOnlyWhenDue) {
    // Empty rotation: the popup opens and ends at once, which shows in the
    // rotation's counter; the end popup follows in every case.
    struct Case {
        int gamesPerPromo, played;
        bool due;
    } cases[] = {{3, 0, false}, {3, 2, true}, {3, 5, true}, {3, 3, false}, {1, 0, true}, {0, 0, false}, {0, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("every " + std::to_string(c.gamesPerPromo) + " games, " + std::to_string(c.played) + " played");
        PromoController& promo = Schedule(c.gamesPerPromo, c.played);
        promo.SetActiveEntries({});
        const int rotation = promo.CurrentEntryCounter();
        OpenBoardAndLose();
        StepSeconds(0.5f);
        EXPECT_EQ(promo.NumberOfGamesPlayed(), c.played + 1) << "one game, counted once";
        EXPECT_EQ(promo.CurrentEntryCounter(), rotation + (c.due ? 1 : 0)) << "the popup opened when due";
        ASSERT_NE(Memory()->OpenPopup(), nullptr);
        EXPECT_EQ(Memory()->OpenPopup()->Title(), Localization::Get("PlayMemory.DefeatTitle"));
        EXPECT_FALSE(PromoOpen());
        EXPECT_TRUE(BarButtonsOn(Memory()->navigationBarController.Get()));
    }
}

TEST_F(PlayPromotionTest, MemoryWithAPromotionAfterEveryGameShowsTheClipThenTheEndPopupAndNoLoop) {
    PromoController& promo = Schedule(1, 0);
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        OpenBoardAndLose();
        StepSeconds(1);
        ASSERT_TRUE(PromoOpen());
        EXPECT_TRUE(PromoPopup()->IsVideoPlaying()) << "the packaged clip plays";
        Shot("memory-promotion");
        EXPECT_TRUE(Memory()->PromoPopupOpen());
        EXPECT_EQ(Memory()->OpenPopup(), nullptr) << "the end popup waits for the promotion";
        EXPECT_FALSE(BarButtonsOn(Memory()->navigationBarController.Get()));
        RunPromotion(30);
        EXPECT_FALSE(PromoOpen());
        ASSERT_NE(Memory()->OpenPopup(), nullptr) << "the end popup follows at once";
        StepSeconds(0.4f);
        Shot("memory-after-promotion");
        EXPECT_TRUE(Memory()->OpenPopup()->IsOpen());
        EXPECT_TRUE(BarButtonsOn(Memory()->navigationBarController.Get()));
        EXPECT_EQ(promo.NumberOfGamesPlayed(), game);
        // Nothing comes back over the end popup.
        StepSeconds(5);
        EXPECT_FALSE(PromoOpen());
        EXPECT_EQ(promo.NumberOfGamesPlayed(), game);
        EXPECT_EQ(SceneObject::FindObjectsOfType<TUI::AlertPopupController>().size(), 1u);
        // Play again: a new board.
        SceneObject* confirm = Memory()->OpenPopup()->sceneObject().FindChild("Card/Confirm");
        ASSERT_NE(confirm, nullptr);
        Tap(*confirm);
        StepSeconds(0.5f);
        ASSERT_EQ(ActiveScene(), "PlayMemory");
    }
}

TEST_F(PlayPromotionTest, ChallengePromotionPlaysWhileTheGameIsFrozenThenTheRematchQuestionCountsNoMore) {
    PromoController& promo = Schedule(1, 0);
    PlayTiedMatch(true);
    ASSERT_TRUE(PromoOpen());
    EXPECT_LT(Time::timeScale(), 0.001f) << "the decided match stays frozen";
    EXPECT_FALSE(Match()->playRematchAlert->IsOpen());
    EXPECT_FALSE(BarButtonsOn(Match()->navigationBarController.Get()));
    StepSeconds(1.5f);
    VideoPlayer* player = PromoPopup()->IntroVideoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_GT(player->Time(), 0.8) << "the clip runs on real time, not on the frozen game time";
    Shot("challenge-promotion");
    RunPromotion(30);
    EXPECT_TRUE(Match()->playRematchAlert->IsOpen());
    EXPECT_TRUE(BarButtonsOn(Match()->navigationBarController.Get()));
    EXPECT_EQ(promo.NumberOfGamesPlayed(), 1);
    // Asked again for the same match (a scene binding may): the question only.
    Match()->OpenRematchPopup();
    StepSeconds(3);
    EXPECT_FALSE(PromoOpen());
    EXPECT_EQ(promo.NumberOfGamesPlayed(), 1);

    // A rematch is a new game: counted, and the promotion comes again.
    Tap(*Match()->playRematchAlert->sceneObject().FindChild("Card/Confirm"));
    PlayTiedMatch(false);
    EXPECT_EQ(promo.NumberOfGamesPlayed(), 2);
    EXPECT_TRUE(PromoOpen());
    EXPECT_FALSE(Match()->playRematchAlert->IsOpen());
}

}  // namespace
