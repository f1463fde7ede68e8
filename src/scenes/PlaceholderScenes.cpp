#include "platform/scene/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/PlayScenes.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/CanvasRoot.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

struct Placeholder {
    const char* scene;
    const char* titleKey;
    const char* art;
    Color colour;
};

// A screen that is on its way: its title, its picture and a way back.
void BuildPlaceholder(const Placeholder& p) {
    SceneObject& canvas = ScreenCanvas(p.scene);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    SceneObject& content = AnimatedContent(canvas, root);
    Platform::UI::Image& card = Card(content, "Card", CardWhite, Center, {0, -40}, {640, 440}, 40);
    SceneObject& picture =
        Place(SceneObject::CreateUI("Picture", &card.sceneObject()), TopCenter, {0, -40}, {400, 250});
    auto& image = picture.AddComponent<Platform::UI::Image>();
    image.raycastTarget = false;
    if (Sprite* s = UiSprite(p.art)) {
        image.sprite = s;
        image.preserveAspect = true;
    } else {
        image.sprite = CircleSprite();
        image.color = p.colour;
    }
    Breathe(picture, 0.03f, 1.2f);
    Label(card.sceneObject(), "Text", UI::Texts::ComingSoon(), 36, Ink, TextAnchor::MiddleCenter, BottomCenter, {0, 60},
          {580, 80}, true);

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = p.titleKey;
    options.helpChapter = p.scene;
    NavigationBar(options);
}

const Placeholder Placeholders[] = {
    {"DrawingMakerIntro", "MakerIntro.Title", "ui/menu_art/create", Pink},
};

}  // namespace

void RegisterPlaceholderScenes() {
    RegisterPlayScenes();
    // A name registered by the call above keeps its own builder, which is why that call comes
    // first. The lambda keeps a reference to the table row, so the table must outlive
    // registration, as its static storage ensures.
    for (const Placeholder& p : Placeholders)
        if (!SceneManager::HasScene(p.scene))
            SceneManager::RegisterScene(p.scene, [&p](Scene&) { BuildPlaceholder(p); });
}

}  // namespace Tivolanti::Scenes
