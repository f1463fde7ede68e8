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

    Platform::UI::Image& frame = Card(content, "Frame", Hex(0x4a3a6a), Center, {-80, 0}, PhotoSize + Vector2{24, 24}, 28);
    frame.raycastTarget = false;
    // The window shows the photo's block; the preview inside is scaled past it to keep the camera's shape.
    SceneObject& window = Place(SceneObject::CreateUI("Window", &content), Center, {-80, 0}, PhotoSize);
    window.AddComponent<Platform::UI::RectMask2D>();
    SceneObject& preview = Place(SceneObject::CreateUI("Preview", &window), Center, {0, 0}, PhotoSize);
    auto& raw = preview.AddComponent<Platform::UI::RawImage>();
    raw.raycastTarget = false;
    root.backgroundRenderer = &raw;
    root.backgroundPanel = &preview.transform();

    IconButton(content, "TakePhoto", "ui/buttons/confirm", Green, "O", Center, {450, -60}, 150, [r] {
        if (r) r->TakePhoto();
    });
    IconButton(content, "SwitchCamera", "ui/buttons/music_random", Blue, "S", Center, {450, 140}, 100, [r] {
        if (r) r->SwitchCamera();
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
