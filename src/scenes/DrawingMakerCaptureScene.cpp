/*
 * Builds the photo-taking screen of the drawing maker and registers its builder under a scene
 * name. The canvas carries a root, which receives the preview image and the two button presses,
 * and a controller, which is given the root and the navigation bar. A layout callback then moves
 * the photo and the buttons between their wide and upright places.
 */
#include "maker/DrawingMakerCaptureScreen.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

constexpr Vector2 PhotoSize{760, 532};  // height : width = 0.7, as the photo

void BuildDrawingMakerCaptureScene(Scene&) {
    SceneObject& canvas = ScreenCanvas("DrawingMakerCapture");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::DrawingMakerCaptureRoot>();
    auto& controller = canvas.AddComponent<UI::DrawingMakerCaptureController>();
    controller.root = &root;
    Ref<UI::DrawingMakerCaptureRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);

    // The card is 24 larger than the photo each way, 784 by 556, which leaves a border of 12 on
    // every side.
    Platform::UI::Image& frame =
        Card(content, "Frame", Hex(0x4a3a6a), Center, {-80, 0}, PhotoSize + Vector2{24, 24}, 28);
    frame.raycastTarget = false;
    // The window shows the photo's block; the preview inside is scaled past it to keep the camera's shape.
    SceneObject& window = Place(SceneObject::CreateUI("Window", &content), Center, {-80, 0}, PhotoSize);
    // Clips the preview to the window; without it the scaled-up picture would spill over the frame
    // and towards the buttons.
    window.AddComponent<Platform::UI::RectMask2D>();
    SceneObject& preview = Place(SceneObject::CreateUI("Preview", &window), Center, {0, 0}, PhotoSize);
    auto& raw = preview.AddComponent<Platform::UI::RawImage>();
    raw.raycastTarget = false;
    root.backgroundRenderer = &raw;
    root.backgroundPanel = &preview.transform();

    Platform::UI::Button& take =
        IconButton(content, "TakePhoto", "ui/buttons/confirm", Green, "O", Center, {450, -60}, 150, [r] {
            if (r) r->TakePhoto();
        });
    Platform::UI::Button& switchCamera =
        IconButton(content, "SwitchCamera", "ui/buttons/music_random", Blue, "S", Center, {450, 140}, 100, [r] {
            if (r) r->SwitchCamera();
        });

    // Upright screens: the photo on top, the buttons under it.
    Ref<SceneObject> frameRef(&frame.sceneObject()), windowRef(&window), takeRef(&take.sceneObject()),
        switchRef(&switchCamera.sceneObject());
    // The callback outlives this function, so it holds copies of the refs and tests each one
    // before use. Frame and window are siblings and must move together, while the preview follows
    // as the window's child. Upright, the photo's lower edge is at 70 - 266 = -196 and the frame's
    // at -208, clear of the button centres at -350. The wide places repeat those given at
    // creation, so change both together.
    LayoutOf(canvas).Add([=](bool portrait, Vector2) {
        const Vector2 photo = portrait ? Vector2{0, 70} : Vector2{-80, 0};
        if (frameRef) frameRef->rectTransform()->SetAnchoredPosition(photo);
        if (windowRef) windowRef->rectTransform()->SetAnchoredPosition(photo);
        if (takeRef) takeRef->rectTransform()->SetAnchoredPosition(portrait ? Vector2{0, -350} : Vector2{450, -60});
        if (switchRef)
            switchRef->rectTransform()->SetAnchoredPosition(portrait ? Vector2{220, -350} : Vector2{450, 140});
    });

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::DrawingMakerIntro;
    options.titleKey = "Maker.Capture.PanoramaTitle";
    options.helpChapter = "Panorama_maker";
    controller.navigation = &NavigationBar(options);
}

}  // namespace

void RegisterDrawingMakerCaptureScene() {
    SceneManager::RegisterScene("DrawingMakerCapture", BuildDrawingMakerCaptureScene);
}

}  // namespace Tivolanti::Scenes
