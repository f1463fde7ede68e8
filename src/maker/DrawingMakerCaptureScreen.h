#pragma once
#include <vector>

#include "platform/camera/CameraDevice.h"
#include "platform/camera/CameraTexture.h"
#include "platform/scene/Event.h"
#include "platform/ui/RawImage.h"
#include "shell/CanvasRoot.h"
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"

namespace Tivolanti::UI {

// The camera screen of the maker: the live picture, scaled to the photo's
// shape, turned and mirrored as the camera reports; taking the photo and
// switching between cameras.
class DrawingMakerCaptureRoot : public CanvasRoot {
public:
    Platform::Event<DrawingMakerCaptureRoot*> CameraReady, Opened, Closed;
    Platform::Event<DrawingMakerCaptureRoot*, Platform::Texture2D*, Platform::Vector3, Platform::Quaternion>
        BackgroundCaptured;

    const std::vector<Platform::CameraDevice>& Devices() const { return devices; }
    const std::optional<Platform::CameraDevice>& CurrentCamera() const { return currentCamera; }
    Platform::CameraTexture* CamTexture() const { return camTexture.Get(); }
    Platform::Vector3 CameraTextureAdjustment() const;
    Platform::Vector3 CameraPreviewAdjustment() const;
    Platform::Quaternion CameraTextureRotation() const;

    // Lists the cameras and starts the one of the remembered index (the first
    // one when that camera is gone; nothing without cameras).
    void OpenCamera(int rememberedIndex);
    // Nothing before the camera's first frame or without a camera.
    void TakePhoto();
    void SwitchCamera();
    void StopAndDestroyCamTexture();

    Platform::Ref<Platform::UI::RawImage> backgroundRenderer;
    Platform::Ref<Platform::Transform> backgroundPanel;

protected:
    void Update() override;
    void OnDestroy() override { StopAndDestroyCamTexture(); }

private:
    void SetupPreview();
    std::vector<Platform::CameraDevice> devices;
    std::optional<Platform::CameraDevice> currentCamera;
    Platform::Ref<Platform::CameraTexture> camTexture;
    bool readyRaised = false;
};

class DrawingMakerCaptureController : public CanvasRootController<DrawingMakerCaptureRoot> {
public:
    void Captured(DrawingMakerCaptureRoot* root, Platform::Texture2D* photo, Platform::Vector3 adjustment,
                  Platform::Quaternion rotation);

    Platform::Ref<NavigationBarController> navigation;
    std::string panoramaTitleKey = "Maker.Capture.PanoramaTitle", panoramaHelpChapter = "Panorama_maker";
    std::string selfieTitleKey = "Maker.Capture.SelfieTitle", selfieHelpChapter = "Selfie_maker";

protected:
    void Start() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;
};

}  // namespace Tivolanti::UI
