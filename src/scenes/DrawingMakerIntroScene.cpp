#include "maker/DrawingMakerIntro.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

// A big card with a picture and its name; returns its object.
SceneObject& Choice(SceneObject& parent, const std::string& name, const std::string& art, Color colour,
                    const std::string& label, Vector2 position, std::function<void()> press) {
    Platform::UI::Image& card = Card(parent, name, colour, Center, position, {320, 360}, 40);
    auto& button = card.sceneObject().AddComponent<Platform::UI::Button>();
    button.targetGraphic = &card;
    button.onClick.push_back(std::move(press));
    SceneObject& picture = Place(SceneObject::CreateUI("Picture", &card.sceneObject()), TopCenter, {0, -30}, {240, 220});
    auto& image = picture.AddComponent<Platform::UI::Image>();
    image.raycastTarget = false;
    if (Sprite* s = UiSprite(art)) {
        image.sprite = s;
        image.preserveAspect = true;
    } else {
        image.sprite = CircleSprite();
        image.color = Hex(0xffffff, 0.8f);
    }
    Label(card.sceneObject(), "Text", label, 34, Hex(0xffffff), TextAnchor::MiddleCenter, BottomCenter, {0, 50},
          {300, 70}, true);
    Breathe(card.sceneObject(), 0.02f, 1.2f);
    return card.sceneObject();
}

void BuildDrawingMakerIntroScene(Scene&) {
    SceneObject& canvas = ScreenCanvas("DrawingMakerIntro");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::DrawingMakerIntroRoot>();
    auto& controller = canvas.AddComponent<UI::DrawingMakerIntroController>();
    controller.root = &root;
    Ref<UI::DrawingMakerIntroRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);
    root.panoramaCameraButton = &Choice(content, "Panorama", "ui/menu_art/create", Blue,
                                        UI::LocalizedOr("MakerIntro.Panorama", "Photo"), {-380, -20}, [r] {
                                            if (r) r->PanoramaButtonWasPressed();
                                        });
    root.selfieCameraButton = &Choice(content, "Selfie", "ui/menu_art/create", Pink,
                                      UI::LocalizedOr("MakerIntro.Selfie", "Selfie"), {0, -20}, [r] {
                                          if (r) r->SelfieButtonWasPressed();
                                      });
    Choice(content, "Blank", "ui/menu_art/draw", Green, UI::LocalizedOr("MakerIntro.Blank", "Blank page"), {380, -20},
           [r] {
               if (r) r->BlankButtonWasPressed();
           });

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = "MakerIntro.Title";
    options.helpChapter = "DrawingMakerIntro";
    controller.navigationController = &NavigationBar(options);
}

}  // namespace

void RegisterDrawingMakerIntroScene() { SceneManager::RegisterScene("DrawingMakerIntro", BuildDrawingMakerIntroScene); }

}  // namespace Tivolanti::Scenes
