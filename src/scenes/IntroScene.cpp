#include "platform/scene/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/Intro.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

void BuildIntroScene(Scene&) {
    SceneObject& canvas = ScreenCanvas("Intro");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::IntroRoot>();
    auto& controller = canvas.AddComponent<UI::IntroController>();
    controller.root = &root;
    controller.nextSceneCategory = Application::SceneCategory::MainMenu;
    controller.subtitleEntries = {{"Intro.Subtitle1", 0.5f, 3.0f}, {"Intro.Subtitle2", 3.8f, 3.0f},
                                  {"Intro.Subtitle3", 7.1f, 3.2f}};
    // A tap anywhere skips.
    auto& hit = canvas.AddComponent<Platform::UI::Image>();
    hit.color = Color::Clear();
    SceneObject& content = AnimatedContent(canvas, root);
    Platform::UI::Image& plate = Card(content, "Subtitle", Hex(0xffffff, 0.9f), BottomCenter, {0, 60}, {900, 90}, 45);
    plate.raycastTarget = false;
    root.subtitleText = &Label(plate.sceneObject(), "Text", "", 36, Ink, TextAnchor::MiddleCenter, Center, {0, 2},
                               {860, 80}, true);
    Label(content, "Skip", UI::LocalizedOr("Intro.Skip", "Skip"), 26, SoftInk, TextAnchor::MiddleRight, TopRight,
          {-30, -24}, {200, 40}, true);
}

}  // namespace

void RegisterIntroScene() { SceneManager::RegisterScene(IntroSceneName, BuildIntroScene); }

}  // namespace Tivolanti::Scenes
