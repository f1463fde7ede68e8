#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Component.h"

namespace Tivolanti::UI {
class MemoryTile;
}

namespace Tivolanti::Play {

class PlaySessionStatus;
using Callbacks = std::vector<std::function<void()>>;

// The turn rules, one component per state of the board's state machine.
class PlayState : public Platform::Component {
public:
    virtual void TilePressed(UI::MemoryTile* tile, PlaySessionStatus* sessionStatus);
};

// Turns the pressed face-down card up as the first or second card of the turn.
class PlayRevealTileState : public PlayState {
public:
    void TilePressed(UI::MemoryTile* tile, PlaySessionStatus* sessionStatus) override;
    bool revealFirstTile = true;
    Callbacks tileRevealed;
};

class PlayEvaluateState : public PlayState {
public:
    void Evaluate(PlaySessionStatus* sessionStatus);
    Callbacks evaluationSucceeded, evaluationFailed;
};

// Leaves the turn's cards up (a pair) or turns them down, and ends the turn.
class PlayResetRevealedTilesState : public PlayState {
public:
    void ResetTiles(PlaySessionStatus* sessionStatus);
    bool areRevealedTilesFrontFacing = false;
};

class PlayEvaluateGameState : public Platform::Component {
public:
    void EvaluateGame(PlaySessionStatus* sessionStatus);
    Callbacks gameSucceeded, gameWillContinue;
};

}  // namespace Tivolanti::Play

namespace Tivolanti::Play {

// Waits while it is the current state (game time), then runs its callbacks;
// lets a mismatched pair stay visible before it turns down.
class PlayWaitState : public PlayState {
public:
    float wait = 0.8f;
    Callbacks waited;

protected:
    void OnEnable() override {
        elapsed_ = 0;
        done_ = false;
    }
    void Update() override;

private:
    float elapsed_ = 0;
    bool done_ = false;
};

}  // namespace Tivolanti::Play
