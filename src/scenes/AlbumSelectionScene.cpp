/*
 * Builds the album picker: a strip of cards that scrolls sideways under a navigation bar. The card
 * is registered as a template first, and the scene builder then looks it up and hands it to the
 * controller, so that order has to stay. The builder creates no albums itself; it leaves an empty
 * grid and passes the root the container, the centre marker and the centring component. Scrolling
 * and button presses come back through callbacks that hold a Ref and test it before use.
 */
#include "catalogue/AlbumSelectionController.h"
#include "catalogue/AlbumSelectionRoot.h"
#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/TweenScale.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "projects/ProjectCoordinator.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellWidgets.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {
namespace {

constexpr Vector2 EntrySize{340, 420};
constexpr float EntrySpacing = 50;
// Serves both as the scale a card is built with and as the start of its grow tween, so the tween
// begins without a jump. A 340 wide card shows at 285.6 until it grows.
constexpr float RestingScale = 0.84f;

// One album: a white card with the preview, the title on a coloured ribbon.
void BuildAlbumEntry(SceneObject& holder) {
    SceneObject& o = Place(SceneObject::CreateUI("AlbumEntry", &holder), Center, {0, 0}, EntrySize);
    auto& entry = o.AddComponent<UI::AlbumEntryComponent>();
    Ref<UI::AlbumEntryComponent> ref(&entry);
    entry.myDrawingsKey = "AlbumSelection.MyDrawings";
    entry.previewRotationInterval = 2.5f;
    entry.previewAspectRatio = 1;

    Platform::UI::Image& card = Card(o, "Card", CardWhite, Center, {0, 0}, EntrySize, 40);
    auto& button = card.sceneObject().AddComponent<Platform::UI::Button>();
    button.targetGraphic = &card;
    button.onClick.push_back([ref] { if (ref) ref->ButtonWasPressed(); });

    // The picture sits on a white mat inside the card.
    Platform::UI::Image& mat = Card(card.sceneObject(), "Mat", Color::White(), TopCenter, {0, -20}, {300, 300}, 28, false);
    // Mat, preview and ribbon take no raycasts, so a press on them falls through to the card,
    // which carries the button.
    mat.raycastTarget = false;
    SceneObject& preview = Place(SceneObject::CreateUI("Preview", &mat.sceneObject()), Center, {0, 0}, {272, 272});
    auto& image = preview.AddComponent<Platform::UI::RawImage>();
    image.raycastTarget = false;
    image.color = Color(1, 1, 1, 1);
    auto& fade = preview.AddComponent<Tweens::TweenAlpha>();
    fade.from = 1;
    fade.to = 0;
    fade.duration = 0.35f;
    fade.method = Tweens::UITweener::Method::EaseInOut;
    // Starts disabled, so the preview stays opaque until the fade is switched on.
    fade.SetEnabled(false);
    entry.previewImage = &image;
    entry.previewFadingTweener = &fade;

    Platform::UI::Image& ribbon = Card(card.sceneObject(), "Ribbon", Orange, BottomCenter, {0, 18}, {300, 70}, 35, false);
    ribbon.raycastTarget = false;
    entry.titleBackground = &ribbon;
    entry.titleColors = {Orange, Pink, Blue, Green, Purple, Turquoise, Hex(0xe05252)};
    entry.titleText = &Label(ribbon.sceneObject(), "Title", "", 34, Color::White(), TextAnchor::MiddleCenter, Center,
                             {0, 2}, {280, 62}, true);

    auto& grow = o.AddComponent<Tweens::TweenScale>();
    grow.from = {RestingScale, RestingScale, 1};
    grow.to = {1, 1, 1};
    grow.duration = 0.25f;
    grow.method = Tweens::UITweener::Method::EaseOut;
    grow.SetEnabled(false);
    o.transform().SetLocalScale({RestingScale, RestingScale, 1});
    entry.selectionTweener = &grow;
}

void RegisterTemplates() {
    // The check lets the scene be built again without registering the same name twice.
    if (!Templates::Exists(AlbumEntryTemplateName)) Templates::Register(AlbumEntryTemplateName, BuildAlbumEntry);
}

void BuildAlbumSelectionScene(Scene&) {
    Drawings::ProjectCoordinator::InstallProjectLink();  // saved paintings and their previews
    DrawingParts::UseDrawingProjectSurfaces();           // judged as the drawing screen saves them
    RegisterTemplates();
    SceneObject& canvas = ScreenCanvas(AlbumSelectionSceneName);
    Background(canvas, "ui/backgrounds/landscape");
    auto& root = canvas.AddComponent<UI::AlbumSelectionRoot>();
    auto& controller = canvas.AddComponent<UI::AlbumSelectionController>();
    controller.root = &root;
    // The builder puts the entry under a holder object, so the component is on the template's
    // first child, not on the template itself.
    if (SceneObject* t = Templates::Find(AlbumEntryTemplateName); t && t->Child(0))
        controller.albumEntryTemplate = t->Child(0)->GetComponent<UI::AlbumEntryComponent>();
    Ref<UI::AlbumSelectionRoot> r(&root);
    SceneObject& content = AnimatedContent(canvas, root);

    // The strip: the whole width, so a swipe anywhere across it scrolls.
    SceneObject& strip = Place(SceneObject::CreateUI("Strip", &content), Center, {0, -40}, {1480, 520});
    // Edge to edge at any window shape; albums beyond the edges are clipped, not drawn off screen.
    strip.rectTransform()->SetAnchors({0, 0.5f}, {1, 0.5f});
    // The horizontal anchors span the parent, so a width delta of 0 means the parent's full width,
    // in place of the 1480 given above. The vertical anchors coincide, so 520 is the actual
    // height.
    strip.rectTransform()->SetSizeDelta({0, 520});
    strip.AddComponent<Platform::UI::RectMask2D>();
    // A fully transparent image gives the strip a surface for pointer input, so a swipe that
    // starts in a gap between cards counts too.
    auto& hit = strip.AddComponent<Platform::UI::Image>();
    hit.color = Color::Clear();
    SceneObject& entries = SceneObject::CreateUI("Entries", &strip);
    entries.rectTransform()->Place(Center, {0, 0}, {EntrySize.x, EntrySize.y});
    auto& grid = entries.AddComponent<Platform::UI::GridLayoutGroup>();
    grid.cellSize = EntrySize;
    grid.spacing = {EntrySpacing, 0};
    grid.constraint = Platform::UI::GridLayoutGroup::Constraint::FixedRowCount;
    grid.constraintCount = 1;
    grid.childAlignment = TextAnchor::MiddleCenter;
    // Room on both ends so that the first and the last album can reach the middle.
    const int margin = int((1480 - EntrySize.x) / 2);
    // With these sizes the margin is (1480 - 340) / 2 = 570. In a strip 1480 wide the first card's
    // middle then lies at 570 + 170 = 740, exactly half way.
    grid.padding.left = grid.padding.right = margin;
    // The row's width follows its cards, which sets how far it can scroll: three albums need 2 *
    // 570 + 3 * 340 + 2 * 50 = 2260.
    entries.AddComponent<Platform::UI::ContentSizeFitter>().horizontalFit =
        Platform::UI::ContentSizeFitter::FitMode::PreferredSize;
    auto& scroll = strip.AddComponent<Platform::UI::ScrollRect>();
    scroll.content = entries.rectTransform();
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.inertia = false;  // the centring settles it where the finger lets go
    scroll.scrollSensitivity = 40;
    scroll.onValueChanged.push_back([r](Vector2 offset) { if (r) r->ScrollViewOffsetChanged(offset); });
    // The tween sits on the same object that the scroll rect moves as its content, and stays
    // disabled until a slide is wanted.
    auto& slide = entries.AddComponent<Tweens::TweenPosition>();
    slide.duration = 0.3f;
    slide.method = Tweens::UITweener::Method::EaseOut;
    slide.SetEnabled(false);
    auto& centring = strip.AddComponent<UI::UICenterOnClosestChild>();
    centring.scrollTween = &slide;
    // The grid has no cards yet at this point, so there is nothing to centre on.
    centring.dontRecenterOnAwake = true;
    // A child of the strip rather than of the entries, so the marker stays in the middle while the
    // cards move past it.
    SceneObject& centre = Place(SceneObject::CreateUI("HighlightCenter", &strip), Center, {0, 0}, {10, 10});

    root.albumEntriesContainer = &entries;
    root.albumHighlightCenter = &centre.transform();
    root.centerOnClosestChild = &centring;

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::MainMenu;
    options.titleKey = "AlbumSelection.Title";
    options.helpChapter = "albums";
    NavigationBar(options);
}

}  // namespace

// Ties the scene name to its builder, so it has to run before the scene is requested by that name.
void RegisterAlbumSelectionScene() {
    SceneManager::RegisterScene(AlbumSelectionSceneName, BuildAlbumSelectionScene);
}

}  // namespace Tivolanti::Scenes
