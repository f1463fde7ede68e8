/*
 * Builds the first scene and registers it along with the other shell screens. The scene holds an
 * app controller filled from the settings and a splash card; the card is only scenery, while the
 * controller later loads the next scene.
 */
#include "catalogue/AlbumAssetBundleLoader.h"
#include "foundation/AppSettings.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/AppController.h"
#include "shell/CanvasRoot.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

// The object carries the controller's template name because CreateSharedController looks for that
// name before it loads a template; under another name it could miss this controller and make a
// second one.
void BuildStartScene(Scene&) {
    SceneObject& appObject = SceneObject::Create(Application::AppController::TemplateName);
    auto& app = appObject.AddComponent<Application::AppController>();
    const Application::AppSettings& s = Application::AppSettings::Current();
    // The template builder in AppController copies the same five settings, so a new one has to be
    // added in both places.
    app.buildCode = s.buildCode;
    app.googlePlayStoreReviewUrl = s.storeReviewUrl;
    app.appleAppStoreReviewUrl = s.appleStoreReviewUrl;
    app.mainMenuLoadDelay = s.mainMenuLoadDelay;
    app.introVideoReplayCooldown = s.introVideoReplayCooldownDays;

    // A short splash while the first screen is chosen.
    SceneObject& canvas = ScreenCanvas("Splash");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    SceneObject& content = AnimatedContent(canvas, root);
    Platform::UI::Image& plate = Card(content, "Logo", Hex(0xffffff, 0.94f), Center, {0, 40}, {520, 150}, 60);
    // The text box leaves 20 units of the plate free at each side; raised by 4, it leaves 6 above
    // and 14 below.
    Label(plate.sceneObject(), "Text", "Tivolanti", 84, Purple, TextAnchor::MiddleCenter, Center, {0, 4}, {480, 130},
          true);
}

}  // namespace

void RegisterStartScene() { SceneManager::RegisterScene(StartSceneName, BuildStartScene); }

void RegisterShellScenes() {
    Drawings::RegisterAlbumContentDelivery();
    RegisterStartScene();
    RegisterIntroScene();
    RegisterMainMenuScene();
    RegisterAlbumSelectionScene();
    RegisterDrawingSelectionScene();
    RegisterDrawingMakerScene();
    RegisterDrawingMakerIntroScene();
    RegisterDrawingMakerCaptureScene();
    RegisterPlaceholderScenes();
}

}  // namespace Tivolanti::Scenes
