/*
 * Runs one memory game from the deal to the end popup. Start deals the picked drawings as shuffled
 * pairs and, after the entry animation, the cards turn face up. The timer button turns them down
 * again, starts the clock and sets the first turn state; tile presses then go to whichever state
 * is current. A win or a running-out clock ends the game, and ended_ lets only one of them open a
 * popup. Both go through a possible promotion first, and confirming the popup loads the scene
 * again. The deck is built once per controller, so a new deal needs a new one.
 */
#include "play/PlayMemory.h"

#include <algorithm>

#include "analytics/AnalyticsController.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"

namespace Tivolanti::UI {

using Mervanta::Utilities::Deprecated::States::StateMachine;
using Mervanta::Utilities::Deprecated::Tweens::UITweener;

// VictoryPopupDue has to be registered under exactly the text that Invoke, CancelInvoke and
// IsInvoking are given further down.
PlayMemoryController::PlayMemoryController() {
    RegisterMessage("OpenVictoryAlertPopup", &PlayMemoryController::OpenVictoryAlertPopup);
    RegisterMessage("VictoryPopupDue", &PlayMemoryController::VictoryPopupDue);
}

// Copies the scene values only. The deck, the hovered tile, the open popup and the end flags start
// fresh, so a copy deals its own game. A new scene field must be added to this list, or the copy
// silently gets its default.
PlayMemoryController::PlayMemoryController(const PlayMemoryController& other)
    : CanvasRootController<PlayMemoryRoot>(other),
      navigationBarController(other.navigationBarController),
      stateMachine(other.stateMachine),
      sessionStatus(other.sessionStatus),
      gameStartState(other.gameStartState),
      alertPopupTemplate(other.alertPopupTemplate),
      victoryTitleKey(other.victoryTitleKey),
      victoryTextKey(other.victoryTextKey),
      defeatTitleKey(other.defeatTitleKey),
      defeatTextKey(other.defeatTextKey),
      openHandCursor(other.openHandCursor),
      closedHandCursor(other.closedHandCursor),
      flipClip(other.flipClip),
      matchClip(other.matchClip),
      successClip(other.successClip),
      timeOutClip(other.timeOutClip),
      audioSource(other.audioSource) {
    // The default constructor does not run for a copy, so the messages are registered again.
    RegisterMessage("OpenVictoryAlertPopup", &PlayMemoryController::OpenVictoryAlertPopup);
    RegisterMessage("VictoryPopupDue", &PlayMemoryController::VictoryPopupDue);
}

Play::PlayConfig* PlayMemoryController::PlayConfig() {
    if (!playConfig) playConfig = Play::PlayConfig::DefaultConfig();
    return playConfig.Get();
}

std::vector<Drawing*> PlayMemoryController::SelectedTileTextures() {
    auto* config = PlayConfig();
    return config ? config->SelectedDrawings() : std::vector<Drawing*>{};
}

// The lookup uses the number of different drawings picked, not the number of cards, and does not
// ask for an exact match. Six picks are looked up as 6 although they make 12 cards.
std::optional<Play::BoardSetup> PlayMemoryController::BoardSetup() {
    auto* config = PlayConfig();
    if (!config) return std::nullopt;
    return config->GetBoardSetup(int(SelectedTileTextures().size()), false);
}

// Builds the deck on the first call and returns the same one afterwards, so Deal and ShowCards
// agree on it. Picks changed later have no effect, and a first call without a root caches an empty
// deck.
const std::vector<Platform::Ref<Drawing>>& PlayMemoryController::RandomizedTileTextures() {
    if (!randomizedTileTextures) {
        std::vector<Drawing*> picked = SelectedTileTextures();
        // Only whole pairs that fit the board are dealt: a card whose twin had no slot could never be matched.
        size_t slots = Root() ? Root()->tiles.size() : 0;
        if (picked.size() * 2 > slots) {
            Platform::LogWarning("[Play] The board has " + std::to_string(slots) + " slots for " +
                                 std::to_string(picked.size() * 2) + " cards; dealing " + std::to_string(slots / 2) +
                                 " pairs");
            // Integer division leaves an odd slot unused: 4 picks on 7 slots need 8 cards, so 3
            // pairs are dealt and the last slot stays empty. The picks dropped are the latest
            // ones.
            picked.resize(slots / 2);
        }
        std::vector<Platform::Ref<Drawing>> deck;
        for (Drawing* d : picked) {
            deck.emplace_back(d);
            deck.emplace_back(d);
        }
        const int n = int(deck.size());
        // Shuffles by 2n random swaps, 24 for a deck of 12. Swapping only moves cards, so each
        // drawing still occurs twice. The check for an empty deck keeps the index range from
        // becoming 0 to -1.
        if (n > 0)
            for (int i = 0; i < 2 * n; ++i) {
                int a = Play::RandomInt(0, n - 1);
                int b = Play::RandomInt(0, n - 1);
                std::swap(deck[size_t(a)], deck[size_t(b)]);
            }
        randomizedTileTextures = std::move(deck);
    }
    return *randomizedTileTextures;
}

// Null while the machine has no state or its state carries no PlayState; TilePressed then ignores
// the press.
Play::PlayState* PlayMemoryController::CurrentPlayState() const {
    auto* machine = stateMachine.Get();
    auto* state = machine ? machine->CurrentState() : nullptr;
    return state ? state->GetComponent<Play::PlayState>() : nullptr;
}

void PlayMemoryController::Start() {
    PlayMemoryRoot* r = Root();
    if (!r) return;
    // Entry: short animations start at random moments within 0.7 s.
    float largest = 0;
    for (auto& t : r->transitionTweeners)
        if (auto* tween = t.Get(); tween && tween->duration < 0.7f) {
            // The delay is at most what is left of 0.7 s, so a 0.3 s tween starts somewhere
            // between 0 and 0.4 s and is over by 0.7 s. Tweens of 0.7 s or longer keep the delay
            // they have.
            tween->delay = Play::RandomRange(0, 1) * (0.7f - tween->duration);
            largest = std::max(largest, tween->delay);
        }
    // The longest delay is added on top: with a largest delay of 0.4 s the cards wait 1.1 s.
    tweensWaitTime = 0.7f + largest;
    if (auto* status = sessionStatus.Get()) status->Tiles() = r->tiles;
    // Stays off until ShowCards, so the clock cannot be started before the cards have been seen.
    if (auto* b = r->timerButton.Get()) b->interactable = false;
    if (auto* config = PlayConfig(); config && !config->SelectedDrawings().empty()) {
        auto setup = BoardSetup();
        if (!setup)
            Platform::LogWarning("[Play] No board for " + std::to_string(config->SelectedDrawings().size()) + " tiles");
    }
    Deal();
    UITweener::Play(r->transitionTweeners, true, true);
    StartRoutine(ShowCardsAfter(tweensWaitTime));
}

Platform::Routine PlayMemoryController::ShowCardsAfter(float seconds) {
    co_await Platform::RealSeconds{seconds};
    ShowCards();
}

// Fills the slots in order from the deck and hides the rest. The root is used unchecked, so a
// caller must have made sure of it, as Start does.
void PlayMemoryController::Deal() {
    PlayMemoryRoot* r = Root();
    const auto& deck = RandomizedTileTextures();
    for (size_t i = 0; i < r->tiles.size(); ++i) {
        MemoryTile* tile = r->tiles[i].Get();
        if (!tile) continue;
        if (i < deck.size()) {
            tile->SetTexture(deck[i].Get());
            for (auto& c : tile->Cards())
                if (c) c->SetIsFrontFacingImmediately(false);
            // Testing Pressed alone is enough because the three handlers are added together.
            // Without the test a second deal would make one press count twice.
            if (!tile->Pressed.Contains(this, &PlayMemoryController::TilePressed)) {
                tile->Pressed.Add(this, &PlayMemoryController::TilePressed);
                tile->PointerEntered.Add(this, &PlayMemoryController::TilePointerEntered);
                tile->PointerExited.Add(this, &PlayMemoryController::TilePointerExited);
            }
            tile->sceneObject().SetActive(true);
        } else {
            tile->SetTexture(nullptr);
            tile->sceneObject().SetActive(false);
        }
    }
    if (auto setup = BoardSetup(); setup && r->tileGridGroup) {
        r->tileGridGroup->constraint = Platform::UI::GridLayoutGroup::Constraint::FixedColumnCount;
        // A grid needs at least one column, so a setup with 0 or less is raised to 1.
        r->tileGridGroup->constraintCount = std::max(1, setup->numberOfColumns);
    }
}

// Turns the dealt cards up for memorising and only now listens to the timer button. With an empty
// deck the button stays off, as there is nothing to play.
void PlayMemoryController::ShowCards() {
    PlayMemoryRoot* r = Root();
    if (!r) return;
    for (auto& t : r->tiles)
        if (auto* tile = t.Get(); tile && tile->Texture()) tile->SetAreCardsFrontFacing(true);
    if (!r->TimerButtonPressed.Contains(this, &PlayMemoryController::TimerButtonPressed))
        r->TimerButtonPressed.Add(this, &PlayMemoryController::TimerButtonPressed);
    if (auto* b = r->timerButton.Get()) b->interactable = !RandomizedTileTextures().empty();
}

// Begins the timed part. Without a session status or state machine it returns before anything
// changes.
void PlayMemoryController::TimerButtonPressed(PlayMemoryRoot* r) {
    if (!r || !sessionStatus || !stateMachine) return;
    // Removed first, so a second press cannot start the clock or set the start state again.
    r->TimerButtonPressed.Remove(this, &PlayMemoryController::TimerButtonPressed);
    if (auto* b = r->timerButton.Get()) b->interactable = false;
    for (auto& t : r->tiles)
        if (auto* tile = t.Get(); tile && tile->Texture()) tile->SetAreCardsFrontFacing(false);
    PlayFlipSound();
    sessionStatus->StartTickingTime();
    stateMachine->SetCurrentState(gameStartState.Get());
    if (auto* bar = navigationBarController.Get()) bar->SetTitleKey("");
    if (auto setup = BoardSetup())
        Analytics::AnalyticsController::SharedController()->SendPlayMemoryStartedEvent(
            Play::PlayConfig::DifficultyName(setup->difficulty));
}

void PlayMemoryController::TilePressed(MemoryTile* tile) {
    if (ended_) return;
    if (auto* state = CurrentPlayState()) state->TilePressed(tile, sessionStatus.Get());
}

void PlayMemoryController::Update() {
    PlayMemoryRoot* r = Root();
    if (r && sessionStatus)
        if (auto* image = r->timerImage.Get()) {
            float limit = sessionStatus->TimeLimit();
            // The image shows the share of time left: 15 s into a 60 s limit gives 0.75. Past the
            // limit it is held at 0, and without a limit it stays full.
            image->fillAmount = limit > 0 ? std::clamp(1 - sessionStatus->TimeElapsed() / limit, 0.0f, 1.0f) : 1.0f;
        }
    // The release frame counts too, otherwise the closed hand would remain after the button is let
    // go.
    if (Platform::Input::GetMouseButton(0) || Platform::Input::GetMouseButtonUp(0)) RefreshCursor();
}

void PlayMemoryController::TilePointerEntered(MemoryTile* tile, Platform::UI::PointerEventData*) {
    // Only a face-down tile becomes the hovered one, so the hand appears over cards that can still
    // be turned.
    if (tile && !tile->AreCardsFrontFacing()) hoveredTile = tile;
    RefreshCursor();
}

void PlayMemoryController::TilePointerExited(MemoryTile* tile, Platform::UI::PointerEventData*) {
    // Compared first, because the pointer may enter the next tile before it leaves this one, and
    // that late exit must not clear the new tile.
    if (tile && tile == hoveredTile.Get()) hoveredTile = nullptr;
    RefreshCursor();
}

void PlayMemoryController::RefreshCursor() {
    Play::CursorConfig::Reset();
    if (hoveredTile) (Platform::Input::GetMouseButton(0) ? closedHandCursor : openHandCursor).Apply();
}

// Stops the clock at once but shows the win a second later. Cancelling first means a repeated
// message restarts that second instead of queuing another popup.
void PlayMemoryController::OpenVictoryAlertPopup() {
    CancelInvoke("VictoryPopupDue");
    if (sessionStatus) sessionStatus->StopTickingTime();
    Invoke("VictoryPopupDue", 1.0f);
}

void PlayMemoryController::VictoryPopupDue() {
    if (ended_) return;
    ended_ = true;
    PlaySound(successClip.Get());
    OpenEndPopup(victoryTitleKey, victoryTextKey);
    if (auto setup = BoardSetup())
        Analytics::AnalyticsController::SharedController()->SendPlayMemoryFinishedEvent(
            Play::PlayConfig::DifficultyName(setup->difficulty));
}

// During the second before the victory popup ended_ is still false, so the pending call has to be
// tested as well.
void PlayMemoryController::OpenDefeatAlertPopup() {
    // A win already being shown is not turned into a defeat by the clock.
    if (ended_ || IsInvoking("VictoryPopupDue")) return;
    ended_ = true;
    if (sessionStatus) sessionStatus->StopTickingTime();
    PlaySound(timeOutClip.Get());
    OpenEndPopup(defeatTitleKey, defeatTextKey);
    if (auto setup = BoardSetup())
        Analytics::AnalyticsController::SharedController()->SendPlayMemoryTimedOutEvent(
            Play::PlayConfig::DifficultyName(setup->difficulty));
}

void PlayMemoryController::OpenEndPopup(const std::string& titleKey, const std::string& textKey) {
    // Counted once per game; after a promotion the end popup opens directly.
    nextTitleKey = titleKey;
    nextTextKey = textKey;
    PlayMemoryRoot* r = Root();
    Platform::Ref<PlayMemoryController> self(this);
    // Set before the call, because without a due promotion the callback runs inside it and clears
    // the flag; setting it afterwards would leave it true.
    promoShowing_ = true;
    Play::ShowPromotionAfterGame(r ? r->promoPopupController : Play::PromoPopupOpener{}, navigationBarController.Get(),
                                 [self] {
                                     // The promotion may outlast this screen, in which case no end
                                     // popup is opened.
                                     if (!self) return;
                                     self->promoShowing_ = false;
                                     self->ShowEndPopup(self->nextTitleKey, self->nextTextKey);
                                 });
}

// Opens a copy of the template under popupRoot, or under the root itself when that is not set.
// Texts and handlers are in place before Open. Without a template or root the game ends with no
// popup.
void PlayMemoryController::ShowEndPopup(const std::string& titleKey, const std::string& textKey) {
    PlayMemoryRoot* r = Root();
    AlertPopupController* original = alertPopupTemplate.Get();
    if (!original || !r) return;
    Platform::SceneObject* parent = r->popupRoot ? r->popupRoot.Get() : &r->sceneObject();
    Platform::SceneObject& copy = Platform::Instantiate(original->sceneObject(), parent);
    copy.SetActive(true);
    auto* popup = copy.GetComponent<AlertPopupController>();
    if (!popup) return;
    popup->SetTitle(Platform::Localization::Get(titleKey));
    popup->SetDescription(Platform::Localization::Get(textKey));
    popup->ConfirmButtonPressed.Add(this, &PlayMemoryController::AlertConfirmed);
    popup->DenyButtonPressed.Add(this, &PlayMemoryController::AlertDenied);
    popup->Open();
    openPopup = popup;
}

void PlayMemoryController::AlertConfirmed(AlertPopupController* popup) {
    if (popup) {
        popup->ConfirmButtonPressed.Remove(this, &PlayMemoryController::AlertConfirmed);
        popup->Close();
    }
    LoadScene(Application::SceneCategory::PlayMemory, 0);
}

// Closes the popup and leaves the finished board on screen; ended_ remains true, so its tiles no
// longer react to presses.
void PlayMemoryController::AlertDenied(AlertPopupController* popup) {
    if (popup) {
        popup->DenyButtonPressed.Remove(this, &PlayMemoryController::AlertDenied);
        popup->Close();
    }
}

void PlayMemoryController::PlaySound(Platform::AudioClip* clip) {
    if (auto* source = audioSource.Get(); source && clip) source->PlayOneShot(clip);
}

void PlayMemoryController::OnDestroy() {
    // The hand cursor would otherwise stay on in the next scene.
    if (hoveredTile) Play::CursorConfig::Reset();
}

}  // namespace Tivolanti::UI
