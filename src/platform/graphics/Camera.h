#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/physics/Ray.h"
#include "platform/scene/Component.h"

namespace Platform {

enum class CameraClearFlags {
    Skybox,      // no sky here: the background colour, like SolidColor
    SolidColor,  // the viewport is filled with backgroundColor
    Depth,       // nothing is cleared (there is no depth buffer)
    Nothing,
};

// Looks along its object's forward axis (+Z), up is the object's up axis.
// Screen points are in pixels of the target, origin at the lower left, z the
// distance in front of the camera in world units; viewport points are the
// same in 0..1 of the camera's rect.
class Camera : public Component {
public:
    ~Camera() override;

    // Scene values.
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the viewport height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Ref<RenderTexture> targetTexture;  // none: the screen target
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Its alpha is kept in render textures; the screen is always cleared opaque.
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    float depth = 0.0f;     // cameras render in increasing depth
    int cullingMask = -1;   // layers drawn (bit n = layer n)
    Rect rect{0, 0, 1, 1};  // viewport, normalised in the target

    // The enabled camera on an active object tagged "MainCamera", or none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    // The render target this camera draws into and its viewport in pixels.
    RenderTexture& ActiveTarget() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    // World to camera space (x right, y up, z forward; transform scale ignored).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    // Camera space to clip space: x, y in -1..1 and z in 0..1 after the
    // division by w; w is the depth for a perspective camera, 1 otherwise.
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the screen point, away from the camera.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3(screen, 0.0f)); }
    Ray ViewportPointToRay(Vector3 viewport) const;

    // Renders this camera now (clear, then its visible renderers), whether or
    // not it is enabled; used for off-screen pictures.
    void Render();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Platform
