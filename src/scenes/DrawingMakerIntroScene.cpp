/*
 * Builds the screen where a new picture is started: three big cards for a photo, a selfie or a
 * blank page. One helper makes each card as a coloured button with a picture and a label, and the
 * builder wires every press to the matching method of the root on the canvas. A layout callback
 * moves the cards between the wide and the upright arrangement, and the navigation bar is added
 * last and handed to the controller.
 */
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
    SceneObject& picture =
        Place(SceneObject::CreateUI("Picture", &card.sceneObject()), TopCenter, {0, -30}, {240, 220});
    auto& image = picture.AddComponent<Platform::UI::Image>();
    // The picture lies over the card, so it must not take the pointer; otherwise presses on it
    // would miss the card's button.
    image.raycastTarget = false;
    if (Sprite* s = UiSprite(art)) {
        image.sprite = s;
        image.preserveAspect = true;
    } else {
        // Without the art the card still works: a translucent white circle stands in for the
        // picture.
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
    // The press callbacks copy this Ref and test it before calling, instead of holding a raw
    // pointer to the root.
    Ref<UI::DrawingMakerIntroRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);
    SceneObject* choices[3] = {};
    root.panoramaCameraButton = choices[0] = &Choice(content, "Panorama", "ui/menu_art/create", Blue,
                                                     UI::LocalizedOr("MakerIntro.Panorama", "Photo"), {-380, -20}, [r] {
                                                         if (r) r->PanoramaButtonWasPressed();
                                                     });
    root.selfieCameraButton = choices[1] = &Choice(content, "Selfie", "ui/menu_art/create", Pink,
                                                   UI::LocalizedOr("MakerIntro.Selfie", "Selfie"), {0, -20}, [r] {
                                                       if (r) r->SelfieButtonWasPressed();
                                                   });
    choices[2] = &Choice(content, "Blank", "ui/menu_art/draw", Green, UI::LocalizedOr("MakerIntro.Blank", "Blank page"),
                         {380, -20}, [r] {
                             if (r) r->BlankButtonWasPressed();
                         });

    // Three in a row, or upright the two cameras above the blank page.
    Ref<SceneObject> choiceRefs[3] = {choices[0], choices[1], choices[2]};
    LayoutOf(canvas).Add([choiceRefs](bool portrait, Vector2) {
        // The wide positions repeat those passed to Choice above, so the two sets must be changed
        // together. Upright, the cameras go to x -190 and 190 at height 150, and the blank page to
        // the middle at -250.
        const Vector2 landscape[3] = {{-380, -20}, {0, -20}, {380, -20}};
        const Vector2 upright[3] = {{-190, 150}, {190, 150}, {0, -250}};
        for (int i = 0; i < 3; ++i)
            if (SceneObject* o = choiceRefs[i].Get())
                o->rectTransform()->SetAnchoredPosition(portrait ? upright[i] : landscape[i]);
    });

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = "MakerIntro.Title";
    options.helpChapter = "DrawingMakerIntro";
    controller.navigationController = &NavigationBar(options);
}

}  // namespace

// Only hands the builder over under the scene's name; nothing is built at this point.
void RegisterDrawingMakerIntroScene() { SceneManager::RegisterScene("DrawingMakerIntro", BuildDrawingMakerIntroScene); }

}  // namespace Tivolanti::Scenes
