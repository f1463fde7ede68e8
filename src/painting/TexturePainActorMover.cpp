/*
 * Places an object at the point where the pointer's ray last hit something.
 */
#include "painting/TexturePainActorMover.h"

#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Transform.h"

using namespace Platform;

void TexturePainActorMover::CastPointerRay() {
    Camera* camera = Camera::main();
    if (!camera) return;
    RaycastHit hit;
    // A miss keeps the previous hit as the target.
    if (Physics::Raycast(camera->ScreenPointToRay(Input::mousePosition()), hit)) lastHitLocation = hit.point;
}

void TexturePainActorMover::Update() {
    Transform& t = transform();
    if (!clickPaint) {
        CastPointerRay();
        // Covers the fraction deltaTime of the remaining gap: at 0.02 s, a gap of 10 shrinks to
        // 9.8.
        t.SetPosition(t.position() - (t.position() - lastHitLocation) * Time::deltaTime());
    } else if (Input::GetMouseButtonDown(0)) {
        CastPointerRay();
        t.SetPosition(lastHitLocation);
    } else {
        // Also reached while the button is held down.
        t.SetPosition(ParkedPosition);
    }
    if (alwaysUpdatePos) {
        CastPointerRay();
        t.SetPosition(lastHitLocation);
    }
}
