#include "catalogue/AlbumCoordinator.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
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

// Until the album screens exist: the first drawings of the built-in albums, each opening the drawing scene.
bool DrawingChoices(SceneObject& card) {
    auto* albums = Tivolanti::Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    if (!albums || !SceneManager::HasScene("DrawingScene")) return false;
    std::vector<std::pair<std::string, std::string>> drawings;  // drawing name, picture
    for (auto* album : albums->Albums()) {
        if (album->MadeByUser() || album->Drawings().empty()) continue;
        Drawing* d = album->Drawings().front();
        drawings.emplace_back(d->DrawingName(), "Textures/Drawings/" + d->HighDefDrawingName());
        if (drawings.size() == 3) break;
    }
    if (drawings.empty()) return false;
    for (size_t i = 0; i < drawings.size(); ++i) {
        const float x = (float(i) - float(drawings.size() - 1) / 2) * 200;
        const std::string name = drawings[i].first;
        IconButton(card, "Drawing" + std::to_string(i), drawings[i].second, Orange, "?", Center, {x, 0}, 180, [name] {
            auto* coordinator = Tivolanti::Drawings::AlbumCoordinator::SharedAlbumCoordinator();
            if (Drawing* d = coordinator ? coordinator->GetDrawing(name) : nullptr) coordinator->SetCurrentDrawing(d);
            SceneManager::LoadSceneAsync("DrawingScene");
        });
    }
    return true;
}

// A screen that is on its way: its title, its picture and a way back.
void BuildPlaceholder(const Placeholder& p) {
    SceneObject& canvas = ScreenCanvas(p.scene);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    SceneObject& content = AnimatedContent(canvas, root);
    Platform::UI::Image& card = Card(content, "Card", CardWhite, Center, {0, -40}, {640, 440}, 40);
    if (std::string(p.scene) == "AlbumSelection" && DrawingChoices(card.sceneObject())) {
        NavigationBarOptions options;
        options.backScene = Application::SceneCategory::MainMenu;
        options.titleKey = p.titleKey;
        options.helpChapter = p.scene;
        NavigationBar(options);
        return;
    }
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
    {"AlbumSelection", "AlbumSelection.Title", "ui/menu_art/draw", Orange},
    {"DrawingMakerIntro", "MakerIntro.Title", "ui/menu_art/create", Pink},
    {"Play", "Play.Title", "ui/menu_art/play", Blue},
    {"Challenge", "Challenge.Title", "ui/menu_art/challenge", Green},
};

}  // namespace

void RegisterPlaceholderScenes() {
    for (const Placeholder& p : Placeholders)
        if (!SceneManager::HasScene(p.scene))
            SceneManager::RegisterScene(p.scene, [&p](Scene&) { BuildPlaceholder(p); });
}

}  // namespace Tivolanti::Scenes
