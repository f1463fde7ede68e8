/*
 * Builds the screen where a saved drawing is picked, as pages of six framed previews that are
 * swiped sideways. The scene manager calls BuildDrawingSelectionScene, which registers the
 * templates, creates the canvas with its root and controller, and then wires the page container,
 * centring, dots, navigation bar and delete question into them. BuildPage and BuildEntry describe
 * one page as a template that the controller receives. PageShape works afterwards, giving the
 * container and its pages the screen's shape whenever that or the page count changes. Templates
 * must be registered before they are looked up, and a template that is not found leaves its field
 * unset.
 */
#include "catalogue/DrawingEntriesPage.h"
#include "catalogue/DrawingEntryComponent.h"
#include "catalogue/DrawingSelectionController.h"
#include "catalogue/DrawingSelectionRoot.h"
#include "catalogue/PageDots.h"
#include "foundation/tweens/TweenPosition.h"
#include "platform/graphics/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/ScrollRect.h"
#include "projects/ProjectCoordinator.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/SelectionScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/Popups.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {
namespace {

// The sizes fit the six cells with the grid's spacing and top padding. Wide: 3 * 340 + 2 * 44 =
// 1108 of 1280 across and 2 * 268 + 30 + 16 = 582 of 600 down. Upright: 724 of 840 across and 3 *
// 268 + 2 * 30 + 16 = 880 of 900 down. Changing a cell or a gap means checking both.
constexpr Vector2 PageSize{1280, 600};
constexpr Vector2 PortraitPageSize{840, 900};
constexpr Vector2 CellSize{340, 268};
constexpr int Columns = 3;
constexpr int Rows = 2;

// Three by two on a wide screen, two by three upright, so a whole page is
// always on the screen; pages added later take the screen's shape as well.
class PageShape : public Component {
public:
    Ref<Platform::UI::GridLayoutGroup> pagesGrid;
    Ref<UI::UICenterOnClosestChild> centring;

protected:
    // Compares the screen's orientation and the page count with the last shaped state and returns
    // early when both match, so layout is touched only on a change.
    void LateUpdate() override {
        Platform::UI::GridLayoutGroup* grid = pagesGrid.Get();
        if (!grid) return;
        const Vector2Int screen = Renderer::ScreenSize();
        const bool portrait = screen.y > screen.x;
        SceneObject& pages = grid->sceneObject();
        const int count = int(pages.ChildCount());
        if (portrait == portrait_ && count == shaped_) return;
        const Vector2 size = portrait ? PortraitPageSize : PageSize;
        sceneObject().rectTransform()->SetSizeDelta(size);
        grid->cellSize = size;
        // Only the height is set here; the width belongs to the ContentSizeFitter, which grows it
        // with the number of pages.
        pages.rectTransform()->SetSizeDelta({pages.rectTransform()->sizeDelta().x, size.y});
        for (int i = 0; i < count; ++i) {
            SceneObject* page = pages.Child(i);
            page->rectTransform()->SetSizeDelta(size);
            if (auto* cells = page->GetComponent<Platform::UI::GridLayoutGroup>())
                cells->constraintCount = portrait ? Rows : Columns;
        }
        // A turned screen stays on the page it showed.
        if (portrait != portrait_ && shaped_ >= 0 && centring)
            if (Transform* shown = centring->Selected()) centring->CenterOn(shown, true);
        portrait_ = portrait;
        shaped_ = count;
    }

private:
    bool portrait_ = false;
    // Starts at -1, which no child count equals, so the first LateUpdate shapes the pages even on
    // a wide screen with none yet.
    int shaped_ = -1;
};

// A framed picture: the card, a mat and the preview; the delete button on its corner.
SceneObject& Frame(SceneObject& parent, const std::string& name, Vector2 size, UI::DrawingEntryComponent& entry,
                   Ref<UI::DrawingEntryComponent> ref) {
    Platform::UI::Image& card = Card(parent, name, CardWhite, Center, {0, 0}, size, 30);
    // Card, mat and picture let touches through to the entry's own tap area; the delete button is
    // a separate target above them.
    card.raycastTarget = false;
    Platform::UI::Image& mat = Card(card.sceneObject(), "Mat", Color::White(), Center, {0, 0}, size - Vector2(24, 24),
                                    20, false);
    mat.raycastTarget = false;
    // The mat leaves a rim of 12 on each side and the picture another 10, so a 196 x 258 frame
    // shows a 152 x 214 preview.
    SceneObject& picture = Place(SceneObject::CreateUI("Preview", &mat.sceneObject()), Center, {0, 0},
                                 size - Vector2(44, 44));
    auto& image = picture.AddComponent<Platform::UI::RawImage>();
    image.raycastTarget = false;
    entry.previewImages.push_back(&image);
    // The handler tests its Ref first, so a press without a living entry does nothing.
    Platform::UI::Button& remove = IconButton(card.sceneObject(), "Delete", "ui/buttons/close", Pink, "x", TopRight,
                                              {22, 22}, 70, [ref] { if (ref) ref->DeleteButtonWasPressed(); });
    entry.deleteButtons.push_back(&remove);
    return card.sceneObject();
}

// One entry: a tap area with the portrait and the landscape frame (one shows).
void BuildEntry(SceneObject& page, int index, UI::DrawingEntriesPage& owner) {
    // The position is a placeholder, as the page's grid lays its children out. The index serves
    // the object's name alone, counted from 1.
    SceneObject& o = Place(SceneObject::CreateUI("Entry " + std::to_string(index + 1), &page), TopLeft, {0, 0},
                           CellSize);
    auto& entry = o.AddComponent<UI::DrawingEntryComponent>();
    Ref<UI::DrawingEntryComponent> ref(&entry);
    auto& hit = o.AddComponent<Platform::UI::Image>();
    // Invisible, yet still the graphic the button takes its touches through.
    hit.color = Color::Clear();
    auto& button = o.AddComponent<Platform::UI::Button>();
    button.targetGraphic = &hit;
    button.onClick.push_back([ref] { if (ref) ref->ButtonWasPressed(); });
    // 3 : 4 and 4 : 3 frames that fill the cell.
    entry.portraitContainer = &Frame(o, "Portrait", {196, 258}, entry, ref).transform();
    entry.landscapeContainer = &Frame(o, "Landscape", {330, 252}, entry, ref).transform();
    o.SetActive(false);  // free until a drawing takes it
    owner.drawingEntries.push_back(&entry);
}

// Builds in the wide shape whatever the screen is; PageShape resizes the pages in the container
// later. The order of the loop is the order of drawingEntries and of the cells in the grid.
void BuildPage(SceneObject& holder) {
    SceneObject& page = Place(SceneObject::CreateUI("Page", &holder), Center, {0, 0}, PageSize);
    auto& component = page.AddComponent<UI::DrawingEntriesPage>();
    auto& grid = page.AddComponent<Platform::UI::GridLayoutGroup>();
    grid.cellSize = CellSize;
    grid.spacing = {44, 30};
    grid.constraint = Platform::UI::GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = Columns;
    grid.childAlignment = TextAnchor::UpperCenter;
    grid.padding.top = 16;
    for (int i = 0; i < Columns * Rows; ++i) BuildEntry(page, i, component);
}

void RegisterTemplates() {
    // The check lets the scene be built again without registering the page template twice.
    if (!Templates::Exists(DrawingEntriesPageTemplateName))
        Templates::Register(DrawingEntriesPageTemplateName, BuildPage);
    RegisterShellTemplates();
}

void BuildDrawingSelectionScene(Scene&) {
    Drawings::ProjectCoordinator::InstallProjectLink();  // saved paintings and their previews
    // Has to follow the line above: it sets a value on the shared coordinator's undo controller
    // and silently does nothing when there is none.
    DrawingParts::UseDrawingProjectSurfaces();           // judged as the drawing screen saves them
    RegisterTemplates();
    SceneObject& canvas = ScreenCanvas(DrawingSelectionSceneName);
    Background(canvas, "ui/backgrounds/landscape");
    auto& root = canvas.AddComponent<UI::DrawingSelectionRoot>();
    auto& controller = canvas.AddComponent<UI::DrawingSelectionController>();
    controller.root = &root;
    controller.deleteDrawingAlertTitle = "DrawingSelection.DeleteTitle";
    controller.deleteDrawingAlertDescription = "DrawingSelection.DeleteDescription";
    // The template is a holder and its first child is the page itself.
    if (SceneObject* t = Templates::Find(DrawingEntriesPageTemplateName); t && t->Child(0))
        controller.entriesPageTemplate = t->Child(0)->GetComponent<UI::DrawingEntriesPage>();
    SceneObject& content = AnimatedContent(canvas, root);

    // The pages side by side; a swipe (or the wheel) turns them, and they settle on the nearest.
    SceneObject& view = Place(SceneObject::CreateUI("Pages", &content), Center, {0, -56}, PageSize);
    // The clear image gives the view a surface of its own, so a swipe that starts between the
    // entries is caught too.
    auto& hit = view.AddComponent<Platform::UI::Image>();
    hit.color = Color::Clear();
    SceneObject& pages = SceneObject::CreateUI("PageContainer", &view);
    // Anchored at the middle of the left edge, so the row extends to the right as pages are added.
    pages.rectTransform()->Place({0, 0.5f}, {0, 0}, PageSize);
    auto& grid = pages.AddComponent<Platform::UI::GridLayoutGroup>();
    grid.cellSize = PageSize;
    grid.constraint = Platform::UI::GridLayoutGroup::Constraint::FixedRowCount;
    grid.constraintCount = 1;
    // One row of pages sets the width: three wide pages ask for 3 * 1280 = 3840 units. The scroll
    // range follows from it.
    pages.AddComponent<Platform::UI::ContentSizeFitter>().horizontalFit =
        Platform::UI::ContentSizeFitter::FitMode::PreferredSize;
    auto& scroll = view.AddComponent<Platform::UI::ScrollRect>();
    scroll.content = pages.rectTransform();
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.inertia = false;  // the centring settles it where the finger lets go
    scroll.scrollSensitivity = 60;
    auto& slide = pages.AddComponent<Tweens::TweenPosition>();
    slide.duration = 0.35f;
    slide.method = Tweens::UITweener::Method::EaseOut;
    // Stays off until a page has to be moved; the centring component gets it as its scrollTween.
    slide.SetEnabled(false);
    auto& centring = view.AddComponent<UI::UICenterOnClosestChild>();
    centring.scrollTween = &slide;
    centring.dontRecenterOnAwake = true;
    root.pageContainer = &pages;
    root.pageCentering = &centring;
    auto& shape = view.AddComponent<PageShape>();
    shape.pagesGrid = &grid;
    shape.centring = &centring;
    SceneObject& dotsRow = Place(SceneObject::CreateUI("PageDots", &content), BottomCenter, {0, 26}, {600, 30});
    auto& dots = dotsRow.AddComponent<UI::PageDots>();
    dots.root = &root;
    dots.dotSprite = CircleSprite();
    dots.currentColor = Purple;
    dots.otherColor = Hex(0xffffff, 0.85f);

    // The options are filled in by a lambda that is called on the spot, so the bar receives them
    // complete.
    auto& bar = NavigationBar([] {
        NavigationBarOptions options;
        options.backScene = Application::SceneCategory::AlbumSelection;
        options.homeButton = true;
        options.titleKey = "DrawingSelection.Title";
        options.helpChapter = "drawings";
        return options;
    }());
    controller.navigation = &bar;

    // The delete question opens above the bar's buttons.
    SceneObject* popups = bar.Root() ? bar.Root()->popupContainerTransform.Get() : nullptr;
    // Needs the template, its first child and the bar's popup container. If one is absent, the
    // root's deleteDrawingAlertPopup stays unset and the rest of the scene still works as built.
    if (SceneObject* t = Templates::Find(AlertPopupTemplate); t && t->Child(0) && popups) {
        SceneObject& alert = Instantiate(*t->Child(0), popups);
        root.deleteDrawingAlertPopup = alert.GetComponent<UI::AlertPopupController>();
    }
}

}  // namespace

// Registers the builder under the scene's name; no object is created until the scene manager runs
// it.
void RegisterDrawingSelectionScene() {
    SceneManager::RegisterScene(DrawingSelectionSceneName, BuildDrawingSelectionScene);
}

}  // namespace Tivolanti::Scenes
