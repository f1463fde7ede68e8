#pragma once
#include "platform/scene/Event.h"
#include "shell/CanvasRoot.h"
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"

namespace Tivolanti::UI {

// The maker's first screen: a photo from the first camera, from the second,
// or a blank page.
class DrawingMakerIntroRoot : public CanvasRoot {
public:
    Platform::Event<DrawingMakerIntroRoot*> PanoramaButtonPressed, SelfieButtonPressed, BlankButtonPressed;
    Platform::SceneObject* PanoramaCameraButton() const { return panoramaCameraButton.Get(); }
    Platform::SceneObject* SelfieCameraButton() const { return selfieCameraButton.Get(); }
    void PanoramaButtonWasPressed() { Platform::Events::Notify(PanoramaButtonPressed, this); }
    void SelfieButtonWasPressed() { Platform::Events::Notify(SelfieButtonPressed, this); }
    void BlankButtonWasPressed() { Platform::Events::Notify(BlankButtonPressed, this); }

    Platform::Ref<Platform::SceneObject> panoramaCameraButton, selfieCameraButton;
};

// Shows the camera choices the device has; the first camera use goes through
// the gate's camera warning, remembered in the preference "CameraWarning".
class DrawingMakerIntroController : public CanvasRootController<DrawingMakerIntroRoot> {
public:
    static inline const std::string CameraWarningKey = "CameraWarning";

    void PanoramaPressed(DrawingMakerIntroRoot* root);
    void SelfiePressed(DrawingMakerIntroRoot* root);
    void BlankPressed(DrawingMakerIntroRoot* root);

    Platform::Ref<NavigationBarController> navigationController;

protected:
    void Start() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void CameraChosen(int index);
};

}  // namespace Tivolanti::UI
