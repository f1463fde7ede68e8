#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class MeshRenderer;
}

// The glitter clock of the sand: runs at real-time speed and up to
// `maxTimeScaleFactor` times faster while the device is being turned, and
// hands its value to the sand materials as "_TimeScale" (the sand display
// turns its light with it, so other grains catch it).
//
// A moving glitter redraws the glittering sand every frame (with
// `renderersPerFrame` only some of its tiles a frame). With `restAfterSeconds`
// above 0 the materials stop following the clock once nothing happened for
// that long (no touch, no pointer press, no turn of the device), so a
// screen left alone draws nothing new; the clock itself keeps running and the
// glitter resumes from its value at the next touch.
class DrawingGlitterAnimator : public Platform::Component {
public:
    static inline const std::string TimeScaleProperty = "_TimeScale";

    float AccelerationDamping() const { return accelerationDamping; }
    float TimeScaleAngularFactor() const { return timeScaleAngularFactor; }
    float MaxTimeScaleFactor() const { return maxTimeScaleFactor; }
    const std::vector<Platform::Ref<Platform::MeshRenderer>>& Renderers() const { return renderers; }
    float TimeScaleFactor() const { return timeScaleFactor; }
    Platform::Vector3 PreviousFrameAcceleration() const { return previousFrameAcceleration; }
    // True while the materials hold still (see restAfterSeconds).
    bool Resting() const { return restAfterSeconds > 0 && stillSeconds >= restAfterSeconds; }

    // Scene values.
    float accelerationDamping = 0.5f;      // share of the new reading taken each frame, 0 … 1
    float timeScaleAngularFactor = 30.0f;  // degrees per second of turning that count as one unit of speed-up
    float maxTimeScaleFactor = 4.0f;
    std::vector<Platform::Ref<Platform::MeshRenderer>> renderers;
    float restAfterSeconds = 0;  // 0: the materials follow the clock every frame
    // How many of the renderers take the clock each frame, in turn (0: all of
    // them every frame). Renderers drawing tiles of one surface spread the
    // redraw of a moving glitter over several frames this way.
    int renderersPerFrame = 0;

protected:
    void Start() override;
    void Update() override;

private:
    void ApplyToRenderers(bool all);

    Platform::Vector3 previousFrameAcceleration{0, 0, 0};
    float timeScaleFactor = 0;
    float stillSeconds = 0;
    size_t nextRenderer = 0;
};
