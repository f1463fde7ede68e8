/*
 * Holds the state shared by the steps of a memory game: the clock, the two cards of the turn and
 * the tiles on the board. The turn rules receive a pointer to it and keep no card references of
 * their own. The clock stands still until it is started, and Update then feeds it through Tick.
 */
#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Component.h"

namespace Tivolanti::UI {
class MemoryTile;
}

namespace Tivolanti::Play {

// The running memory game's clock and the two cards of the current turn.
class PlaySessionStatus : public Platform::Component {
public:
    float TimeLimit() const { return timeLimit; }
    float TimeElapsed() const { return timeElapsed; }
    // Setting a value below timeLimit lets Tick run the limit callbacks again; a value at or above
    // it halts the clock without running them.
    void SetTimeElapsed(float t) { timeElapsed = t; }
    bool IsTimeTicking() const { return isTimeTicking; }
    void SetIsTimeTicking(bool v) { isTimeTicking = v; }
    UI::MemoryTile* FirstTile() const { return firstTile.Get(); }
    void SetFirstTile(UI::MemoryTile* t) { firstTile = t; }
    UI::MemoryTile* SecondTile() const { return secondTile.Get(); }
    void SetSecondTile(UI::MemoryTile* t) { secondTile = t; }
    // Hands out the list itself, so a caller can fill or clear the board in place.
    std::vector<Platform::Ref<UI::MemoryTile>>& Tiles() { return tiles; }
    const std::vector<std::function<void()>>& TimeLimitReached() const { return timeLimitReached; }

    void StartTickingTime() { isTimeTicking = true; }
    // The elapsed time is kept, so StartTickingTime goes on from the same value.
    void StopTickingTime() { isTimeTicking = false; }
    // One clock step; the limit is raised once per board.
    void Tick(float seconds);

    // Scene values.
    float timeLimit = 60;
    std::vector<std::function<void()>> timeLimitReached;

protected:
    void Update() override;

private:
    float timeElapsed = 0;
    bool isTimeTicking = false;
    Platform::Ref<UI::MemoryTile> firstTile, secondTile;
    std::vector<Platform::Ref<UI::MemoryTile>> tiles;
};

}  // namespace Tivolanti::Play
