/*
 * Runs the capture screen: the controller picks the camera index and texts, and the root opens the
 * camera and keeps the preview fitted to its frames. Taking a photo raises BackgroundCaptured, on
 * which the controller stores the picture with its mirroring and rotation and loads the next
 * scene. The root's methods share `camTexture` and `currentCamera`, so OpenCamera must have
 * succeeded before a photo can be taken or the camera switched.
 */
#include "maker/DrawingMakerCaptureScreen.h"

#include "catalogue/AlbumCoordinator.h"
#include "maker/DrawingMakerCapture.h"
#include "platform/camera/CameraService.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"

using namespace Platform;
namespace Capture = Tivolanti::UI::DrawingMakerCapture;

namespace Tivolanti::UI {

Vector3 DrawingMakerCaptureRoot::CameraTextureAdjustment() const { return Capture::CameraTextureAdjustment(camTexture.Get()); }
Vector3 DrawingMakerCaptureRoot::CameraPreviewAdjustment() const { return Capture::CameraPreviewAdjustment(camTexture.Get()); }
Quaternion DrawingMakerCaptureRoot::CameraTextureRotation() const { return Capture::CameraTextureRotation(camTexture.Get()); }

void DrawingMakerCaptureRoot::OpenCamera(int rememberedIndex) {
    devices = CameraService::Devices();
    const std::optional<int> index = Capture::CameraIndexFor(rememberedIndex, int(devices.size()));
    // Without a camera the method leaves early, and Opened is not raised.
    if (!index) {
        LogWarning("[DrawingMaker] no camera: the capture screen shows no picture");
        currentCamera.reset();
        return;
    }
    currentCamera = devices[size_t(*index)];
    // An existing camera texture is reused under the new device name, so only the first opening
    // creates one.
    if (!camTexture) camTexture = AssetRegistry::Create<CameraTexture>(currentCamera->name);
    else camTexture->SetDeviceName(currentCamera->name);
    camTexture->Play();
    if (auto* r = backgroundRenderer.Get()) r->texture = camTexture.Get();
    SetupPreview();
    Events::Notify(Opened, this);
}

// Fits the panel to the current picture. Until the first frame it uses neutral scale and rotation,
// as there is no picture to measure yet.
void DrawingMakerCaptureRoot::SetupPreview() {
    Transform* panel = backgroundPanel.Get();
    CameraTexture* cam = camTexture.Get();
    if (!panel) return;
    const bool picture = cam && cam->FrameCount() > 0;
    const Vector3 scale = picture ? Capture::PreviewScale(cam->width(), cam->height()) : Vector3{1, 1, 1};
    const Vector3 mirror = Capture::CameraPreviewAdjustment(picture ? cam : nullptr);
    // Size and mirroring share one scale: a front camera at 640 x 480, not vertically mirrored,
    // gives about (-1, 1.07, 1).
    panel->SetLocalScale({scale.x * mirror.x, scale.y * mirror.y, 1});
    panel->SetLocalRotation(Capture::CameraTextureRotation(picture ? cam : nullptr));
}

void DrawingMakerCaptureRoot::Update() {
    CameraTexture* cam = camTexture.Get();
    if (!cam) return;
    if (cam->DidUpdateThisFrame()) {
        // Repeated for each new frame, so the preview follows changes in the picture's size, angle
        // or mirroring.
        SetupPreview();
        // CameraReady is raised for the first frame only; switching cameras does not raise it
        // again.
        if (!readyRaised) {
            readyRaised = true;
            Events::Notify(CameraReady, this);
        }
    }
}

void DrawingMakerCaptureRoot::TakePhoto() {
    CameraTexture* cam = camTexture.Get();
    Texture2D* photo = Capture::TakePhoto(cam);
    // With no frame yet the camera keeps running, so the user can try again.
    if (!photo) return;
    // Sent before the camera stops, so the adjustment and rotation are read while it is still
    // running.
    Events::Notify(BackgroundCaptured, this, photo, CameraTextureAdjustment(), CameraTextureRotation());
    cam->Stop();
    Events::Notify(Closed, this);
}

void DrawingMakerCaptureRoot::SwitchCamera() {
    devices = CameraService::Devices();
    // Switching needs a second device and a camera texture that is already open.
    if (devices.size() < 2 || !camTexture) return;
    camTexture->Stop();
    // Alternates between the first two devices; from any other device it goes back to the first.
    const bool onFirst = currentCamera && currentCamera->name == devices[0].name;
    currentCamera = devices[onFirst ? 1 : 0];
    camTexture->SetDeviceName(currentCamera->name);
    camTexture->Play();
    SetupPreview();
}

void DrawingMakerCaptureRoot::StopAndDestroyCamTexture() {
    if (CameraTexture* cam = camTexture.Get()) {
        cam->Stop();
        // The renderer lets go of the texture before it is destroyed, so it is not left drawing a
        // dead one.
        if (auto* r = backgroundRenderer.Get()) r->texture = nullptr;
        Object::Destroy(cam);
    }
    camTexture = nullptr;
}

void DrawingMakerCaptureController::Start() {
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    // Without an album coordinator the first camera and the panorama texts are used. Any other
    // index selects the selfie texts.
    const int index = albums ? albums->MakerCameraIndex() : 0;
    if (auto* bar = navigation.Get()) {
        bar->SetTitleKey(index != 0 ? selfieTitleKey : panoramaTitleKey);
        bar->SetHelpChapter(index != 0 ? selfieHelpChapter : panoramaHelpChapter);
    }
    if (auto* r = Root()) r->OpenCamera(index);
}

void DrawingMakerCaptureController::BeginListeningToUIEvents() {
    if (auto* r = Root()) r->BackgroundCaptured.Add(this, &DrawingMakerCaptureController::Captured);
}
// Must name the same object and method as the Add above to undo it.
void DrawingMakerCaptureController::EndListeningToUIEvents() {
    if (auto* r = Root()) r->BackgroundCaptured.Remove(this, &DrawingMakerCaptureController::Captured);
}

void DrawingMakerCaptureController::Captured(DrawingMakerCaptureRoot*, Texture2D* photo, Vector3 adjustment,
                                             Quaternion rotation) {
    // The picture and its orientation are handed over before the scene changes. Without a
    // coordinator the scene still loads, but the photo is not passed on.
    if (auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator()) {
        albums->SetBackgroundTexture(photo);
        albums->SetBackgroundTextureAdjustment(adjustment);
        albums->SetBackgroundTextureRotation(rotation);
    }
    LoadScene(Application::SceneCategory::DrawingMaker);
}

}  // namespace Tivolanti::UI
