/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen. The
 * viewport in pixels comes from the active target and gives the aspect ratio, which feeds both the
 * projection and its inverse. Screen conversions are chained through viewport points, and rays are
 * built from a viewport point placed on the near plane. Matrices are computed afresh on each call,
 * so changed fields or a moved transform take effect at once.
 */
#include "platform/graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/RenderRegistry.h"
#include "platform/graphics/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Platform {

// The list holds plain pointers, so a camera must leave it before its memory goes.
Camera::~Camera() { Detail::EnabledCameras().Remove(this); }
void Camera::OnEnable() { Detail::EnabledCameras().Add(this); }
void Camera::OnDisable() { Detail::EnabledCameras().Remove(this); }

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Detail::EnabledCameras().Items())
        if (c->IsActiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* Camera::main() {
    // With several tagged cameras the first in the list wins.
    for (Camera* c : Detail::EnabledCameras().Items())
        if (c->IsActiveAndEnabled() && c->sceneObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

RenderTexture& Camera::ActiveTarget() const {
    if (RenderTexture* t = targetTexture.Get()) return *t;
    return Renderer::ScreenTarget();
}

Rect Camera::pixelRect() const {
    const RenderTexture& t = ActiveTarget();
    const float w = static_cast<float>(t.width()), h = static_cast<float>(t.height());
    // The edges are clamped one by one, so a rect partly outside the target shrinks instead of
    // shifting: x -0.25 with width 0.5 on 800 pixels gives 0 to 200.
    const float x0 = Mathf::Clamp01(rect.xMin()) * w, y0 = Mathf::Clamp01(rect.yMin()) * h;
    const float x1 = Mathf::Clamp01(rect.xMax()) * w, y1 = Mathf::Clamp01(rect.yMax()) * h;
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    // An empty viewport counts as square, which avoids a division by zero here.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    // Built from rotation and position alone, which is how the scale stays out.
    Matrix4x4 m = glm::mat4_cast(t.rotation());
    m[3] = Vector4(t.position(), 1.0f);
    return m;
}

Matrix4x4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

Matrix4x4 Camera::projectionMatrix() const {
    const float n = nearClipPlane, f = farClipPlane;
    Matrix4x4 p(0.0f);
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect();
        p[0][0] = 1.0f / w;
        p[1][1] = 1.0f / h;
        // Depth n maps to 0 and depth f to 1, linearly.
        p[2][2] = 1.0f / (f - n);
        p[3][2] = -n / (f - n);
        p[3][3] = 1.0f;
    } else {
        const float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        p[0][0] = 1.0f / (t * aspect());
        p[1][1] = 1.0f / t;
        // Before the division z is f * (z - n) / (f - n) and w is the depth itself: depth n gives
        // 0, and depth f gives f / f = 1.
        p[2][2] = f / (f - n);
        p[3][2] = -n * f / (f - n);
        p[2][3] = 1.0f;
    }
    return p;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = Vector3(worldToCameraMatrix() * Vector4(world, 1.0f));
    const Vector4 clip = projectionMatrix() * Vector4(local, 1.0f);
    const float w = clip.w != 0 ? clip.w : 1e-20f;
    // The third value is the camera-space depth, not clip z, because ViewportToWorldPoint needs it
    // to go back.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1, z = viewport.z;
    Vector3 local;
    if (orthographic) {
        local = {nx * orthographicSize * aspect(), ny * orthographicSize, z};
    } else {
        // Half the view height at depth z is t * z: with 60 degrees and depth 10, the top edge
        // lies about 5.77 above the axis.
        const float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        local = {nx * t * aspect() * z, ny * t * z, z};
    }
    return Vector3(cameraToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    // The lower limit keeps an empty viewport from dividing by zero.
    return {(screen.x - r.x) / std::max(r.width, 1e-6f), (screen.y - r.y) / std::max(r.height, 1e-6f), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(origin, transform().forward());
    // The direction runs from the eye to the near-plane point, so perspective needs a near plane
    // above 0; at 0 both points coincide and no direction is left.
    return Ray(origin, origin - transform().position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::Render() {
    if (!HasOwner()) return;
    Renderer::RenderCamera(*this);
}

}  // namespace Platform
