/*
 * Checks the sand match at two levels: the arithmetic that fills one side's field, and whole
 * matches played in the loaded scene with injected touches. The field tests call ColorField
 * directly and read the row values and the painted texture. The scene tests go through Open, which
 * loads the scene with a notification recorder already listening, then Begin, which presses the
 * start button and waits out the countdown, and then ChooseColours before HoldPens. Waits are
 * taken from the controller's and the sides' own settings where these exist.
 */
#include <cmath>

#include "foundation/NotificationCenter.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider2D.h"
#include "play/Challenge.h"
#include "play/PlayTestSupport.h"

using namespace Platform;
using namespace Tivolanti;
using Tivolanti::UI::ChallengeCanvasController;
using Tivolanti::UI::ChallengePen;
using Tivolanti::UI::ChallengePlayer;
using Tivolanti::UI::ChallengeProjectile;

namespace {

// Keeps every mini-game notification it hears, with its payload.
class NotificationRecorder : public Component {
public:
    // The name registered here must be the one Listen passes to AddSubscriber, since messages are
    // delivered by that string.
    NotificationRecorder() { RegisterMessage("Heard", &NotificationRecorder::Heard); }
    void Listen() {
        for (const char* n : {"MiniGameStarted", "MiniGameFinished", "MiniGameTimedOut"})
            Mervanta::Utilities::NotificationCenter::DefaultCenter()->AddSubscriber(this, n, "Heard");
    }
    // Only a StringNotification has its payload kept, added after a colon, as in
    // MiniGameFinished:PlayerOne. Other notifications are kept by name alone.
    void Heard(Mervanta::Utilities::Notification* n) {
        std::string entry = n->Name();
        if (auto* s = dynamic_cast<Mervanta::Utilities::StringNotification*>(n)) entry += ":" + s->NotificationString();
        heard.push_back(entry);
    }
    std::vector<std::string> heard;
};

class ChallengeFieldTest : public PlayTest::PlayFixture {
protected:
    ChallengePlayer& Player(bool reverse = false) {
        SceneObject& o = SceneObject::Create("Side");
        auto& p = o.AddComponent<ChallengePlayer>();
        p.needReverseFieldFilling = reverse;
        p.SetupField(Color::White(), 200);
        return p;
    }
    static AnimationCurve Full() { return AnimationCurve({Keyframe(0, 1), Keyframe(1, 1)}); }
    static AnimationCurve Falling() { return AnimationCurve({Keyframe(0, 1), Keyframe(1, 0)}); }
    // Counts the pixels of a row that are no longer white. Red paint is found by its green falling
    // below 255 and blue paint by its red; a paint with both at 255 would be missed.
    static int Painted(Texture2D* t, int row) {
        int n = 0;
        for (int x = 0; x < t->width(); ++x) n += t->GetPixel32(x, row).r != 255 || t->GetPixel32(x, row).g != 255;
        return n;
    }
};

// A row takes m x value x weight: 20 x 1 x 1 = 20, and with value 0.3 it is 6. Each part uses a
// new side, because a second call on the same field would start from rows that are already filled.
TEST_F(ChallengeFieldTest, OnePointOfTenOnTwoHundredPixelsIsTwentyPixelsAndTheFirstPointIsUndamped) {
    auto& p = Player();
    const float m = 200.0f / 10.0f;
    // Score 1 (S = 1, so k = 0): every row takes m × v × weight.
    p.ColorField(Color::Red(), 0, m, Full(), 1, 0.5f, 1);
    for (float v : p.FieldRowsValues()) ASSERT_FLOAT_EQ(v, 20);
    EXPECT_EQ(Painted(p.FieldTexture(), 0), 21) << "n + 1 pixels from column 0";
    // With the falling curve the row at the impact takes the full 20, rows away from it less.
    auto& q = Player();
    q.ColorField(Color::Red(), 0, m, Falling(), 1, 0.5f, 1);
    // Impact 0 is the middle of the field, row 100. Row 150 lies halfway to the edge and has to
    // get something between 0 and 20.
    EXPECT_FLOAT_EQ(q.FieldRowsValues()[100], 20);
    EXPECT_LT(q.FieldRowsValues()[150], 20);
    EXPECT_GT(q.FieldRowsValues()[150], 0);
    // A thinned grain is worth its value.
    auto& t = Player();
    t.ColorField(Color::Red(), 0, m, Full(), 1, 0.5f, 0.3f);
    EXPECT_FLOAT_EQ(t.FieldRowsValues()[7], 6);
}

// k is what the scorer's earlier points are worth, m x (S - 1): 0, 20 and 40 for scores 1, 2 and
// 3. The repeated score 2 finds rows at 40 against k = 20 and adds nothing; score 3 raises k to
// 40, so the same rows take sand again.
TEST_F(ChallengeFieldTest, RowsFarAheadOfTheScorersEarlierPointsTakeNoSand) {
    auto& p = Player();
    const float m = 20;
    p.ColorField(Color::Red(), 0, m, Full(), 1, 0.5f, 1);  // rows at 20
    p.ColorField(Color::Red(), 0, m, Full(), 2, 0.5f, 1);  // k = 20, no surplus: rows at 40
    EXPECT_FLOAT_EQ(p.FieldRowsValues()[0], 40);
    p.ColorField(Color::Red(), 0, m, Full(), 2, 0.5f, 1);  // 100 % ahead of k = 20
    EXPECT_FLOAT_EQ(p.FieldRowsValues()[0], 40) << "a row 50 % or more ahead takes nothing";
    p.ColorField(Color::Red(), 0, m, Full(), 3, 0.5f, 1);  // k = 40: a = 0 again
    EXPECT_FLOAT_EQ(p.FieldRowsValues()[0], 60);
}

TEST_F(ChallengeFieldTest, AnImpactAtTheEndOfTheGoalLineGivesTheFarRowsTheCurvesEndValue) {
    auto& p = Player();
    p.ColorField(Color::Red(), 1, 20, Falling(), 1, 0.5f, 1);
    EXPECT_NEAR(p.FieldRowsValues()[199], 20, 0.5f);
    EXPECT_FLOAT_EQ(p.FieldRowsValues()[10], 0) << "beyond the curve's reach the curve's end value (0), not 20";
    EXPECT_EQ(Painted(p.FieldTexture(), 10), 0);
}

TEST_F(ChallengeFieldTest, AFullRowStaysInsideTheFieldAndAReversedFieldFillsFromItsLastColumn) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "forward");
        auto& p = Player(reverse);
        // Thirty points of 20 would be 600 columns, three times the width; the row is full after
        // ten. Painting n + 1 pixels would then mean 201, which the row has no room for, so the
        // painted count must stop at 200.
        for (int s = 1; s <= 30; ++s) p.ColorField(Color::Blue(), 0, 20, Full(), float(s), 0.5f, 1);
        EXPECT_FLOAT_EQ(p.FieldRowsValues()[50], 200) << "capped at the width";
        EXPECT_EQ(Painted(p.FieldTexture(), 50), 200);
        EXPECT_EQ(p.FieldTexture()->GetPixels32().size(), 200u * 200u);
        auto& first = Player(reverse);
        first.ColorField(Color::Blue(), 0, 20, Full(), 1, 0.5f, 1);
        Texture2D* t = first.FieldTexture();
        // One point paints 21 of the 200 columns, so the opposite end is still white and shows
        // from which side the filling began.
        const int painted = reverse ? 199 : 0, untouched = reverse ? 0 : 199;
        EXPECT_NE(t->GetPixel32(painted, 3).r, 255);
        EXPECT_EQ(t->GetPixel32(untouched, 3).r, 255);
    }
}

class ChallengeSceneTest : public PlayTest::PlayFixture {
protected:
    ChallengeCanvasController* Match() { return SceneObject::FindObjectOfType<ChallengeCanvasController>(); }
    void Open() {
        SceneObject& o = SceneObject::Create("Recorder");
        // The recorder is made before the scene loads and kept across the load, because the first
        // MiniGameStarted is sent before Open returns.
        DontDestroyOnLoad(o);
        recorder = &o.AddComponent<NotificationRecorder>();
        recorder->Listen();
        ASSERT_TRUE(Load("Challenge"));
        StepSeconds(0.5f);
    }
    void Begin() {
        EXPECT_LT(Time::timeScale(), 0.001f) << "game time stands still until the start button";
        Tap(Match()->matchStartButton->sceneObject());
        EXPECT_EQ(Time::timeScale(), 1.0f);
        StepSeconds(Match()->startingTime + 0.2f);
        ASSERT_TRUE(Match()->GameStarted());
    }
    // Finger `finger` taps the side's asked-for colour.
    Vector2 NeededColourPoint(ChallengePlayer* p) { return CenterOf(p->NeededColor()->sceneObject()); }
    // Holds the pen with a finger for `seconds`, wiggling so the pen keeps firing.
    void HoldPens(const std::vector<ChallengePlayer*>& players, float seconds) {
        std::vector<Vector2> at;
        // Finger i belongs to players[i]. The touches all begin before the one Step, so the
        // players start firing in the same frame.
        for (size_t i = 0; i < players.size(); ++i) {
            at.push_back(CenterOf(players[i]->shootingPen->sceneObject()));
            InputSystem::InjectTouch(int(i), TouchPhase::Began, at[i]);
        }
        engine->Step(1.0f / 60);
        // With seconds = 0 the loop is skipped and the touch lasts for the Began step alone, which
        // fires a single grain per pen.
        int frames = int(seconds * 60);
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < players.size(); ++i)
                InputSystem::InjectTouch(int(i), TouchPhase::Moved, at[i] + Vector2(0, (f % 2) ? 2.0f : -2.0f));
            engine->Step(1.0f / 60);
        }
        for (size_t i = 0; i < players.size(); ++i) InputSystem::InjectTouch(int(i), TouchPhase::Ended, at[i]);
        engine->Step(1.0f / 60);
    }
    void ChooseColours(const std::vector<ChallengePlayer*>& players) {
        StepSeconds(0.5f);  // a page slide has finished
        std::vector<Vector2> points;
        for (auto* p : players) points.push_back(NeededColourPoint(p));
        TapAll(points);
    }
    NotificationRecorder* recorder = nullptr;
};

// Wide and upright: an upright screen shows the stage shrunk, and the grains,
// goals and fingers work the same in its units.
class ChallengeMatchAtSize : public ChallengeSceneTest, public ::testing::WithParamInterface<Vector2Int> {};

TEST_P(ChallengeMatchAtSize, AWholeMatchByTwoPlayersWithManyFingersEndsWithTheFirstToTenAndARematch) {
    Renderer::SetScreenSize(GetParam().x, GetParam().y);
    Open();
    // Every side's colours, pen and field on the screen, and the colours clear of
    // every field and pen (a pen's nozzle touches its own field by design).
    std::vector<std::pair<std::string, Rect>> parts;
    // parts holds the rectangles already seen, so each new one is compared with the earlier ones
    // and no pair comes up twice. Pairs without a Colours part are skipped.
    for (ChallengePlayer* p : {Match()->playerOne.Get(), Match()->playerTwo.Get()})
        for (SceneObject* o : {p->sceneObject().FindChild("Colours"), p->sceneObject().FindChild("Field"),
                               &p->shootingPen->sceneObject()}) {
            ASSERT_NE(o, nullptr);
            Vector3 c[4];
            o->rectTransform()->GetWorldCorners(c);
            const Rect r(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
            const std::string name = p->sceneObject().Name() + "/" + o->Name();
            EXPECT_TRUE(r.xMin() >= 0 && r.xMax() <= float(GetParam().x) && r.yMin() >= 0 &&
                        r.yMax() <= float(GetParam().y))
                << name << " is on the screen";
            for (const auto& [other, q] : parts) {
                if (o->Name() != "Colours" && !other.ends_with("/Colours")) continue;
                // An overlap counts only when it exceeds 1 in both directions: 30 wide and 0.5
                // high passes, so edges that meet or round a little over each other are accepted.
                EXPECT_FALSE(std::min(r.xMax(), q.xMax()) - std::max(r.xMin(), q.xMin()) > 1 &&
                             std::min(r.yMax(), q.yMax()) - std::max(r.yMin(), q.yMin()) > 1)
                    << name << " lies over " << other;
            }
            parts.push_back({name, r});
        }
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"MiniGameStarted"});
    Begin();
    ChallengePlayer* one = Match()->playerOne.Get();
    ChallengePlayer* two = Match()->playerTwo.Get();
    EXPECT_FLOAT_EQ(Match()->ColumnsToDrawForEachPoint(), 20);
    // Both pick their colour at once; only player one shoots.
    for (int round = 0; round < 6 && !Match()->GameEnded(); ++round) {
        ChooseColours({one, two});
        ASSERT_TRUE(one->shootingPen->CanShoot());
        HoldPens({one}, 1.0f);
        StepSeconds(2.0f);  // the grains land
    }
    ASSERT_TRUE(Match()->GameEnded());
    EXPECT_GE(one->Points(), 10);
    EXPECT_EQ(two->Points(), 0);
    EXPECT_GT(two->FieldRowsValues()[100], 0) << "player one's sand piles up on player two's field";
    EXPECT_LT(Time::timeScale(), 0.001f) << "a decided match freezes the game";
    EXPECT_EQ(one->endGameMessageLabel->text, Localization::Get("Challenge.Win"));
    EXPECT_EQ(two->endGameMessageLabel->text, Localization::Get("Challenge.Loss"));
    ASSERT_EQ(recorder->heard.size(), 2u);
    EXPECT_EQ(recorder->heard[1], "MiniGameFinished:PlayerOne");
    Shot("challenge-won");

    // The rematch question comes in unscaled time although the game is frozen.
    StepSeconds(Match()->rematchPopupDelay + 0.5f);
    auto* popup = Match()->playRematchAlert.Get();
    ASSERT_TRUE(popup->IsOpen());
    Tap(*popup->sceneObject().FindChild("Card/Confirm"));
    Tap(*popup->sceneObject().FindChild("Card/Confirm"));  // a second press of the closing question
    StepSeconds(0.3f);
    EXPECT_EQ(recorder->heard.size(), 3u) << "one start per confirmation";
    EXPECT_EQ(recorder->heard.back(), "MiniGameStarted");
    EXPECT_FALSE(Match()->GameEnded());
    // one and two were taken before the rematch and are still used, so a rematch has to clear the
    // same two sides in place. Reloading the scene would leave these pointers dangling.
    EXPECT_EQ(one->Points(), 0);
    EXPECT_EQ(two->FieldRowsValues()[100], 0);
    StepSeconds(Match()->startingTime + 0.2f);
    EXPECT_TRUE(Match()->GameStarted());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChallengeMatchAtSize,
                         ::testing::Values(Vector2Int{1280, 800}, Vector2Int{800, 1280}, Vector2Int{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

TEST_F(ChallengeSceneTest, EqualPointsWhenTheTimeRunsOutAreATieAndLeavingRestoresTheGameClock) {
    Open();
    // Shortened after the scene has loaded and before the start button is pressed. Nobody shoots,
    // so the score is 0 to 0 when the 3 s are up.
    Match()->matchTime = 3;
    Begin();
    StepSeconds(3.2f);
    ASSERT_TRUE(Match()->GameEnded());
    EXPECT_EQ(recorder->heard.back(), "MiniGameTimedOut:Tied");
    EXPECT_EQ(Match()->playerOne->endGameMessageLabel->text, Localization::Get("Challenge.Tie"));
    EXPECT_EQ(Match()->playerTwo->endGameMessageLabel->text, Localization::Get("Challenge.Tie"));
    StepSeconds(Match()->rematchPopupDelay + 0.5f);
    Tap(*Match()->playRematchAlert->sceneObject().FindChild("Card/Deny"));
    EXPECT_TRUE(RunUntilScene("MainMenu", 2)) << "the scene change runs while the game clock is frozen";
    // The time scale outlives the scene, so leaving has to put it back or the next scene would
    // stand still.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(ChallengeSceneTest, GrainsOfTheTwoPlayersDestroyEachOtherAndNeitherScores) {
    Open();
    Begin();
    ChallengePlayer* one = Match()->playerOne.Get();
    ChallengePlayer* two = Match()->playerTwo.Get();
    ChooseColours({one, two});
    HoldPens({one, two}, 0);  // one grain each, at the same height
    EXPECT_EQ(one->projectilesContainer->ChildCount(), 1u);
    EXPECT_EQ(two->projectilesContainer->ChildCount(), 1u);
    StepSeconds(2.5f);
    // Two checks are needed together: no points means that no grain scored on a field, and no
    // children left means that none is still in flight.
    EXPECT_EQ(one->Points(), 0);
    EXPECT_EQ(two->Points(), 0);
    EXPECT_EQ(one->projectilesContainer->ChildCount() + two->projectilesContainer->ChildCount(), 0u)
        << "every grain met one of the other side";
}

TEST_F(ChallengeSceneTest, HoldingThePenPastTheThresholdThinsTheStreamAndTheGrainsValue) {
    Open();
    Begin();
    ChallengePlayer* one = Match()->playerOne.Get();
    ChallengePen* pen = one->shootingPen.Get();
    Match()->pointsToWin = 1000;  // keep the match running
    ChooseColours({one});
    std::vector<float> values;
    HoldPens({one}, 0.1f);
    EXPECT_EQ(pen->StreamSize(), 1.0f);
    // Hold longer than the full-value grains last and the thinning time.
    Vector2 at = CenterOf(pen->sceneObject());
    // HoldPens is not used here because it lifts the finger at the end, and lifting resets the
    // count and ends the stream that the checks below read.
    InputSystem::InjectTouch(0, TouchPhase::Began, at);
    engine->Step(1.0f / 60);
    for (int f = 0; f < int((pen->sandReductionTime + 1.5f) * 60); ++f) {
        InputSystem::InjectTouch(0, TouchPhase::Moved, at + Vector2(0, (f % 2) ? 2.0f : -2.0f));
        engine->Step(1.0f / 60);
    }
    EXPECT_GT(pen->ProjectilesFired(), pen->projectilesFiredThreshold);
    EXPECT_FLOAT_EQ(pen->StreamSize(), pen->sandMinSize);
    for (auto& child : one->projectilesContainer->Children())
        if (auto* g = child->GetComponent<ChallengeProjectile>()) values.push_back(g->pointValue);
    ASSERT_FALSE(values.empty());
    // The last child is taken as the newest grain, which relies on new grains being added at the
    // end of the container.
    EXPECT_FLOAT_EQ(values.back(), pen->sandMinSize) << "late grains score the thinned value";
    InputSystem::InjectTouch(0, TouchPhase::Ended, at);
    engine->Step(1.0f / 60);
    EXPECT_EQ(pen->ProjectilesFired(), 0);
    EXPECT_FALSE(pen->StreamOn());
}

TEST_F(ChallengeSceneTest, FastTapsOnTheAskedForColourScheduleOneChange) {
    Open();
    Begin();
    ChallengePlayer* one = Match()->playerOne.Get();
    ChooseColours({one});
    // ChooseColours has already tapped the right colour once, so the five taps below come on top
    // of that one and must not add changes of their own.
    auto* asked = one->NeededColor();
    for (int i = 0; i < 5; ++i) TapAll({CenterOf(asked->sceneObject())});
    EXPECT_TRUE(one->IsInvoking("ManageColorChange"));
    StepSeconds(one->colorChangeTime + one->maxColorChangeTimeRandomizer + 0.5f);
    EXPECT_NE(one->NeededColor(), asked) << "the asked-for colour changed";
    EXPECT_FALSE(one->IsInvoking("ManageColorChange")) << "no burst of further changes";
}

}  // namespace
