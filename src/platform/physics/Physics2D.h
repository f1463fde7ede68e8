#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace Platform {

class Collider2D;
class Engine;

// The 2D step: bodies move, then trigger pairs are found and their messages
// sent (see Collider2D). It runs once per frame, after Update, in the
// end-of-frame phase of the running engine; the first enabled 2D collider or
// body installs it.
class Physics2D {
public:
    static inline Vector2 gravity{0.0f, -9.81f};

    // The enabled collider on an active object that contains the point and is
    // on a layer of layerMask (the last enabled first), or none.
    static Collider2D* OverlapPoint(Vector2 point, int layerMask = -1);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = -1);

    // One step by `seconds` of game time (what the frame hook runs).
    static void Simulate(float seconds);
    // Adds the frame hook to the current engine unless it is there.
    static void EnsureInstalled();
};

}  // namespace Platform
