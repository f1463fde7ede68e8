/*
 * Applies the rules of a memory turn to the session status passed in. A press reveals the first or
 * second card, the two are compared, they stay up or turn down, and the board is checked for
 * completion. The reveal, evaluate and wait steps end by running callback lists, so what follows
 * them is decided by whoever fills those lists.
 */
#include "play/PlayStates.h"

#include "play/MemoryTile.h"
#include "play/PlaySessionStatus.h"

namespace Tivolanti::Play {

namespace {
void Run(const Callbacks& list) {
    auto copy = list;
    for (auto& f : copy)
        if (f) f();
}
}  // namespace

// States that do not override this ignore presses, so no card can be turned during evaluation,
// reset or waiting.
void PlayState::TilePressed(UI::MemoryTile*, PlaySessionStatus*) {}

void PlayRevealTileState::TilePressed(UI::MemoryTile* tile, PlaySessionStatus* status) {
    if (!tile || !status) return;
    for (auto& c : tile->Cards())
        if (c && c->IsFrontFacing()) return;
    // The first card needs an empty first slot; the second needs an empty second slot and a tile
    // other than the first.
    bool reveal = (revealFirstTile && !status->FirstTile()) ||
                  (tile != status->FirstTile() && !status->SecondTile() && !revealFirstTile);
    if (!reveal) return;
    tile->SetAreCardsFrontFacing(true);
    if (revealFirstTile)
        status->SetFirstTile(tile);
    else
        status->SetSecondTile(tile);
    Run(tileRevealed);
}

void PlayEvaluateState::Evaluate(PlaySessionStatus* status) {
    if (!status) return;
    UI::MemoryTile* a = status->FirstTile();
    UI::MemoryTile* b = status->SecondTile();
    // Tiles pair up by sharing the same texture; two tiles without one count as a mismatch.
    if (a && b && a->Texture() && a->Texture() == b->Texture())
        Run(evaluationSucceeded);
    else
        Run(evaluationFailed);
}

void PlayResetRevealedTilesState::ResetTiles(PlaySessionStatus* status) {
    if (!status) return;
    if (auto* a = status->FirstTile()) a->SetAreCardsFrontFacing(areRevealedTilesFrontFacing);
    if (auto* b = status->SecondTile()) b->SetAreCardsFrontFacing(areRevealedTilesFrontFacing);
    // Cleared last, because the slots are what tells which cards to turn.
    status->SetFirstTile(nullptr);
    status->SetSecondTile(nullptr);
}

void PlayEvaluateGameState::EvaluateGame(PlaySessionStatus* status) {
    if (!status) return;
    bool all = true;
    // Empty references and tiles without a texture do not hold the game open, so a board with no
    // textured tiles counts as won.
    for (auto& t : status->Tiles())
        if (UI::MemoryTile* tile = t.Get(); tile && tile->Texture() && !tile->AreCardsFrontFacing()) all = false;
    Run(all ? gameSucceeded : gameWillContinue);
}

}  // namespace Tivolanti::Play

#include "platform/core/Time.h"

namespace Tivolanti::Play {

void PlayWaitState::Update() {
    if (done_) return;
    elapsed_ += Platform::Time::deltaTime();
    if (elapsed_ < wait) return;
    // Set before the callbacks run: if one of them enables this state again, the reset made by
    // OnEnable stays in force. With a wait of 0.8 and steps of 0.5, the callbacks run on the
    // second step, at 1.0.
    done_ = true;
    Run(waited);
}

}  // namespace Tivolanti::Play
