/*
 * Checks the memory game from its table of board setups and its session clock up to whole games on
 * the real board. The first two tests build their objects directly and need no scene. The board
 * tests pick drawings, load the PlayMemory scene, then tap cards and step time by hand, reading
 * the outcome from the tiles, the session status and the open popup. Cards are found by the
 * drawing they carry, so a test holds for whatever order the shuffle gives.
 */
#include <map>
#include <set>

#include "platform/ui/Text.h"
#include "play/PlayMemory.h"
#include "play/PlayTestSupport.h"

using namespace Platform;
using namespace Tivolanti;
using Play::BoardSetup;
using Play::DifficultyCategory;
using Play::PlayConfig;

namespace {

TEST(PlayConfigTest, BoardSetupLookup) {
    PlayConfig config;
    // The gap at 5 is what separates an exact lookup from one that rounds up.
    config.validBoardSetups = {
        {3, DifficultyCategory::Easy, 3}, {4, DifficultyCategory::Average, 4}, {6, DifficultyCategory::Hard, 4}};
    // A lookup that is not exact takes the smallest setup with at least that many tiles: 5 gives
    // 6, 1 gives 3, and 7 gives none because 6 is the largest. No setup has 0 tiles, so 0 is free
    // to mean "none".
    struct Case {
        int tiles;
        bool exact;
        int expectTiles;  // 0: none
    } cases[] = {{4, true, 4}, {5, true, 0}, {5, false, 6}, {1, false, 3}, {7, false, 0}, {3, true, 3}, {0, true, 0}};
    for (const Case& c : cases) {
        auto s = config.GetBoardSetup(c.tiles, c.exact);
        SCOPED_TRACE(std::to_string(c.tiles) + (c.exact ? " exact" : " at least"));
        if (c.expectTiles == 0) {
            EXPECT_FALSE(s.has_value());
        } else {
            // ASSERT rather than EXPECT: the next line reads through the optional, which must not
            // be empty.
            ASSERT_TRUE(s.has_value());
            EXPECT_EQ(s->numberOfTiles, c.expectTiles);
        }
    }
    // A failed ASSERT in the loop would have left the test, so both lookups are known to hold a
    // value here. The difficulty comes from the setup that was found: 5 tiles round up to the
    // setup of 6 and so count as Hard.
    EXPECT_EQ(config.GetBoardSetup(4, true)->difficulty, DifficultyCategory::Average);
    EXPECT_EQ(config.GetBoardSetup(5, false)->difficulty, DifficultyCategory::Hard);
}

TEST(PlaySessionStatusTest, TheTimeLimitFiresOnceAndStoppingKeepsTheElapsedTime) {
    Play::PlaySessionStatus status;
    status.timeLimit = 60;
    int fired = 0;
    status.timeLimitReached.push_back([&] { ++fired; });
    status.Tick(1);
    EXPECT_EQ(status.TimeElapsed(), 0) << "the clock starts stopped";
    status.StartTickingTime();
    // 59 ticks of one second stop just short of the limit of 60.
    for (int i = 0; i < 59; ++i) status.Tick(1);
    EXPECT_EQ(fired, 0);
    status.StopTickingTime();
    // Time passed while stopped is neither added nor does it clear the 59 seconds, so the single
    // tick after the restart lands exactly on 60.
    status.Tick(5);
    EXPECT_FLOAT_EQ(status.TimeElapsed(), 59);
    status.StartTickingTime();
    status.Tick(1);
    EXPECT_EQ(fired, 1);
    for (int i = 0; i < 100; ++i) status.Tick(1);
    EXPECT_EQ(fired, 1) << "raised once even while ticking stays on";

    Play::PlaySessionStatus zero;
    zero.timeLimit = 0;
    // Shares the counter with the first status, so a count that stays at 1 shows that this one
    // added nothing.
    zero.timeLimitReached.push_back([&] { ++fired; });
    zero.StartTickingTime();
    zero.Tick(1);
    EXPECT_EQ(fired, 1) << "a limit of 0 never fires";
}

class MemoryBoardTest : public PlayTest::PlayFixture {
protected:
    // Looked up on each call instead of being kept, because tests load the scene again midway.
    Tivolanti::UI::PlayMemoryController* Controller() {
        return SceneObject::FindObjectOfType<Tivolanti::UI::PlayMemoryController>();
    }
    // The tiles in play, in board order. Slots without a drawing or switched off are skipped,
    // while matched cards still count.
    std::vector<Tivolanti::UI::MemoryTile*> Dealt() {
        std::vector<Tivolanti::UI::MemoryTile*> out;
        for (auto& t : Controller()->Root()->tiles)
            if (t && t->Texture() && t->sceneObject().ActiveInHierarchy()) out.push_back(t.Get());
        return out;
    }
    // Opens the board with n picks and presses the timer button.
    void StartBoard(size_t n) {
        // Picks come before the load, since the board deals from them as it opens.
        Pick(n);
        ASSERT_TRUE(Load("PlayMemory"));
        // The opening animation has to finish before the cards can be checked as shown.
        StepSeconds(Controller()->TweensWaitTime() + 0.5f);
        for (auto* t : Dealt()) ASSERT_TRUE(t->AreCardsFrontFacing()) << "all cards are shown first";
        Tap(Controller()->Root()->timerButton->sceneObject());
        StepSeconds(0.5f);
        for (auto* t : Dealt()) ASSERT_FALSE(t->AreCardsFrontFacing());
    }
    // Gives both tiles of one drawing, pairs being numbered by first appearance. With a deal of A
    // B A C B C, pair 0 is slots 0 and 2, and pair 1 is slots 1 and 4. A pair number past the deal
    // throws from at().
    std::pair<Tivolanti::UI::MemoryTile*, Tivolanti::UI::MemoryTile*> PairOf(size_t pair) {
        std::map<Drawing*, std::vector<Tivolanti::UI::MemoryTile*>> by;
        // The map sorts by pointer value, which says nothing about the board, so the order of
        // appearance is kept separately.
        std::vector<Drawing*> order;
        for (auto* t : Dealt()) {
            if (!by.count(t->Texture())) order.push_back(t->Texture());
            by[t->Texture()].push_back(t);
        }
        auto& v = by[order.at(pair)];
        return {v.at(0), v.at(1)};
    }
    int FrontFacing() {
        int n = 0;
        for (auto* t : Dealt()) n += t->AreCardsFrontFacing();
        return n;
    }
};

TEST_F(MemoryBoardTest, TheTileAlbumGivesThePoolAndThreeTilesDealSixCardsEachTwice) {
    EXPECT_EQ(Config().TileDrawings().size(), 14u);
    Pick(3);
    ASSERT_TRUE(Load("PlayMemory"));
    StepSeconds(0.1f);
    auto dealt = Dealt();
    ASSERT_EQ(dealt.size(), 6u);
    std::map<Drawing*, int> count;
    for (auto* t : dealt) ++count[t->Texture()];
    ASSERT_EQ(count.size(), 3u);
    for (auto& [d, n] : count) EXPECT_EQ(n, 2) << d->DrawingName();
    int hidden = 0;
    // Looks at each slot's own switch: the six slots in use stay on and the others are turned off.
    for (auto& t : Controller()->Root()->tiles) hidden += !t->sceneObject().ActiveSelf();
    EXPECT_EQ(hidden, Scenes::MemoryBoardSlots - 6);
    // Without a painting the card shows the drawing's complete picture.
    auto* card = dealt[0]->Cards()[0].Get();
    ASSERT_NE(card->TileImage()->texture.Get(), nullptr);
    EXPECT_EQ(card->PictureSource(), dealt[0]->Texture()->CompleteOrHdDrawing());
    EXPECT_LE(card->TileImage()->texture->width(), 256) << "a card draws a small copy";
    EXPECT_EQ(Controller()->Root()->tileGridGroup->constraintCount, 3) << "the Easy board has three columns";
    // The deal is shuffled: across seeds the first card is not always the first pick.
    std::set<Drawing*> firsts;
    for (uint32_t seed = 1; seed < 12; ++seed) {
        // Seeded before the load because the shuffle happens while the board opens.
        Play::SeedPlayRandom(seed);
        ASSERT_TRUE(Load("PlayMemory"));
        StepSeconds(0.05f);
        firsts.insert(Dealt()[0]->Texture());
    }
    EXPECT_GT(firsts.size(), 1u);
}

TEST_F(MemoryBoardTest, MoreTilesThanSlotsDealOnlyWholePairsThatFit) {
    Pick(7);  // 14 cards for 12 slots
    ASSERT_TRUE(Load("PlayMemory"));
    StepSeconds(0.1f);
    auto dealt = Dealt();
    // Seven picks would need 14 cards. The 12 slots hold six pairs, so one pick is left out whole
    // instead of showing a single card.
    EXPECT_EQ(dealt.size(), 12u);
    std::map<Drawing*, int> count;
    for (auto* t : dealt) ++count[t->Texture()];
    for (auto& [d, n] : count) EXPECT_EQ(n, 2) << "every dealt card has its twin";
    EXPECT_TRUE(log.Contains("dealing 6 pairs"));
}

TEST_F(MemoryBoardTest, PressesOnFaceUpCardsAndRepeatsAreIgnoredAndAMismatchTurnsBothDown) {
    StartBoard(3);
    auto [a1, a2] = PairOf(0);
    auto [b1, b2] = PairOf(1);
    Tap(a1->sceneObject());
    StepSeconds(0.1f);
    EXPECT_TRUE(a1->AreCardsFrontFacing());
    auto* status = Controller()->sessionStatus.Get();
    EXPECT_EQ(status->FirstTile(), a1);
    // Without this rule a card could be taken as its own twin.
    Tap(a1->sceneObject());  // the same card again
    StepSeconds(0.1f);
    EXPECT_EQ(status->SecondTile(), nullptr);
    EXPECT_EQ(FrontFacing(), 1);
    Tap(b1->sceneObject());  // a mismatch
    StepSeconds(0.1f);
    EXPECT_EQ(FrontFacing(), 2);
    // b2 is the twin of b1, so a press that got through would leave a card up or a first tile set
    // after the wait. The next three checks rule out both.
    Tap(b2->sceneObject());  // pressed while the mismatch shows: ignored
    StepSeconds(1.2f);
    EXPECT_EQ(FrontFacing(), 0) << "both cards of a mismatch turn down";
    EXPECT_EQ(status->FirstTile(), nullptr);
    EXPECT_EQ(status->SecondTile(), nullptr);
    // A pair stays up.
    Tap(a1->sceneObject());
    StepSeconds(0.1f);
    Tap(a2->sceneObject());
    StepSeconds(0.6f);
    EXPECT_TRUE(a1->AreCardsFrontFacing());
    EXPECT_TRUE(a2->AreCardsFrontFacing());
    // A matched card must not become the first tile of a new try.
    Tap(a2->sceneObject());  // a face-up card
    StepSeconds(0.1f);
    EXPECT_EQ(status->FirstTile(), nullptr);
    EXPECT_EQ(FrontFacing(), 2);
}

TEST_F(MemoryBoardTest, ManyFingersAtOnceTurnUpAtMostTwoCards) {
    StartBoard(4);
    std::vector<Vector2> points;
    // All positions are gathered first so that the eight presses can go down together.
    for (auto* t : Dealt()) points.push_back(CenterOf(t->sceneObject()));
    TapAll(points);
    StepSeconds(0.1f);
    EXPECT_LE(FrontFacing(), 2);
    StepSeconds(1.5f);
    EXPECT_TRUE(FrontFacing() == 0 || FrontFacing() == 2) << "a mismatch turns down, a pair stays";
}

TEST_F(MemoryBoardTest, AWholeGameWonByScriptedTouchesOpensTheVictoryPopupAfterOneSecond) {
    input->SetPointer(ScriptedInput::Pointer::Touch);
    StartBoard(4);
    EXPECT_EQ(Controller()->Root()->tileGridGroup->constraintCount, 4);
    // One mismatch first, then every pair.
    auto [a1, a2] = PairOf(0);
    auto [b1, b2] = PairOf(1);
    Tap(a1->sceneObject());
    Tap(b1->sceneObject());
    // Waits until the mismatch has turned down, as presses made while it shows are ignored.
    StepSeconds(1.2f);
    Shot("memory-playing");
    // Matched tiles stay in Dealt(), so p keeps naming the same pair as the board fills up.
    for (size_t p = 0; p < 4; ++p) {
        auto [x, y] = PairOf(p);
        Tap(x->sceneObject());
        StepSeconds(0.1f);
        Tap(y->sceneObject());
        StepSeconds(0.5f);
    }
    EXPECT_EQ(FrontFacing(), 8);
    EXPECT_FALSE(Controller()->sessionStatus->IsTimeTicking()) << "a won game stops the clock";
    EXPECT_EQ(Controller()->OpenPopup(), nullptr) << "the victory popup waits a second";
    // The last tap was 0.5 seconds ago; 0.6 more makes 1.1 and passes the one-second wait.
    StepSeconds(0.6f);
    ASSERT_NE(Controller()->OpenPopup(), nullptr);
    Shot("memory-won");
    EXPECT_EQ(Controller()->OpenPopup()->Title(), Localization::Get("PlayMemory.VictoryTitle"));
    // Confirm replays the board with the same picks.
    SceneObject* confirm = Controller()->OpenPopup()->sceneObject().FindChild("Card/Confirm");
    ASSERT_NE(confirm, nullptr);
    StepSeconds(0.3f);
    Tap(*confirm);
    StepSeconds(0.5f);
    ASSERT_EQ(ActiveScene(), "PlayMemory");
    // Four picks deal eight cards again, so the picks outlive the replay.
    EXPECT_EQ(Dealt().size(), 8u);
}

TEST_F(MemoryBoardTest, TheClockRunningOutOpensTheDefeatPopupOnce) {
    StartBoard(3);
    auto* status = Controller()->sessionStatus.Get();
    auto [a1, a2] = PairOf(0);
    // Leaves one card up, so the time runs out in the middle of a try.
    Tap(a1->sceneObject());
    StepSeconds(status->TimeLimit() + 1);
    ASSERT_NE(Controller()->OpenPopup(), nullptr);
    EXPECT_EQ(Controller()->OpenPopup()->Title(), Localization::Get("PlayMemory.DefeatTitle"));
    auto* first = Controller()->OpenPopup();
    // Called directly instead of tapped, so the press reaches the tile whatever the popup covers.
    a2->WasPressed();  // a card pressed after the time ran out: no reveal state any more
    StepSeconds(2);
    EXPECT_EQ(Controller()->OpenPopup(), first);
    EXPECT_FALSE(a2->AreCardsFrontFacing());
    EXPECT_EQ(SceneObject::FindObjectsOfType<Tivolanti::UI::AlertPopupController>().size(), 1u) << "one defeat popup";
    Shot("memory-lost");
}

}  // namespace
