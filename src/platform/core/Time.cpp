/*
 * Keeps one process-wide clock state that Advance moves on by a frame and the getters read back.
 * Setters clamp their input, so the scale stays at or above 0 and the step limit at or above
 * 0.0001.
 */
#include "platform/core/Time.h"

#include <algorithm>

namespace Platform {

Time::State& Time::Current() {
    static State state;
    return state;
}

float Time::deltaTime() { return Current().deltaTime; }
float Time::unscaledDeltaTime() { return Current().unscaledDeltaTime; }
double Time::time() { return Current().time; }
double Time::unscaledTime() { return Current().unscaledTime; }
double Time::realtimeSinceStartup() { return Current().realtimeSinceStartup; }
float Time::timeScale() { return Current().timeScale; }
void Time::SetTimeScale(float scale) { Current().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return Current().frameCount; }
float Time::maximumDeltaTime() { return Current().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) { Current().maximumDeltaTime = std::max(0.0001f, seconds); }

void Time::Advance(float unscaledSeconds) {
    State& s = Current();
    unscaledSeconds = std::max(0.0f, unscaledSeconds);
    s.unscaledDeltaTime = unscaledSeconds;
    s.unscaledTime += unscaledSeconds;
    s.realtimeSinceStartup += unscaledSeconds;
    // The cap comes before the scale: with the default limit of 1/3, a 0.5 s frame at scale 2 adds
    // about 0.667 to game time but 0.5 to unscaled time.
    s.deltaTime = std::min(unscaledSeconds, s.maximumDeltaTime) * s.timeScale;
    s.time += s.deltaTime;
    ++s.frameCount;
}

void Time::Reset() { Current() = State{}; }

}  // namespace Platform
