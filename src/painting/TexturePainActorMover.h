#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

// Moves a brush with the pointer: a ray from the main camera through the
// pointer gives the point it aims at.
//   without clickPaint  the object drifts towards that point each frame;
//   with clickPaint     it jumps there on the frame the pointer goes down and
//                       is parked out of reach (0, 100, 0) otherwise;
//   alwaysUpdatePos     it is placed on the point every frame, after the above.
class TexturePainActorMover : public Platform::Component {
public:
    static constexpr Platform::Vector3 ParkedPosition{0, 100, 0};

    bool clickPaint = false;
    bool alwaysUpdatePos = false;
    Platform::Vector3 lastHitLocation{0, 0, 0};

protected:
    void Update() override;

private:
    // Refreshes lastHitLocation when the ray hits something.
    void CastPointerRay();
};
