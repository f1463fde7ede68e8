#pragma once
#include <cstdint>

namespace Platform {

// Frame time as the loop sees it. Game time follows timeScale; the unscaled
// values and realtimeSinceStartup follow the frame times the runner feeds in,
// so a headless run is as deterministic as its frame times.
class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int frameCount();
    // Longest game-time step of one frame (a stalled frame does not fast-forward the game).
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);

    struct State {
        float deltaTime = 0;
        float unscaledDeltaTime = 0;
        double time = 0;
        double unscaledTime = 0;
        double realtimeSinceStartup = 0;
        float timeScale = 1;
        float maximumDeltaTime = 1.0f / 3.0f;
        int frameCount = 0;
    };
    static State& Current();
    static void Advance(float unscaledSeconds);
    static void Reset();
};

}  // namespace Platform
