/*
 * Advances the memory game's clock by the frame's delta time and runs the limit callbacks in the
 * step that reaches timeLimit.
 */
#include "play/PlaySessionStatus.h"

#include "platform/core/Time.h"
#include "play/MemoryTile.h"

namespace Tivolanti::Play {

void PlaySessionStatus::Update() { Tick(Platform::Time::deltaTime()); }

void PlaySessionStatus::Tick(float seconds) {
    if (!isTimeTicking || timeElapsed >= timeLimit) return;
    timeElapsed += seconds;
    if (timeElapsed >= timeLimit) {
        // The loop walks a copy, so a callback may change timeLimitReached while it runs.
        auto callbacks = timeLimitReached;
        for (auto& f : callbacks)
            if (f) f();
    }
}

}  // namespace Tivolanti::Play
