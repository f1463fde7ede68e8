/*
 * Turns the buttons of the maker's first screen into a scene change. Both camera buttons end in
 * CameraChosen, which opens the capture scene at once when the camera warning preference exists
 * and otherwise only after the navigation bar's gate reports a pass. The blank button clears the
 * backdrop and goes straight to the maker. The choice is handed over through the shared
 * AlbumCoordinator, so it is written before LoadScene is called.
 */
#include "maker/DrawingMakerIntro.h"

#include "catalogue/AlbumCoordinator.h"
#include "platform/camera/CameraService.h"
#include "platform/storage/PreferenceStore.h"

using namespace Platform;

namespace Tivolanti::UI {

void DrawingMakerIntroController::Start() {
    auto* r = Root();
    if (!r) return;
    // The selfie button passes index 1, so it needs a second device: with one camera only the
    // panorama button is active, with none neither is.
    const size_t cameras = CameraService::Devices().size();
    if (auto* b = r->PanoramaCameraButton()) b->SetActive(cameras >= 1);
    if (auto* b = r->SelfieCameraButton()) b->SetActive(cameras >= 2);
}

void DrawingMakerIntroController::BeginListeningToUIEvents() {
    if (auto* r = Root()) {
        r->PanoramaButtonPressed.Add(this, &DrawingMakerIntroController::PanoramaPressed);
        r->SelfieButtonPressed.Add(this, &DrawingMakerIntroController::SelfiePressed);
        r->BlankButtonPressed.Add(this, &DrawingMakerIntroController::BlankPressed);
    }
}

void DrawingMakerIntroController::EndListeningToUIEvents() {
    if (auto* r = Root()) {
        r->PanoramaButtonPressed.Remove(this, &DrawingMakerIntroController::PanoramaPressed);
        r->SelfieButtonPressed.Remove(this, &DrawingMakerIntroController::SelfiePressed);
        r->BlankButtonPressed.Remove(this, &DrawingMakerIntroController::BlankPressed);
    }
}

void DrawingMakerIntroController::PanoramaPressed(DrawingMakerIntroRoot*) { CameraChosen(0); }
void DrawingMakerIntroController::SelfiePressed(DrawingMakerIntroRoot*) { CameraChosen(1); }

void DrawingMakerIntroController::CameraChosen(int index) {
    auto open = [index](DrawingMakerIntroController* self) {
        if (auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator()) albums->SetMakerCameraIndex(index);
        self->LoadScene(Application::SceneCategory::DrawingMakerCapture);
    };
    // Only the presence of the key counts, not its value.
    if (PlayerPrefs::HasKey(CameraWarningKey)) {
        open(this);
        return;
    }
    NavigationBarController* bar = navigationController.Get();
    NavigationBarRoot* barRoot = bar ? bar->Root() : nullptr;
    // Without a navigation bar the gate cannot be shown, so the press has no effect and the
    // preference stays unset.
    if (!barRoot) return;
    Ref<DrawingMakerIntroController> self(this);
    barRoot->OpenLinkMinigame(
        [self, open](bool passed) {
            // A failed gate leaves the preference unset, so the next camera press asks again. The
            // Ref is tested before it is used, because the answer comes through a callback.
            if (!passed || !self) return;
            PlayerPrefs::SetInt(CameraWarningKey, 1);
            open(self.Get());
        },
        true);
}

void DrawingMakerIntroController::BlankPressed(DrawingMakerIntroRoot*) {
    if (auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator()) {
        // All three backdrop values are overwritten, so nothing from an earlier photo stays set in
        // the coordinator.
        albums->SetBackgroundTexture(nullptr);
        albums->SetBackgroundTextureAdjustment({1, 1, 1});
        albums->SetBackgroundTextureRotation(Quaternion(1, 0, 0, 0));
    }
    LoadScene(Application::SceneCategory::DrawingMaker);
}

}  // namespace Tivolanti::UI
