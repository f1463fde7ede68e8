/*
 * Builds the screen where pictures are chosen for a memory game: a tray of boxes, a sideways
 * scrolling pool of tiles, a hint, a difficulty label and a button to proceed. The widgets are
 * handed to the root and the controller through their fields, and taps on the pool or the button
 * go back to the root. The objects are first placed for a wide screen, and a layout callback
 * registered near the end moves the same objects when the screen is upright.
 */
#include "foundation/tweens/TweenScale.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "play/PlaySelection.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"
#include <vector>

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {
namespace {

// More than a limit for the controller: the tray sizes and the positions in the layout callback
// are worked out for six boxes. A seventh would be centred at 560, outside the 960 unit tray,
// which reaches 480 to either side.
constexpr int Slots = 6;
const Vector2 SlotSize{132, 132};
// Used for both the grid cell and the tile template, which have to agree because a card's faces
// are built to a fixed size.
const Vector2 PoolTileSize{150, 150};

void BuildPlayScene(Scene&) {
    SceneObject& canvas = ScreenCanvas(PlaySceneName);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::PlayRoot>();
    auto& controller = canvas.AddComponent<UI::PlayController>();
    controller.root = &root;
    controller.maxNumberOfTiles = Slots;
    // Six chosen pictures with two cards apiece fill the 12 slots of the largest board.
    controller.memoryBoardSlots = MemoryBoardSlots;
    // The content has no hand pictures yet: the peeling corner (a card you can lift) stands in.
    controller.openHandCursor = Play::CursorConfig::FromContent({"openHand", "peel"});
    controller.closedHandCursor = Play::CursorConfig::FromContent({"closedHand", "peel"});
    Ref<UI::PlayRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);

    // The slots: drop tiles here; a tap on a filled slot gives its tile back.
    Platform::UI::Image& tray = Card(content, "Slots", CardWhite, TopCenter, {0, -130}, {960, 172}, 30);
    // The drop target is the whole tray, so the gaps between the boxes lie inside it too.
    root.selectedTilesDropTarget = tray.sceneObject().rectTransform();
    // Filled in pairs, the empty box at 2 * i and its card at 2 * i + 1. The layout callback
    // relies on this when it halves an index to find the box, so anything added must keep the
    // pairing.
    std::vector<Ref<SceneObject>> slotObjects;  // the empty boxes and the cards on them, for the layout
    for (int i = 0; i < Slots; ++i) {
        // Centres run from -400 to 400 in steps of 160, which leaves 28 units between boxes 132
        // wide.
        const Vector2 at{-400.0f + 160.0f * float(i), 0};
        Platform::UI::Image& empty =
            Card(tray.sceneObject(), "Empty" + std::to_string(i + 1), Hex(0xede7f6), Center, at, SlotSize, 18, false);
        // The card made next covers the same spot and takes the taps.
        empty.raycastTarget = false;
        UI::MemoryTile& slot = MemoryCard(tray.sceneObject(), "Slot" + std::to_string(i + 1), SlotSize);
        slot.sceneObject().rectTransform()->SetAnchoredPosition(at);
        slotObjects.push_back(&empty.sceneObject());
        slotObjects.push_back(&slot.sceneObject());
        root.selectedTiles.push_back(&slot);
        auto& pop = slot.sceneObject().AddComponent<Tweens::TweenScale>();
        pop.from = {1, 1, 1};
        pop.to = {1.12f, 1.12f, 1};
        pop.duration = 0.25f;
        // The slot swells to 1.12 and returns to its normal size in one run. Every slot's tween
        // reports to the root when it ends, so the root is called once per tween and not once per
        // group.
        pop.style = Tweens::UITweener::Style::PingPongOnce;
        pop.SetEnabled(false);
        pop.onFinished.push_back(Tweens::TweenCallback([r] {
            if (r) r->TransitionTweenersFinished();
        }));
        root.transitionTweeners.push_back(&pop);
    }

    // The difficulty of the board so far and the way to it.
    Platform::UI::Text& hint = Label(content, "Hint", UI::LocalizedOr("Play.DragHint", "Drag pictures up into the boxes"),
                                     28, Ink, TextAnchor::MiddleLeft, Center, {-170, 40}, {620, 50});
    std::vector<Ref<SceneObject>> levelObjects;
    // The last member points at the root's field for that label, which lets one loop create the
    // three labels and store each in its own place.
    struct Level {
        const char* key;
        const char* fallback;
        Color colour;
        Ref<Platform::UI::Text>* slot;
    } levels[] = {{"Play.Easy", "Easy", Green, &root.easyText},
                  {"Play.Average", "Medium", Orange, &root.averageText},
                  {"Play.Hard", "Hard", Pink, &root.hardText}};
    for (const Level& l : levels) {
        auto& t = Label(content, l.key, UI::LocalizedOr(l.key, l.fallback), 34, l.colour, TextAnchor::MiddleCenter,
                        Center, {250, 40}, {200, 50}, true);
        *l.slot = &t;
        levelObjects.push_back(&t.sceneObject());
        // The three labels share one position, so they start hidden; showing more than one would
        // overlap the words.
        t.sceneObject().SetActive(false);
    }
    Platform::UI::Button& proceed = PillButton(content, "Proceed", UI::LocalizedOr("Play.Proceed", "Play!"), Green,
                                               Center, {470, 40}, {200, 80}, 34, [r] {
                                                   if (r) r->ProceedButtonWasPressed();
                                               });
    root.proceedButton = &proceed;

    // The pool: a row of tiles that scrolls sideways.
    Platform::UI::Image& poolCard = Card(content, "Pool", Hex(0xffffff, 0.7f), BottomCenter, {0, 60}, {1200, 210}, 30);
    SceneObject& viewport =
        Place(SceneObject::CreateUI("Viewport", &poolCard.sceneObject()), Center, {0, 0}, {1170, 200});
    viewport.AddComponent<Platform::UI::RectMask2D>();
    auto& viewportImage = viewport.AddComponent<Platform::UI::Image>();
    // The clear image lets the viewport itself receive drags that begin between tiles, where no
    // tile would catch them.
    viewportImage.color = Color(1, 1, 1, 0);
    SceneObject& tiles = SceneObject::CreateUI("Tiles", &viewport);
    auto* tilesRect = tiles.rectTransform();
    // Anchored and pivoted at the left edge, so the row grows to the right when the size fitter
    // widens it. Six tiles need 20 + 6 * 150 + 5 * 22 + 20 = 1050 units and fit the 1170 unit
    // viewport; seven need 1222 and have to scroll.
    tilesRect->SetAnchors({0, 0.5f}, {0, 0.5f});
    tilesRect->SetPivot({0, 0.5f});
    tilesRect->SetSizeDelta({1170, 180});
    auto& grid = tiles.AddComponent<Platform::UI::GridLayoutGroup>();
    grid.cellSize = PoolTileSize;
    grid.spacing = {22, 0};
    grid.padding.left = 20;
    grid.padding.right = 20;
    grid.padding.top = 15;
    grid.constraint = Platform::UI::GridLayoutGroup::Constraint::FixedRowCount;
    grid.constraintCount = 1;
    auto& fitter = tiles.AddComponent<Platform::UI::ContentSizeFitter>();
    fitter.horizontalFit = Platform::UI::ContentSizeFitter::FitMode::PreferredSize;
    auto& scroll = viewport.AddComponent<Platform::UI::ScrollRect>();
    scroll.content = tilesRect;
    scroll.viewport = viewport.rectTransform();
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.movementType = Platform::UI::ScrollRect::MovementType::Elastic;
    root.tilePoolScrollRect = &scroll;
    root.tilePoolTransform = &tiles;

    // The pool tile template: a card showing its picture; a tap picks it too.
    SceneObject& holder = SceneObject::CreateUI("Templates", &canvas);
    // An inactive parent keeps the template out of sight while it stays in the scene for the
    // controller to use.
    holder.SetActive(false);
    UI::MemoryTile& poolTile = MemoryCard(holder, "PoolTile", PoolTileSize);
    Ref<UI::MemoryTile> pt(&poolTile);
    // This assigns the list instead of appending to it, so the WasPressed handler installed by
    // MemoryCard is dropped and a tap goes to the root.
    if (auto* button = poolTile.GetComponent<Platform::UI::Button>())
        button->onClick = {[r, pt] {
            if (r && pt) r->PoolTileWasPressed(pt.Get());
        }};
    controller.poolTileTemplate = &poolTile;

    // A wide screen has the boxes in a row and the hint beside the level; an
    // upright one has two rows of three boxes and the hint above the level.
    Ref<SceneObject> trayRef(&tray.sceneObject()), hintRef(&hint.sceneObject()), proceedRef(&proceed.sceneObject()),
        poolRef(&poolCard.sceneObject()), viewportRef(&viewport);
    // Everything is captured by value because the callback outlives this function. Each Ref is
    // tested before use, so a widget that has gone is skipped and the others are still placed.
    LayoutOf(canvas).Add([=](bool portrait, Vector2) {
        if (trayRef)
            Replace(*trayRef, TopCenter, portrait ? Vector2{0, -240} : Vector2{0, -130},
                    portrait ? Vector2{540, 330} : Vector2{960, 172});
        for (size_t i = 0; i < slotObjects.size(); ++i) {
            // Two entries share a box. Entry 9 belongs to box 4: upright that is the middle of the
            // lower row at (0, -80), and on a wide screen it is at (240, 0).
            const int box = int(i / 2);
            const Vector2 at = portrait ? Vector2{-160.0f + 160.0f * float(box % 3), box < 3 ? 80.0f : -80.0f}
                                        : Vector2{-400.0f + 160.0f * float(box), 0};
            if (SceneObject* o = slotObjects[i].Get()) o->rectTransform()->SetAnchoredPosition(at);
        }
        if (hintRef) {
            Replace(*hintRef, Center, portrait ? Vector2{0, 20} : Vector2{-170, 40},
                    portrait ? Vector2{760, 50} : Vector2{620, 50});
            if (auto* text = hintRef->GetComponent<Platform::UI::Text>())
                text->alignment = portrait ? TextAnchor::MiddleCenter : TextAnchor::MiddleLeft;
        }
        for (const Ref<SceneObject>& level : levelObjects)
            if (level) level->rectTransform()->SetAnchoredPosition(portrait ? Vector2{-130, -80} : Vector2{250, 40});
        // Upright, the level and the button stand side by side: 260 units between centres, both
        // 200 wide, leaves 60 between them.
        if (proceedRef) proceedRef->rectTransform()->SetAnchoredPosition(portrait ? Vector2{130, -80} : Vector2{470, 40});
        if (poolRef) Replace(*poolRef, BottomCenter, {0, 60}, portrait ? Vector2{800, 210} : Vector2{1200, 210});
        // The viewport must follow its card, staying 30 units narrower in both layouts, or tiles
        // would be clipped at the wrong edge.
        if (viewportRef) Replace(*viewportRef, Center, {0, 0}, portrait ? Vector2{770, 200} : Vector2{1170, 200});
    });

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = "Play.Title";
    options.helpChapter = "play";
    NavigationBar(options);
}

}  // namespace

void RegisterPlayScene() { SceneManager::RegisterScene(PlaySceneName, BuildPlayScene); }

}  // namespace Tivolanti::Scenes
