/*
 * Builds the memory game screen and the flipping card that the tile selection screen also uses.
 * Objects are created and then joined through fields and callback lists on the root, the
 * controller and the session status. A turn runs through a state machine: two reveals, an
 * evaluation, then either keeping the pair and checking the game, or a pause and turning the cards
 * down, and back to the first reveal. A finished game or an expired time limit leads to the Over
 * state instead.
 */
#include "foundation/tweens/TweenScale.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "play/PlayMemory.h"
#include "scenes/PenSandReloadController.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;
namespace States = Mervanta::Utilities::Deprecated::States;

namespace Tivolanti::Scenes {

namespace {
constexpr float FlipSeconds = 0.32f;

// Half a flip each: the leaving side narrows in the first half, the arriving one widens in the second.
Tweens::TweenScale& FlipHalf(SceneObject& face, bool arriving) {
    // Both tweens last the full 0.32 seconds and change x scale alone. The leaving face reaches 0
    // at 0.16 seconds and stays there; the arriving one stays at 0 until then, so the two faces
    // are not seen side by side.
    auto& t = face.AddComponent<Tweens::TweenScale>();
    t.from = {arriving ? 0.0f : 1.0f, 1, 1};
    t.to = {arriving ? 1.0f : 0.0f, 1, 1};
    t.duration = FlipSeconds;
    t.animationCurve = arriving ? AnimationCurve({Keyframe(0, 0), Keyframe(0.5f, 0), Keyframe(1, 1)})
                                : AnimationCurve({Keyframe(0, 0), Keyframe(0.5f, 1), Keyframe(1, 1)});
    // Added components would otherwise start playing as soon as the scene runs; the card gets
    // these tweens through faceTransitionTweeners to start when it flips.
    t.SetEnabled(false);
    return t;
}
}  // namespace

// The button sits on the outer object and the two faces on a child, so narrowing a face during a
// flip does not shrink the area that can be pressed. The returned tile is owned by the scene under
// parent, and callers may still move it, add tweens or replace its click handler.
UI::MemoryTile& MemoryCard(SceneObject& parent, const std::string& name, Vector2 size) {
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), Center, {0, 0}, size);
    // An invisible image gives the button something to be hit on, since the front, picture, back
    // and pattern below all have raycasts turned off.
    auto& hit = o.AddComponent<Platform::UI::Image>();
    hit.color = Color(1, 1, 1, 0);
    auto& tile = o.AddComponent<UI::MemoryTile>();
    auto& button = o.AddComponent<Platform::UI::Button>();
    button.transition = Platform::UI::Selectable::Transition::None;
    Ref<UI::MemoryTile> ref(&tile);
    // The handler tests its Ref on each press, so it makes no call on a tile that no longer
    // exists.
    button.onClick.push_back([ref] {
        if (ref) ref->WasPressed();
    });

    SceneObject& cardObject = SceneObject::CreateUI("Card", &o);
    cardObject.rectTransform()->StretchToParent();
    auto& card = cardObject.AddComponent<UI::MemoryTileCard>();

    Platform::UI::Image& front = Card(cardObject, "Front", CardWhite, Center, {0, 0}, size, 18);
    front.raycastTarget = false;
    SceneObject& pic =
        Place(SceneObject::CreateUI("Picture", &front.sceneObject()), Center, {0, 0}, {size.x - 16, size.y - 16});
    auto& raw = pic.AddComponent<Platform::UI::RawImage>();
    raw.raycastTarget = false;

    Platform::UI::Image& back = Card(cardObject, "Back", Hex(0x7e57c2), Center, {0, 0}, size, 18);
    back.raycastTarget = false;
    // The ornament is 46 percent of the card: 69 units across on a 150 unit tile. The sprite is
    // then swapped for a circle, and the Simple type draws that sprite whole instead of slicing
    // it.
    Platform::UI::Image& inner = Card(back.sceneObject(), "Pattern", Hex(0xffd54f, 0.9f), Center, {0, 0},
                                      {size.x * 0.46f, size.y * 0.46f}, size.x * 0.23f, false);
    inner.sprite = CircleSprite();
    inner.type = Platform::UI::Image::Type::Simple;
    inner.raycastTarget = false;

    // The pair is set up for turning face up: the front arrives while the back leaves.
    auto& frontFlip = FlipHalf(front.sceneObject(), true);
    auto& backFlip = FlipHalf(back.sceneObject(), false);
    Ref<UI::MemoryTileCard> c(&card);
    // The two tweens report separately, one callback per face. As both have the same duration, the
    // back reports at the end of the whole flip and not at the midpoint where it vanished.
    frontFlip.onFinished.push_back(Tweens::TweenCallback([c] {
        if (c) c->FrontFaceTweenersFinished();
    }));
    backFlip.onFinished.push_back(Tweens::TweenCallback([c] {
        if (c) c->BackFaceTweenersFinished();
    }));
    card.frontFace = &front.sceneObject();
    card.backFace = &back.sceneObject();
    card.tileImage = &raw;
    card.faceTransitionTweeners = {&frontFlip, &backFlip};
    // A new card lies face down. Zero width on the front matches the starting scale of its tween,
    // so the first flip begins without a jump.
    front.sceneObject().transform().SetLocalScale({0, 1, 1});
    tile.cards.push_back(&card);
    return tile;
}

namespace {

AudioClip* Sound(const char* file) { return Resources::Load<AudioClip>(std::string("audio/sfx/") + file); }

// The root and the controller come first because the later parts store themselves in their fields.
// Callbacks capture Refs by value, since they run long after this function has returned.
void BuildPlayMemoryScene(Scene&) {
    SceneObject& canvas = ScreenCanvas(PlayMemorySceneName);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::PlayMemoryRoot>();
    auto& controller = canvas.AddComponent<UI::PlayMemoryController>();
    controller.root = &root;
    controller.openHandCursor = Play::CursorConfig::FromContent({"openHand", "peel"});
    controller.closedHandCursor = Play::CursorConfig::FromContent({"closedHand", "peel"});
    auto& audio = canvas.AddComponent<AudioSource>();
    controller.audioSource = &audio;
    controller.flipClip = Sound("card_flip.wav");
    controller.matchClip = Sound("match.wav");
    controller.successClip = Sound("success.wav");
    controller.timeOutClip = Sound("time_out.wav");
    SceneObject& content = AnimatedContent(canvas, root);

    // The board: a grid whose column count follows the board setup.
    const Vector2 cell{150, 150};
    SceneObject& board = Place(SceneObject::CreateUI("Board", &content), Center, {-70, -40}, {900, 520});
    auto& grid = board.AddComponent<Platform::UI::GridLayoutGroup>();
    grid.cellSize = cell;
    grid.spacing = {18, 18};
    grid.childAlignment = TextAnchor::MiddleCenter;
    grid.constraint = Platform::UI::GridLayoutGroup::Constraint::FixedColumnCount;
    // This is the starting value. Twelve cells in four columns take 4 * 150 + 3 * 18 = 654 units
    // across and, in three rows, 486 down, which fits the 900 by 520 board.
    grid.constraintCount = 4;
    root.tileGridGroup = &grid;
    // Slots for the largest board are created up front. Tiles and their drop-in tweens are
    // appended in the same pass, so an index means the same slot in both lists.
    for (int i = 0; i < MemoryBoardSlots; ++i) {
        UI::MemoryTile& tile = MemoryCard(board, "Tile" + std::to_string(i + 1), cell);
        root.tiles.push_back(&tile);
        // Cards drop in one after another.
        auto& pop = tile.sceneObject().AddComponent<Tweens::TweenScale>();
        pop.from = {0.2f, 0.2f, 1};
        pop.to = {1, 1, 1};
        pop.duration = 0.35f;
        pop.method = Tweens::UITweener::Method::EaseOut;
        // Left disabled so that the cards do not animate by themselves; the root holds the tweens
        // and can start them in turn.
        pop.SetEnabled(false);
        root.transitionTweeners.push_back(&pop);
    }

    // The clock: a ring that empties, and the start button on it.
    Platform::UI::Image& clockCard = Card(content, "Clock", CardWhite, Center, {500, -40}, {200, 300}, 30);
    SceneObject& ring = Place(SceneObject::CreateUI("Time", &clockCard.sceneObject()), TopCenter, {0, -20}, {150, 150});
    auto& timeImage = ring.AddComponent<Platform::UI::Image>();
    timeImage.sprite = CircleSprite();
    timeImage.type = Platform::UI::Image::Type::Filled;
    timeImage.fillMethod = Platform::UI::Image::FillMethod::Radial360;
    timeImage.color = Orange;
    timeImage.raycastTarget = false;
    root.timerImage = &timeImage;
    Ref<UI::PlayMemoryRoot> r(&root);
    Platform::UI::Button& start =
        PillButton(clockCard.sceneObject(), "Start", UI::LocalizedOr("PlayMemory.Start", "Start"), Green, BottomCenter,
                   {0, 24}, {170, 84}, 32, [r] {
                       if (r) r->OnTimerButtonPressed();
                   });
    root.timerButton = &start;

    // The game's status and its turn cycle.
    SceneObject& game = SceneObject::Create("Game", &canvas);
    auto& status = game.AddComponent<Play::PlaySessionStatus>();
    status.timeLimit = 90;
    controller.sessionStatus = &status;
    SceneObject& machineObject = SceneObject::Create("Turn", &game);
    auto& machine = machineObject.AddComponent<States::StateMachine>();
    controller.stateMachine = &machine;
    Ref<States::StateMachine> m(&machine);
    Ref<Play::PlaySessionStatus> s(&status);
    Ref<UI::PlayMemoryController> ctl(&controller);
    // Pairs a state with the object carrying it: transitions need the state, while the behaviour
    // for that state is added to the object.
    struct Node {
        States::State* state;
        SceneObject* object;
    };
    // Registers the new state with the machine as well, so a state made here cannot be left out of
    // its list. It captures by reference, which is fine because it is called just within this
    // function.
    auto make = [&](const std::string& name) -> Node {
        SceneObject& o = SceneObject::Create(name, &machineObject);
        auto& st = o.AddComponent<States::State>();
        machine.states.push_back(&st);
        return {&st, &o};
    };
    // Turns a state into a callback that enters it. The result is stored in delegate lists and
    // outlives this function, so it holds Refs by value and checks both the machine and the target
    // before switching.
    auto go = [m](Node n) {
        Ref<States::State> target(n.state);
        return [m, target] {
            if (m && target) m->SetCurrentState(target.Get());
        };
    };
    // The states are made before any wiring because the graph has loops: TurnDown and EvaluateGame
    // both lead back to RevealFirst.
    Node idle = make("Waiting"), first = make("RevealFirst"), second = make("RevealSecond"),
         evaluate = make("Evaluate"), keep = make("KeepPair"), check = make("EvaluateGame"),
         mismatch = make("Mismatch"), down = make("TurnDown"), over = make("Over");
    // No delegate below leaves Waiting or Over. Waiting is the machine's default state, and the
    // controller is handed RevealFirst as the state that begins play.
    idle.object->AddComponent<Play::PlayState>();
    over.object->AddComponent<Play::PlayState>();
    machine.defaultState = idle.state;
    controller.gameStartState = first.state;

    // The same behaviour class serves both reveals and the flag tells them apart. The flip sound
    // is listed ahead of the transition in each.
    auto& revealFirst = first.object->AddComponent<Play::PlayRevealTileState>();
    revealFirst.revealFirstTile = true;
    revealFirst.tileRevealed = {[ctl] {
                                    if (ctl) ctl->PlayFlipSound();
                                },
                                go(second)};
    auto& revealSecond = second.object->AddComponent<Play::PlayRevealTileState>();
    revealSecond.revealFirstTile = false;
    revealSecond.tileRevealed = {[ctl] {
                                     if (ctl) ctl->PlayFlipSound();
                                 },
                                 go(evaluate)};

    auto& evaluation = evaluate.object->AddComponent<Play::PlayEvaluateState>();
    Ref<Play::PlayEvaluateState> ev(&evaluation);
    // Entering the state triggers the comparison, and its outcome picks one of the two lists
    // below: a match plays a sound and goes to KeepPair, a miss goes to Mismatch.
    evaluate.state->startEventDelegates = {[ev, s] {
        if (ev) ev->Evaluate(s.Get());
    }};
    evaluation.evaluationSucceeded = {[ctl] {
                                          if (ctl) ctl->PlayMatchSound();
                                      },
                                      go(keep)};
    evaluation.evaluationFailed = {go(mismatch)};

    auto& keepPair = keep.object->AddComponent<Play::PlayResetRevealedTilesState>();
    // KeepPair and TurnDown use the same class; true here is for a matched pair, while TurnDown
    // sets false for a failed one.
    keepPair.areRevealedTilesFrontFacing = true;
    Ref<Play::PlayResetRevealedTilesState> kp(&keepPair);
    // The reset is listed before the move to EvaluateGame, so the pair has been dealt with by the
    // time the game as a whole is judged.
    keep.state->startEventDelegates = {[kp, s] {
                                           if (kp) kp->ResetTiles(s.Get());
                                       },
                                       go(check)};

    auto& gameCheck = check.object->AddComponent<Play::PlayEvaluateGameState>();
    Ref<Play::PlayEvaluateGameState> gc(&gameCheck);
    check.state->startEventDelegates = {[gc, s] {
        if (gc) gc->EvaluateGame(s.Get());
    }};
    gameCheck.gameWillContinue = {go(first)};
    // The clock is stopped before the victory popup. If it ran on, the time limit delegate further
    // down could open the defeat popup on a game already won.
    gameCheck.gameSucceeded = {[s] {
                                   if (s) s->StopTickingTime();
                               },
                               [ctl] {
                                   if (ctl) ctl->OpenVictoryAlertPopup();
                               },
                               go(over)};

    auto& wait = mismatch.object->AddComponent<Play::PlayWaitState>();
    // The pause leaves both mismatched pictures in view before TurnDown hides them.
    wait.wait = 0.8f;
    wait.waited = {go(down)};
    auto& turnDown = down.object->AddComponent<Play::PlayResetRevealedTilesState>();
    turnDown.areRevealedTilesFrontFacing = false;
    Ref<Play::PlayResetRevealedTilesState> td(&turnDown);
    down.state->startEventDelegates = {[td, s] {
                                           if (td) td->ResetTiles(s.Get());
                                       },
                                       go(first)};

    // This hangs on the session status and not on a state, so running out of time moves the
    // machine to Over from whichever state it is in.
    status.timeLimitReached = {[ctl] {
                                   if (ctl) ctl->OpenDefeatAlertPopup();
                               },
                               go(over)};

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::Play;
    options.titleKey = "PlayMemory.Title";
    options.helpChapter = "play";
    auto& bar = NavigationBar(options);
    controller.navigationBarController = &bar;
    // The popup controller is looked for on the first child of the template. If the template, the
    // child or the component is missing, the controller gets no popup to copy.
    if (SceneObject* t = Templates::Find(AlertPopupTemplate))
        if (SceneObject* popup = t->Child(0))
            controller.alertPopupTemplate = popup->GetComponent<UI::AlertPopupController>();
    // This must come before the next line, which reads popupRoot. A bar without a root leaves
    // popupRoot as it was, and that value is passed on.
    if (auto* barRoot = bar.Root()) root.popupRoot = barRoot->popupContainerTransform.Get();
    root.promoPopupController = Drawings::BetweenGamesOpener(root.popupRoot.Get());
}

}  // namespace

void RegisterPlayMemoryScene() { SceneManager::RegisterScene(PlayMemorySceneName, BuildPlayMemoryScene); }

// The shared templates go first, so they are in place before one of the scenes registered after
// them can be built; the memory scene looks one up while building.
void RegisterPlayScenes() {
    RegisterShellTemplates();
    RegisterPlayScene();
    RegisterPlayMemoryScene();
    RegisterChallengeScene();
}

}  // namespace Tivolanti::Scenes
