/*
 * Builds the main menu: four large picture buttons, four small links, a navigation bar and a
 * consent popup. Presses are forwarded to handlers on the root component, so no menu logic lives
 * here. The root keeps references to the challenge button and three of the links, while the
 * controller gets the root, the bar and the policy link. Positions are set once while building and
 * again by a layout callback, which switches between the landscape and portrait arrangements.
 */
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include <vector>
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/MainMenu.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;

namespace Tivolanti::Scenes {
namespace {

// One of the four big buttons: the menu art (the square pictures of ui/menu_art, else the
// older ui/menu buttons, else a coloured card) with its name below.
Platform::UI::Button& BigButton(SceneObject& parent, const std::string& name, const std::string& art,
                                const std::string& oldArt, Color colour, const std::string& key,
                                const std::string& fallback, Vector2 position, float breathe,
                                std::function<void()> press) {
    Sprite* sprite = UiSprite(art);
    // Must be taken before the fallback below, which can also fill the sprite. Only the newer art
    // gets the 276 x 276 square; the older art and the plain card get 276 x 173.
    const bool square = sprite != nullptr;
    if (!sprite) sprite = UiSprite(oldArt);
    const Vector2 size = square ? Vector2{276, 276} : Vector2{276, 173};
    SceneObject& o = Place(SceneObject::CreateUI(name, &parent), Center, position, size);
    auto& image = o.AddComponent<Platform::UI::Image>();
    if (sprite) {
        image.sprite = sprite;
        // Art with other proportions is fitted inside the size instead of being stretched to it.
        image.preserveAspect = true;
    } else {
        image.sprite = RoundedSprite();
        // Slicing keeps the rounded corners undistorted when the small sprite is stretched to the
        // card's size.
        image.type = Platform::UI::Image::Type::Sliced;
        image.border = Vector4(46);
        image.color = colour;
    }
    auto& button = o.AddComponent<Platform::UI::Button>();
    button.targetGraphic = &image;
    button.onClick.push_back(std::move(press));
    Platform::UI::Image& pill = Card(o, "Name", Hex(0xffffff, 0.95f), BottomCenter, {0, -40}, {236, 58}, 29);
    // The name plate is decoration, so it leaves the tap to the button's own image.
    pill.raycastTarget = false;
    Label(pill.sceneObject(), "Text", UI::LocalizedOr(key, fallback), 34, colour, TextAnchor::MiddleCenter, Center,
          {0, 2}, {224, 52}, true);
    // Callers pass a different last value for each button, so the four do not move in step.
    Breathe(o, 0.025f, breathe);
    return button;
}

void BuildMainMenuScene(Scene&) {
    SceneObject& canvas = ScreenCanvas("MainMenu");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::MainMenuRoot>();
    auto& controller = canvas.AddComponent<UI::MainMenuController>();
    controller.root = &root;
    // Captured by the press handlers below, which check it before each call because the root may
    // be gone by then.
    Ref<UI::MainMenuRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);

    // In a row of four across a landscape screen; two by two upright, between
    // the stacked title and the links.
    struct Spot {
        const char* name;
        Vector2 landscape, portrait;
    };
    // The order must match the order in which buttons are pushed into the list below, as the
    // layout pairs them by index and does not read the names. The landscape positions are repeated
    // in the BigButton calls, but the callback overwrites those, so change both together. Centres
    // 308 apart leave 32 between buttons 276 wide.
    const Spot spots[] = {
        {"Draw", {-462, 40}, {-160, 150}},
        {"Create", {-154, 40}, {160, 150}},
        {"Play", {154, 40}, {-160, -196}},
        {"Challenge", {462, 40}, {160, -196}},
    };
    std::vector<Ref<SceneObject>> big;

    big.push_back(&BigButton(content, "Draw", "ui/menu_art/draw", "ui/menu/albums", Orange, "MainMenu.Albums", "Colour", {-462, 40},
              1.1f, [r] {
                  if (r) r->DrawButtonWasPressed();
              }).sceneObject());
    big.push_back(&BigButton(content, "Create", "ui/menu_art/create", "ui/menu/maker", Purple, "MainMenu.Maker", "Create", {-154, 40},
              1.25f, [r] {
                  if (r) r->CreateButtonWasPressed();
              }).sceneObject());
    big.push_back(&BigButton(content, "Play", "ui/menu_art/play", "ui/menu/play", Green, "MainMenu.Play", "Memory", {154, 40}, 1.2f,
              [r] {
                  if (r) r->PlayButtonWasPressed();
              }).sceneObject());
    // Kept in a named reference because its object goes to two places, the root and the layout
    // list.
    Platform::UI::Button& match = BigButton(content, "Challenge", "ui/menu_art/challenge", "ui/menu/challenge",
                                            Hex(0xe05252), "MainMenu.Challenge", "Challenge", {462, 40}, 1.05f, [r] {
                                                if (r) r->ChallengeButtonWasPressed();
                                            });
    root.matchButton = &match.sceneObject();
    big.push_back(&match.sceneObject());

    // The grown-ups' links, small, at the bottom; each goes through the gate.
    SceneObject& links = Place(SceneObject::CreateUI("Links", &content), BottomCenter, {0, 14}, {1240, 48});
    struct Link {
        const char* name;
        const char* key;
        const char* fallback;
        void (UI::MainMenuRoot::*press)();
        // Where the root stores the finished button; null means the button goes to the controller
        // instead, as with the policy link.
        Ref<SceneObject>* slot;
    } list[] = {
        {"Website", "MainMenu.Website", "Our website", &UI::MainMenuRoot::WebsiteButtonWasPressed, &root.websiteButton},
        {"Videos", "MainMenu.Videos", "Our videos", &UI::MainMenuRoot::YouTubeButtonWasPressed, &root.youTubeButton},
        {"Social", "MainMenu.SocialPage", "Follow us", &UI::MainMenuRoot::FacebookPageButtonWasPressed,
         &root.facebookPageButton},
        {"Policy", "MainMenu.Privacy", "Privacy policy", &UI::MainMenuRoot::PolicyButtonWasPressed, nullptr},
    };
    std::vector<Ref<SceneObject>> linkButtons;
    for (int i = 0; i < 4; ++i) {
        const Link& l = list[i];
        // Copied out because the handler outlives the local list that l refers to.
        auto press = l.press;
        // The x positions come out as -450, -150, 150 and 450, leaving 30 units between pills 270
        // wide.
        Platform::UI::Button& b = PillButton(links, l.name, UI::LocalizedOr(l.key, l.fallback), Hex(0x9c7fc9, 0.9f),
                                             BottomCenter, {-450.0f + 300.0f * float(i), 0}, {270, 46}, 20, [r, press] {
                                                 if (r) (r.Get()->*press)();
                                             });
        linkButtons.push_back(&b.sceneObject());
        if (l.slot)
            *l.slot = &b.sceneObject();
        else
            controller.viewPrivacyPolicyButton = &b.sceneObject();
    }

    Ref<SceneObject> linksRef(&links);
    // Lists and positions are captured by value, since the locals are gone when the callback runs
    // after a later screen change.
    LayoutOf(canvas).Add([big, spots, linksRef, linkButtons](bool portrait, Vector2) {
        for (size_t i = 0; i < big.size() && i < 4; ++i)
            if (SceneObject* o = big[i].Get())
                o->rectTransform()->SetAnchoredPosition(portrait ? spots[i].portrait : spots[i].landscape);
        // The links in one row, or two rows of two upright.
        if (linksRef) Replace(*linksRef, BottomCenter, {0, 14}, portrait ? Vector2{600, 108} : Vector2{1240, 48});
        for (size_t i = 0; i < linkButtons.size(); ++i)
            if (SceneObject* o = linkButtons[i].Get()) {
                // Upright, the index becomes a two-by-two grid: link 0 gives column -1, row 1 and
                // lands at (-150, 62), link 3 gives column 1, row 0 and lands at (150, 0). The
                // upper row at 62 plus a pill height of 46 fills the 108 units set above.
                const float column = float(i % 2) * 2 - 1, row = float(1 - int(i) / 2);
                o->rectTransform()->SetAnchoredPosition(portrait ? Vector2{150 * column, 62 * row}
                                                                 : Vector2{-450.0f + 300.0f * float(i), 0});
            }
    });

    Shell::NavigationBarOptions options;
    options.titleKey = "MainMenu.Title";
    options.helpChapter = "main-menu";
    auto& bar = Shell::NavigationBar(options);
    controller.navigationController = &bar;
    // The popup is placed in the bar's own container, so the bar has to be created first; without
    // a container no popup is built.
    if (auto* popups = bar.Root()->popupContainerTransform.Get()) ConsentPopup(*popups, &bar);
}

}  // namespace

// Only stores the builder under the scene's name, so this has to run before the menu is loaded by
// that name.
void RegisterMainMenuScene() { SceneManager::RegisterScene(MainMenuSceneName, BuildMainMenuScene); }

}  // namespace Tivolanti::Scenes
