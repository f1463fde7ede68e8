/*
 * Drives the tile selection screen with scripted input: scrolling the pool, dragging tiles onto
 * the slots, giving them back and going on to the board. The picks live in the play configuration,
 * and the screen builds its slots and pool from them when the scene loads. Some tests therefore
 * write picks there and load again instead of dragging. Later tests enter the games from the main
 * menu and check the hand cursor with and without a mouse.
 */
#include "platform/core/Time.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PreferenceStore.h"
#include "play/PlaySelection.h"
#include "play/PlayTestSupport.h"
#include "platform/input/Cursor.h"
#include "platform/input/InputSystem.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"

using namespace Platform;
using namespace Tivolanti;
using Tivolanti::UI::MemoryTile;
using Tivolanti::UI::PlayController;

namespace {

class PlaySelectionTest : public PlayTest::PlayFixture {
protected:
    PlayController* Controller() { return SceneObject::FindObjectOfType<PlayController>(); }
    // Earlier picks are cleared before the load, because the screen reads them as it opens. Each
    // test then starts with empty slots and a full pool.
    void Open() {
        Config().SelectedTileDrawings().clear();
        ASSERT_TRUE(Load("Play"));
        StepSeconds(0.6f);
    }
    // The index counts only tiles still in the pool, so it shifts after a pick. An index past the
    // end throws.
    MemoryTile* PoolTile(size_t i) { return Controller()->PoolTiles().at(i); }
    Vector2 DropPoint() { return CenterOf(Controller()->Root()->selectedTilesDropTarget->sceneObject()); }
    // Lifts the pool tile and drops it at `to`.
    void DragUp(MemoryTile* tile, Vector2 to) {
        Vector2 from = CenterOf(tile->sceneObject());
        // The path goes straight up first: a drag that starts sideways scrolls the pool instead of
        // lifting a tile.
        input->Drag({from, {from.x, from.y + 60}, to}, 24);
        StepSeconds(0.1f);
    }
    // Reads the configuration, not the slots on screen, so it shows what was really stored.
    std::vector<std::string> Picked() {
        std::vector<std::string> out;
        for (Drawing* d : Config().SelectedDrawings()) out.push_back(d->DrawingName());
        return out;
    }
};

TEST_F(PlaySelectionTest, ASwipeScrollsThePoolAndADropOutsideDestroysOnlyTheCopy) {
    Open();
    ASSERT_EQ(Controller()->PoolTiles().size(), 14u);
    auto* content = Controller()->Root()->tilePoolScrollRect->content.Get();
    const float before = content->anchoredPosition().x;
    Vector2 from = CenterOf(PoolTile(3)->sceneObject());
    // 400 across against 6 up is clearly sideways, so the pool scrolls and nothing is lifted.
    input->Drag({from, {from.x - 400, from.y + 6}}, 20);
    StepSeconds(0.3f);
    EXPECT_LT(content->anchoredPosition().x, before - 100) << "a horizontal swipe on a tile scrolls the pool";
    EXPECT_TRUE(Picked().empty());

    // Lets the scroll come to rest so that the positions read below still hold when the press
    // lands.
    StepSeconds(1.0f);
    MemoryTile* tile = nullptr;  // one in view after the scroll
    // The swipe may have carried the earlier tile out of view, so this takes the first one well
    // inside the left and right edges.
    for (auto* t : Controller()->PoolTiles())
        if (float x = CenterOf(t->sceneObject()).x; !tile && x > 150 && x < 1130) tile = t;
    ASSERT_NE(tile, nullptr);
    Vector2 start = CenterOf(tile->sceneObject());
    input->Press(start);
    // Eight moves of 15 climb 120 in all. The pointer stays down, so the state in mid-drag can be
    // checked.
    for (int i = 1; i <= 8; ++i) input->MoveTo({start.x, start.y + 15.0f * float(i)});
    ASSERT_NE(Controller()->DraggedTileSceneObject(), nullptr) << "an upward drag lifts a copy";
    EXPECT_EQ(Controller()->DraggedPoolTile(), tile);
    EXPECT_FALSE(tile->Cards()[0]->sceneObject().ActiveSelf()) << "the lifted tile's own card hides";
    input->MoveTo({start.x + 300, start.y + 140});  // still below the slots
    input->Release();
    StepSeconds(0.1f);
    EXPECT_EQ(Controller()->DraggedTileSceneObject(), nullptr);
    EXPECT_TRUE(Picked().empty());
    EXPECT_EQ(Controller()->PoolTiles().size(), 14u) << "only the copy is gone";
    EXPECT_TRUE(tile->Cards()[0]->sceneObject().ActiveSelf());
}

TEST_F(PlaySelectionTest, ADropOnTheSlotsPicksAndWithoutTheDrawingSceneTheScreenStays) {
    Open();
    Drawing* first = PoolTile(0)->Texture();
    DragUp(PoolTile(0), DropPoint());
    // The pick is stored although the next scene cannot open: this test, unlike the next one, does
    // not register the drawing scene.
    ASSERT_EQ(Picked(), std::vector<std::string>{first->DrawingName()});
    EXPECT_EQ(Drawings::AlbumCoordinator::SharedAlbumCoordinator()->CurrentDrawing(), first);
    EXPECT_TRUE(log.Contains("PlayDrawing")) << "the missing drawing scene is logged";
    StepSeconds(0.5f);
    EXPECT_EQ(ActiveScene(), "Play");
    EXPECT_EQ(Controller()->Root()->selectedTiles[0]->Texture(), first);
    EXPECT_EQ(Controller()->PoolTiles().size(), 13u);
    // Proceeding needs an exact setup, but the label shows the next one that fits: a single pick
    // already reads Easy, the setup for 3, while the button stays off.
    EXPECT_FALSE(Controller()->Root()->proceedButton->interactable);
    EXPECT_TRUE(Controller()->Root()->easyText->sceneObject().ActiveSelf());
}

TEST_F(PlaySelectionTest, PicksWhileTheDrawingSceneLoadsAreIgnored) {
    // Needed for the load to start at all, and it has to start for the second press to meet a
    // pending one.
    Scenes::RegisterPlayDrawingScene();
    Open();
    MemoryTile* a = PoolTile(0);
    Drawing* first = a->Texture();
    MemoryTile* b = PoolTile(1);
    // Calls the handler directly with no step in between, so both presses fall in one frame,
    // before the scene can change.
    Controller()->Root()->PoolTileWasPressed(a);
    Controller()->Root()->PoolTileWasPressed(b);  // the second finger, same frame
    EXPECT_EQ(Picked().size(), 1u);
    EXPECT_TRUE(Controller()->LoadPending());
    ASSERT_TRUE(RunUntilScene("PlayDrawing", 2));
    StepSeconds(0.2f);
    auto* painter = SceneObject::FindObjectOfType<Scenes::PlayDrawingRootController>();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->drawing.Get(), first) << "one load, on the first pick";
    // Back on the screen the pick is in its slot and out of the pool.
    ASSERT_TRUE(Load("Play"));
    StepSeconds(0.3f);
    EXPECT_EQ(Controller()->Root()->selectedTiles[0]->Texture()->DrawingName(), Picked()[0]);
    EXPECT_EQ(Controller()->PoolTiles().size(), 13u);
}

TEST_F(PlaySelectionTest, SlotsGiveTilesBackAndOnlyAnExactSetupProceedsToTheBoard) {
    Open();
    // Picks as the drawing scene hands back: straight into the configuration.
    for (size_t i = 0; i < 4; ++i) Config().SelectedTileDrawings().emplace_back(Config().TileDrawings()[i]);
    ASSERT_TRUE(Load("Play"));
    StepSeconds(0.6f);
    auto* r = Controller()->Root();
    EXPECT_TRUE(r->proceedButton->interactable) << "4 is an exact setup";
    EXPECT_TRUE(r->averageText->sceneObject().ActiveSelf());
    // Writing to the configuration does not refresh the open screen, hence the load that follows.
    Config().SelectedTileDrawings().emplace_back(Config().TileDrawings()[4]);
    ASSERT_TRUE(Load("Play"));
    StepSeconds(0.6f);
    // The load built a new screen, so the old root must not be used any more.
    r = Controller()->Root();
    EXPECT_FALSE(r->proceedButton->interactable) << "5 is not";
    // Five picks round up to the setup for 6, which is the Hard one.
    EXPECT_TRUE(r->hardText->sceneObject().ActiveSelf());
    EXPECT_FALSE(r->averageText->sceneObject().ActiveSelf());
    // Tapping the second slot returns its tile to the end of the pool; later picks move forward.
    Drawing* second = r->selectedTiles[1]->Texture();
    // Both drawings are read before the tap, because the tap moves them. Picks 0 1 2 3 4 become 0
    // 2 3 4, which puts the third in slot 1 and leaves slot 4 empty.
    Drawing* third = r->selectedTiles[2]->Texture();
    Tap(r->selectedTiles[1]->sceneObject());
    StepSeconds(0.2f);
    EXPECT_EQ(Controller()->PoolTiles().back()->Texture(), second);
    EXPECT_EQ(r->selectedTiles[1]->Texture(), third);
    EXPECT_EQ(r->selectedTiles[4]->Texture(), nullptr);
    // Four picks are left, an exact setup again.
    EXPECT_TRUE(r->proceedButton->interactable);
    Tap(r->proceedButton->sceneObject());
    ASSERT_TRUE(RunUntilScene("PlayMemory", 3));
    StepSeconds(0.2f);
    int cards = 0;
    // Counts only tiles that carry a drawing, as unused slots have none. Four picks make eight
    // cards.
    for (auto* t : SceneObject::FindObjectsOfType<MemoryTile>()) cards += t->Texture() != nullptr;
    EXPECT_EQ(cards, 8);
}

}  // namespace

namespace {

class PlayFromMenuTest : public PlayTest::PlayFixture {};

TEST_F(PlayFromMenuTest, TheMenuOpensTheTileSelectionAndTheChallenge) {
    PlayerPrefs::SetString("PrivacyConsent", "False");
    // Each name serves as both the menu button and the scene it opens. Challenge comes last
    // because the checks after the loop run in that scene.
    for (const char* game : {"Play", "Challenge"}) {
        SCOPED_TRACE(game);
        ASSERT_TRUE(Load("MainMenu"));
        StepSeconds(0.8f);
        SceneObject* button = FindPath("MainMenu", std::string("Content/") + game);
        ASSERT_NE(button, nullptr);
        Tap(*button);
        EXPECT_TRUE(RunUntilScene(game, 3)) << "ended on " << ActiveScene();
    }
    StepSeconds(0.5f);
    EXPECT_LT(Time::timeScale(), 0.001f) << "the challenge waits for its start button";
    // Game time stands still here, so leaving must not depend on it. The scale has to be back at 1
    // afterwards, or the menu would stay frozen too.
    input->PressKey(KeyCode::Escape);  // the device back key leaves the frozen match
    EXPECT_TRUE(RunUntilScene("MainMenu", 3)) << "ended on " << ActiveScene();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace

namespace {

// Takes over Open, PoolTile and the other helpers under a test name of its own.
class PlayCursorTest : public PlaySelectionTest {};

TEST_F(PlayCursorTest, WithAMouseTheHandCursorShowsOnHoverAndWhileDragging) {
    // Set before the screen opens, so that it starts with a mouse already present.
    InputSystem::SetMousePresent(true);
    Open();
    PlayController* c = Controller();
    ASSERT_NE(c->openHandCursor.Texture(), nullptr) << "the cursor picture from the content";
    ASSERT_NE(c->closedHandCursor.Texture(), nullptr);
    EXPECT_NE(c->openHandCursor.Texture(), c->closedHandCursor.Texture()) << "an open and a closed hand";
    // content/ui/ui.json: the palm of a 128-pixel hand at (64, 80), shown 48 pixels across.
    EXPECT_EQ(c->openHandCursor.PixelOffset(), Vector3(24, 30, 0));
    EXPECT_EQ(Cursor::texture(), nullptr);
    const Vector2 at = CenterOf(PoolTile(0)->sceneObject());
    input->Hover(at);
    StepSeconds(0.1f);
    // The pointer gets the tinted picture, so the comparison is with that one and not with
    // Texture().
    EXPECT_EQ(Cursor::texture(), c->openHandCursor.TintedTexture()) << "over a tile";
    input->Press(at);
    for (int i = 1; i <= 8; ++i) input->MoveTo({at.x, at.y + 15.0f * float(i)});
    ASSERT_NE(c->DraggedTileSceneObject(), nullptr);
    EXPECT_EQ(Cursor::texture(), c->closedHandCursor.TintedTexture()) << "while a copy is dragged";
    input->MoveTo({at.x + 300, 760});
    input->Release();
    StepSeconds(0.1f);
    input->Hover({1260, 780});
    StepSeconds(0.1f);
    EXPECT_EQ(Cursor::texture(), nullptr) << "away from the tiles the system arrow is back";
}

TEST_F(PlayCursorTest, WithoutAMouseThePointerIsLeftAlone) {
    InputSystem::SetMousePresent(false);
    Open();
    const Vector2 at = CenterOf(PoolTile(0)->sceneObject());
    input->Press(at);
    // The same upward drag that brings up the closed hand when a mouse is present.
    for (int i = 1; i <= 8; ++i) input->MoveTo({at.x, at.y + 15.0f * float(i)});
    EXPECT_EQ(Cursor::texture(), nullptr);
    input->Release();
}

}  // namespace
