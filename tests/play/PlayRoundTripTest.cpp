// The trip a child makes from the menu: pick a tile, paint it in the
// play-drawing scene, come back with it in its slot, and play memory with the
// painting on the cards. All through injected input on the real scenes.
#include <set>

#include "catalogue/AlbumCoordinator.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Transform.h"
#include "platform/storage/PreferenceStore.h"
#include "play/MemoryTile.h"
#include "play/PlaySelection.h"
#include "play/PlayTestSupport.h"
#include "projects/ProjectCoordinator.h"
#include "regions/ImageRegionProcessor.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Material.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "painting/TexturePaintScript.h"

using namespace Platform;
using namespace Tivolanti;
using Tivolanti::UI::MemoryTile;
using Tivolanti::UI::PlayController;

namespace {

bool Reddish(const Color32& c) { return c.a > 128 && c.r > 150 && c.g < 110 && c.b < 110; }

int CountReddish(const Texture2D* t) {
    int n = 0;
    if (t)
        for (const Color32& c : t->GetPixels32()) n += Reddish(c);
    return n;
}

class PlayRoundTripTest : public PlayTest::PlayFixture {
protected:
    PlayRoundTripTest() {
        Scenes::RegisterPlayDrawingScene();
        // The painting's preview picture is drawn by the renderer.
        Renderer::Install(*engine);
        PlayerPrefs::SetString("PrivacyConsent", "False");
    }
    PlayController* Controller() { return SceneObject::FindObjectOfType<PlayController>(); }
    Scenes::DrawingRootController* Painter() { return SceneObject::FindObjectOfType<Scenes::DrawingRootController>(); }

    // From the menu's Play button to the tile selection.
    void OpenFromMenu() {
        ASSERT_TRUE(Load("MainMenu"));
        StepSeconds(0.8f);
        SceneObject* button = FindPath("MainMenu", "Content/Play");
        ASSERT_NE(button, nullptr);
        Tap(*button);
        ASSERT_TRUE(RunUntilScene("Play", 3)) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
    }
    // Lifts the first pool tile onto the slots; answers its drawing.
    Drawing* PickFirstPoolTile() {
        EXPECT_NE(Controller(), nullptr) << "on " << ActiveScene();
        if (!Controller()) return nullptr;
        auto tiles = Controller()->PoolTiles();
        EXPECT_FALSE(tiles.empty());
        if (tiles.empty()) return nullptr;
        Drawing* d = tiles[0]->Texture();
        const Vector2 from = CenterOf(tiles[0]->sceneObject());
        const Vector2 to = CenterOf(Controller()->Root()->selectedTilesDropTarget->sceneObject());
        input->Drag({from, {from.x, from.y + 60}, to}, 24);
        return d;
    }
    Vector2 ScreenOfSurface(Vector2 uv) {
        auto* surface = Painter()->texturePaint.Get();
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 local{(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z};
        const Vector3 s = Camera::main()->WorldToScreenPoint(surface->transform().TransformPoint(local));
        return {s.x, s.y};
    }
    Vector2 ScreenOfObject(const std::string& name) {
        SceneObject* o = SceneObject::Find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return {-1, -1};
        const Vector3 s = Camera::main()->WorldToScreenPoint(o->transform().position());
        return {s.x, s.y};
    }
    // A point deep inside the largest region that keeps clear of the edge.
    Vector2 InnerPoint() {
        auto* processor = SceneObject::FindObjectOfType<ImageRegionProcessor>();
        const auto labels = processor->PixelRegions();
        const int w = processor->Image()->width(), h = processor->Image()->height();
        int best = 0;
        Vector2 at{0.5f, 0.5f};
        for (int y = 60; y < h - 60; y += 9)
            for (int x = 60; x < w - 60; x += 9) {
                const int r = labels[size_t(y * w + x)];
                if (r == 0) continue;
                bool inside = true;
                for (int d = -24; d <= 24 && inside; d += 6)
                    inside = labels[size_t((y + d) * w + x)] == r && labels[size_t(y * w + x + d)] == r;
                if (inside && processor->RegionSizes()[size_t(r)] > best) {
                    best = processor->RegionSizes()[size_t(r)];
                    at = {(x + 0.5f) / float(w), (y + 0.5f) / float(h)};
                }
            }
        return at;
    }
    void RoundTrip(bool checkColour);
};

void PlayRoundTripTest::RoundTrip(bool checkColour) {
    OpenFromMenu();
    ASSERT_EQ(Controller()->PoolTiles().size(), 14u);

    // The first pick opens the play-drawing scene on that tile.
    Drawing* painted = PickFirstPoolTile();
    ASSERT_NE(painted, nullptr);
    ASSERT_TRUE(RunUntilScene(Scenes::PlayDrawingSceneName, 3)) << "ended on " << ActiveScene();
    StepSeconds(1.5f);  // the pens wheel fans out after a second
    ASSERT_NE(dynamic_cast<Scenes::PlayDrawingRootController*>(Painter()), nullptr);
    ASSERT_TRUE(Painter()->Restored());
    EXPECT_EQ(Painter()->drawing.Get(), painted) << "the scene paints the picked tile";

    // Peel the largest region and pour red over it, then back.
    const Vector2 inner = InnerPoint();
    input->Tap(ScreenOfSurface(inner));
    input->Tap(ScreenOfObject("Red"));
    for (float dy = -0.03f; dy <= 0.03f; dy += 0.015f)
        input->Drag({ScreenOfSurface({inner.x - 0.05f, inner.y + dy}), ScreenOfSurface({inner.x + 0.05f, inner.y + dy})},
                    30);
    EXPECT_TRUE(Painter()->DrawingModifiedSinceLastSave());
    input->Tap(ScreenOfObject("Home"));
    ASSERT_TRUE(RunUntilScene("Play", 3)) << "ended on " << ActiveScene();
    StepSeconds(0.6f);

    // The pick is in the first slot, out of the pool, and the slot shows the painting.
    auto* projects = Drawings::ProjectCoordinator::SharedCoordinator();
    ASSERT_TRUE(projects->GetValidProjectName(painted).has_value()) << "the painting is saved";
    MemoryTile* slot = Controller()->Root()->selectedTiles[0].Get();
    ASSERT_EQ(slot->Texture(), painted);
    EXPECT_EQ(Controller()->PoolTiles().size(), 13u);
    for (MemoryTile* t : Controller()->PoolTiles()) EXPECT_NE(t->Texture(), painted);
    Texture2D* saved = slot->Cards()[0]->PictureSource();
    ASSERT_NE(saved, nullptr);
    EXPECT_NE(saved, painted->CompleteOrHdDrawing()) << "the slot shows the saved painting";
    if (checkColour) {
        EXPECT_GT(CountReddish(saved), 500);
    }

    // Two more picks, each visited and left at once with the device back key: nothing is saved for them.
    std::set<Drawing*> plain;
    for (int i = 0; i < 2; ++i) {
        Drawing* d = PickFirstPoolTile();
        ASSERT_TRUE(RunUntilScene(Scenes::PlayDrawingSceneName, 3)) << "ended on " << ActiveScene();
        StepSeconds(0.4f);
        EXPECT_EQ(Painter()->drawing.Get(), d);
        input->PressKey(KeyCode::Escape);
        ASSERT_TRUE(RunUntilScene("Play", 3)) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
        plain.insert(d);
    }
    auto* r = Controller()->Root();
    ASSERT_EQ(r->selectedTiles[0]->Texture(), painted);
    EXPECT_TRUE(plain.count(r->selectedTiles[1]->Texture()) && plain.count(r->selectedTiles[2]->Texture()));
    EXPECT_EQ(Controller()->PoolTiles().size(), 11u);
    ASSERT_TRUE(r->proceedButton->interactable) << "3 is an exact setup";
    EXPECT_TRUE(r->easyText->sceneObject().ActiveSelf());

    // Proceed: the board shows the painting on both of its cards, the drawing's picture on the others.
    Tap(r->proceedButton->sceneObject());
    ASSERT_TRUE(RunUntilScene("PlayMemory", 3)) << "ended on " << ActiveScene();
    StepSeconds(2.0f);
    Shot("roundtrip_board");
    int paintedCards = 0, plainCards = 0;
    for (MemoryTile* t : SceneObject::FindObjectsOfType<MemoryTile>()) {
        if (!t->Texture()) continue;
        Tivolanti::UI::MemoryTileCard* card = t->Cards().at(0).Get();
        ASSERT_NE(card->TileImage(), nullptr);
        auto* shown = dynamic_cast<Texture2D*>(card->TileImage()->texture.Get());
        ASSERT_NE(shown, nullptr);
        if (t->Texture() == painted) {
            ++paintedCards;
            EXPECT_NE(card->PictureSource(), painted->CompleteOrHdDrawing());
            EXPECT_EQ(card->PictureSource()->width(), saved->width());
            if (checkColour) {
                EXPECT_GT(CountReddish(shown), 60) << "the card shows the red sand";
            }
        } else {
            ++plainCards;
            EXPECT_TRUE(plain.count(t->Texture()));
            EXPECT_EQ(card->PictureSource(), t->Texture()->CompleteOrHdDrawing());
        }
    }
    EXPECT_EQ(paintedCards, 2);
    EXPECT_EQ(plainCards, 4);
}

TEST_F(PlayRoundTripTest, APickedTileIsPaintedAndItsCardsShowThePainting) { RoundTrip(false); }

// The cards are made from the saved preview picture, so its sand must be drawn.
TEST_F(PlayRoundTripTest, TheCardsShowThePaintedColour) { RoundTrip(true); }

}  // namespace
