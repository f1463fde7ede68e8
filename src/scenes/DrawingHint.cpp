#include "scenes/DrawingHint.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/graphics/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

namespace Tivolanti::Scenes {

namespace {
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    t = t * t * (3 - 2 * t);
    return a + (b - a) * t;
}
}  // namespace

void DrawingHintAnimator::Play(Vector3 regionPoint, Vector3 peelerPoint, Vector3 penPoint) {
    region = regionPoint;
    peeler = peelerPoint;
    pen = penPoint;
    time = 0;
    playing = true;
    ++timesShown;
    if (SceneObject* h = hand.Get()) h->SetActive(true);
    Update();
}

void DrawingHintAnimator::Hide() {
    playing = false;
    if (SceneObject* h = hand.Get()) h->SetActive(false);
    if (SceneObject* r = tapRing.Get()) r->SetActive(false);
}

// The script of one loop, in seconds: to the peeler and tap (0-0.9), to
// the region and tap (0.9-1.8), to the pen and tap (1.8-2.7), back to the
// region and pour across it (2.7-4.2).
void DrawingHintAnimator::Update() {
    if (!playing) return;
    time += Time::deltaTime();
    if (time >= Duration * float(loops)) {
        Hide();
        return;
    }
    Renderer::WakeWithin(0);
    const float t = std::fmod(time, Duration);
    const Vector3 across{region.x + 1.2f, region.y, region.z};
    const Vector3 start{region.x - 1.2f, region.y, region.z};
    Vector3 at;
    float tapAt = -1;  // start of the tap of this part
    if (t < 0.9f) {
        at = Lerp(region + Vector3(0, 0, -2), peeler, t / 0.5f), tapAt = 0.5f;
    } else if (t < 1.8f) {
        at = Lerp(peeler, region, (t - 0.9f) / 0.5f), tapAt = 1.4f;
    } else if (t < 2.7f) {
        at = Lerp(region, pen, (t - 1.8f) / 0.5f), tapAt = 2.3f;
    } else if (t < 3.1f) {
        at = Lerp(pen, start, (t - 2.7f) / 0.4f);
    } else {
        // Pour: back and forth across the region.
        const float k = (t - 3.1f) / 1.1f;
        at = Lerp(start, across, k < 0.5f ? k * 2 : 2 - k * 2);
    }
    const bool pressing = (tapAt >= 0 && t >= tapAt && t < tapAt + 0.3f) || t >= 3.1f;
    if (SceneObject* h = hand.Get()) {
        Transform& tr = h->transform();
        // The fingertip is at the bottom of the picture: lift it while not touching.
        tr.SetPosition({at.x, 0.3f, at.z + (pressing ? 0.55f : 0.8f)});
        const float s = pressing ? 0.9f : 1.0f;
        tr.SetLocalScale({s, 1, s});
    }
    if (SceneObject* r = tapRing.Get()) {
        const bool tap = tapAt >= 0 && t >= tapAt && t < tapAt + 0.4f;
        r->SetActive(tap);
        if (tap) {
            const float grow = 0.6f + (t - tapAt) * 2.0f;
            r->transform().SetPosition({at.x, 0.29f, at.z});
            r->transform().SetLocalScale({grow, 1, grow});
        }
    }
}

}  // namespace Tivolanti::Scenes
