/*
 * Declares the random helpers of the mini-games, the memory board's scene root and the controller
 * that plays on it. The root holds the scene objects and raises the timer button event; the
 * controller listens to that event and keeps what changes during a game. Its public references are
 * scene values that a copy takes over, while the private fields belong to one run and start at
 * their defaults.
 */
#pragma once
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "painting/CursorConfig.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "play/MemoryTile.h"
#include "play/PlayConfig.h"
#include "play/PlayPromotion.h"
#include "play/PlaySessionStatus.h"
#include "play/PlayStates.h"
#include "play/StateMachine.h"
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"

namespace Tivolanti::Play {
// The mini-games' random numbers: from the system, or from TIVOLANTI_RANDOM_SEED.
std::mt19937& PlayRandom();
// Restarts the one shared engine, so all later draws of both helpers follow from this seed.
void SeedPlayRandom(uint32_t seed);
// An empty or reversed range gives min.
float RandomRange(float min, float max);
// Both ends can come up, so an index into n items is drawn with 0 and n - 1.
int RandomInt(int minInclusive, int maxInclusive);

// A pointer cursor (the open and closed hands of the games).
using CursorConfig = ::CursorConfig;
}  // namespace Tivolanti::Play

namespace Tivolanti::UI {

class PlayMemoryRoot : public CanvasRoot {
public:
    // The controller listens only from the moment the cards are shown until the first press it
    // accepts.
    Platform::Event<PlayMemoryRoot*> TimerButtonPressed;
    void OnTimerButtonPressed() { Platform::Events::Notify(TimerButtonPressed, this); }

    // Scene values.
    Platform::Ref<Platform::UI::GridLayoutGroup> tileGridGroup;
    // Cards are dealt in this order, and the size limits the deck: 20 slots take at most 10 pairs.
    std::vector<Platform::Ref<MemoryTile>> tiles;
    Tweeners transitionTweeners;
    Platform::Ref<Platform::UI::Button> timerButton;
    Platform::Ref<Platform::UI::Image> timerImage;
    Platform::Ref<Platform::SceneObject> popupRoot;
    // The promotional popup between games (the pen reload popup).
    Play::PromoPopupOpener promoPopupController;
};

// Deals the board, shows it, runs the clock and opens the end popups.
class PlayMemoryController : public CanvasRootController<PlayMemoryRoot> {
public:
    PlayMemoryController();
    PlayMemoryController(const PlayMemoryController& other);

    // Fetched on first use and kept by reference; fetched again should that object have gone.
    Play::PlayConfig* PlayConfig();
    std::vector<Drawing*> SelectedTileTextures();
    const std::vector<Platform::Ref<Drawing>>& RandomizedTileTextures();
    Play::PlayState* CurrentPlayState() const;
    std::optional<Play::BoardSetup> BoardSetup();
    // Seconds from Start until the cards turn up; final only once Start has run.
    float TweensWaitTime() const { return tweensWaitTime; }
    AlertPopupController* OpenPopup() const { return openPopup.Get(); }
    // A promotion is showing before the end popup.
    bool PromoPopupOpen() const { return promoShowing_; }

    void TimerButtonPressed(PlayMemoryRoot* root);
    void OpenVictoryAlertPopup();
    void OpenDefeatAlertPopup();
    // Sounds bound to the turn states.
    void PlayFlipSound() { PlaySound(flipClip.Get()); }
    void PlayMatchSound() { PlaySound(matchClip.Get()); }

    // Scene values.
    Platform::Ref<NavigationBarController> navigationBarController;
    // Its current state decides what a tile press does.
    Platform::Ref<Mervanta::Utilities::Deprecated::States::StateMachine> stateMachine;
    Platform::Ref<Play::PlaySessionStatus> sessionStatus;
    // The state set when the timer button is pressed.
    Platform::Ref<Mervanta::Utilities::Deprecated::States::State> gameStartState;
    Platform::Ref<AlertPopupController> alertPopupTemplate;
    std::string victoryTitleKey = "PlayMemory.VictoryTitle", victoryTextKey = "PlayMemory.VictoryText";
    std::string defeatTitleKey = "PlayMemory.DefeatTitle", defeatTextKey = "PlayMemory.DefeatText";
    // Texts of the end popup, kept here while a promotion is showing.
    std::string nextTitleKey, nextTextKey;
    Play::CursorConfig openHandCursor, closedHandCursor;
    Platform::Ref<Platform::AudioClip> flipClip, matchClip, successClip, timeOutClip;
    Platform::Ref<Platform::AudioSource> audioSource;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Deal();
    void ShowCards();
    void OpenEndPopup(const std::string& titleKey, const std::string& textKey);
    void ShowEndPopup(const std::string& titleKey, const std::string& textKey);
    void VictoryPopupDue();
    void TilePressed(MemoryTile* tile);
    void TilePointerEntered(MemoryTile* tile, Platform::UI::PointerEventData*);
    void TilePointerExited(MemoryTile* tile, Platform::UI::PointerEventData*);
    void RefreshCursor();
    void AlertConfirmed(AlertPopupController* popup);
    void AlertDenied(AlertPopupController* popup);
    void PlaySound(Platform::AudioClip* clip);
    Platform::Routine ShowCardsAfter(float seconds);

    Platform::Ref<Play::PlayConfig> playConfig;
    // Unset until first asked for, which differs from an empty deck: that one is kept and not
    // built again.
    std::optional<std::vector<Platform::Ref<Drawing>>> randomizedTileTextures;
    // The face-down tile under the pointer; it decides whether a hand cursor is shown.
    Platform::Ref<MemoryTile> hoveredTile;
    Platform::Ref<AlertPopupController> openPopup;
    float tweensWaitTime = 0.7f;
    // Set once by the win or the defeat and never cleared, so a second end and later tile presses
    // are ignored.
    bool ended_ = false;
    bool promoShowing_ = false;
};

}  // namespace Tivolanti::UI
