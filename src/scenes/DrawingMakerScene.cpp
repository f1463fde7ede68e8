/*
 * Builds the screen where a picture is put together from ready-made shapes. The page is a stack of
 * containers for background, highlight, interiors and outlines, which the drawing and the undo
 * controller share. Below it a scrolling list is filled from the shape catalogue, with one row and
 * one category button per category. Buttons pass their presses to the controller through Refs, and
 * a layout callback re-places everything when the screen turns. The templates must be registered
 * before the undo controller is set up, because it looks them up by name.
 */
#include "maker/DrawingMakerController.h"
#include "maker/DrawingMakerShapeCatalog.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/NavigationBar.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
using Tivolanti::Drawings::DrawingMakerController;
using Tivolanti::Drawings::DrawingMakerDrawing;
using Tivolanti::Drawings::DrawingMakerUndoController;
using Tivolanti::Drawings::ShapeCategorySelectionGlow;

namespace Tivolanti::Scenes {
namespace {

// One size serves the template, the list cells and every level image, so a shape has the same base
// size in the list and from the template.
constexpr float ShapeSize = 120;
constexpr Vector2 PanelSize{648,
                            453.6f};  // height : width = 0.7, as the saved pictures; clear of the title and the list

// A shape: a transparent hit area with a button, its levels as images of its size.
DrawingMakerShape& BuildShape(SceneObject& object, const DrawingMakerShapeCatalog::Shape* shape) {
    auto& hit = object.AddComponent<Platform::UI::Image>();
    hit.color = {1, 1, 1, 0};
    auto& s = object.AddComponent<DrawingMakerShape>();
    // Without a catalogue entry the component keeps its own default scale limits and has no
    // interior texture. That is how the generic template is made.
    if (shape) {
        s.minScaleValue = shape->minScaleValue;
        s.maxScaleValue = shape->maxScaleValue;
        s.interiorTexture = Resources::Load<Texture2D>(shape->interior);
    }
    // The template gets exactly one level, named TextureLvl0, with no texture; a catalogue shape
    // gets one level for each of its entries.
    const size_t levels = shape ? shape->levels.size() : 1;
    for (size_t k = 0; k < levels; ++k) {
        SceneObject& level = Place(SceneObject::CreateUI(shape ? shape->levels[k].name : "TextureLvl0", &object),
                                   Center, {0, 0}, {ShapeSize, ShapeSize});
        auto& image = level.AddComponent<Platform::UI::Image>();
        // The level images lie over the transparent hit image and must let the pointer through, so
        // that the shape's own object receives it.
        image.raycastTarget = false;
        auto& lvl = level.AddComponent<DrawingMakerShapeTexture>();
        if (shape) {
            lvl.texture = Resources::Load<Texture2D>(shape->levels[k].texture);
            lvl.maxScale = shape->levels[k].maxScale;
        }
        lvl.image = &image;
    }
    return s;
}

void RegisterMakerTemplates() {
    // The scene can be built again in the same run, so each template is registered only if its
    // name is still free.
    if (!Templates::Exists("Maker/GenericShape"))
        Templates::Register("Maker/GenericShape", [](SceneObject& root) {
            // Template roots are plain objects: the shape needs a rectangle of its own.
            BuildShape(Place(SceneObject::CreateUI("GenericShape", &root), Center, {0, 0}, {ShapeSize, ShapeSize}),
                       nullptr);
        });
    if (!Templates::Exists("Maker/ShapeInterior"))
        Templates::Register("Maker/ShapeInterior", [](SceneObject& root) {
            SceneObject& interior =
                Place(SceneObject::CreateUI("ShapeInterior", &root), Center, {0, 0}, {ShapeSize, ShapeSize});
            interior.AddComponent<Platform::UI::Image>().raycastTarget = false;
        });
}

void BuildDrawingMakerScene(Scene&) {
    // Must come first: the results of Templates::Find further down are used without a null check.
    RegisterMakerTemplates();
    SceneObject& canvas = ScreenCanvas("DrawingMaker");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    auto& controller = canvas.AddComponent<DrawingMakerController>();
    controller.root = &root;
    controller.openHandCursor = CursorConfig::FromContent({"openHand"});
    controller.closedHandCursor = CursorConfig::FromContent({"closedHand"});
    // Button callbacks copy this Ref and test it before each call, rather than keeping a raw
    // pointer to the controller.
    Ref<DrawingMakerController> c(&controller);
    SceneObject& content = AnimatedContent(canvas, root);

    // The panel: a white page (or the photo), the interiors, the outlines.
    Platform::UI::Image& frame = Card(content, "Frame", CardWhite, Center, {-150, 45}, PanelSize + Vector2{24, 24}, 28);
    // The frame is only decoration and 24 larger than the page in both directions. Pointer hits
    // belong to the transparent image on the panel, which has exactly the page's size.
    frame.raycastTarget = false;
    SceneObject& panel = Place(SceneObject::CreateUI("Drawing", &content), Center, {-150, 45}, PanelSize);
    auto& panelHit = panel.AddComponent<Platform::UI::Image>();
    panelHit.color = {1, 1, 1, 0};
    auto& drawing = panel.AddComponent<DrawingMakerDrawing>();
    // The children of the panel are created from back to front: base, highlight, interiors,
    // outlines. Creating them in another order would change what covers what.
    SceneObject& base = Place(SceneObject::CreateUI("Base", &panel), Center, {0, 0}, PanelSize);
    auto& baseImage = base.AddComponent<Platform::UI::Image>();
    baseImage.raycastTarget = false;
    baseImage.color = Color::White();
    drawing.background = &baseImage;
    // A soft highlight behind the shape that moves, turns and grows with it.
    SceneObject& indicator =
        Place(SceneObject::CreateUI("CurrentShapeIndicator", &panel), Center, {0, 0}, {ShapeSize + 24, ShapeSize + 24});
    auto& mark = indicator.AddComponent<Platform::UI::Image>();
    mark.sprite = RoundedSprite();
    mark.type = Platform::UI::Image::Type::Sliced;
    mark.border = Vector4(46);
    mark.color = Hex(0xffd54f, 0.35f);
    mark.raycastTarget = false;
    // The highlight starts hidden, since no shape is current on a new page; the controller gets
    // its transform below.
    indicator.SetActive(false);
    controller.currentShapeIndicator = &indicator.transform();
    drawing.shapesInteriorsContainer = &Place(SceneObject::CreateUI("Interiors", &panel), Center, {0, 0}, PanelSize);
    drawing.shapesOutlinesContainer = &Place(SceneObject::CreateUI("Outlines", &panel), Center, {0, 0}, PanelSize);
    controller.drawing = &drawing;

    auto& undo = canvas.AddComponent<DrawingMakerUndoController>();
    // These must be the same two containers the drawing uses, so that undo and redo work on the
    // shapes that are on the page and not on a separate set.
    undo.shapesInteriorsContainer = drawing.shapesInteriorsContainer;
    undo.shapesOutlinesContainer = drawing.shapesOutlinesContainer;
    // The component sits on a child of the template root, because the root is a plain object
    // without a rectangle; hence the search among the children.
    undo.shapeTemplate = Templates::Find("Maker/GenericShape")->GetComponentInChildren<DrawingMakerShape>(true);
    undo.shapeInteriorTemplate =
        Templates::Find("Maker/ShapeInterior")->GetComponentInChildren<Platform::UI::Image>(true);
    controller.undoController = &undo;
    controller.shapeInteriorTemplate = undo.shapeInteriorTemplate;

    // The shape list: category buttons on the right, one scrolling row of shapes per category below.
    Platform::UI::Image& list = Card(content, "ShapeList", CardWhite, BottomCenter, {0, 24}, {1180, 170}, 30);
    SceneObject& viewport = Place(SceneObject::CreateUI("Viewport", &list.sceneObject()), Center, {0, 0}, {1140, 150});
    viewport.AddComponent<Platform::UI::RectMask2D>();  // shapes scrolled past the card's ends stay hidden
    auto& scroll = viewport.AddComponent<Platform::UI::ScrollRect>();
    // The list moves sideways only; the rows are as tall as the viewport.
    scroll.vertical = false;
    SceneObject& rows = Place(SceneObject::CreateUI("Rows", &viewport), Center, {0, 0}, {1140, 150});
    scroll.content = rows.rectTransform();
    SceneObject& categoryColumn =
        Place(SceneObject::CreateUI("Categories", &content), TopRight, {-150, -100}, {220, 290});
    // Loading may yield nothing. The scene is then still complete, with its page, undo, redo and
    // save, but the list and the category column stay empty.
    std::optional<DrawingMakerShapeCatalog> catalog = DrawingMakerShapeCatalog::Load();
    if (catalog) {
        const Color colours[] = {Orange, Green, Blue, Pink, Purple, Turquoise};
        for (size_t i = 0; i < catalog->categories.size(); ++i) {
            const auto& category = catalog->categories[i];
            // Each shape takes 140 units, but a row is never narrower than the viewport. Eight
            // shapes need 1120 and get 1140; nine get 1260.
            const float width = std::max(1140.0f, float(category.shapes.size()) * 140);
            SceneObject& row = Place(SceneObject::CreateUI(category.name, &rows), Center, {0, 0}, {width, 150});
            for (size_t k = 0; k < category.shapes.size(); ++k) {
                const auto& shape = category.shapes[k];
                // The cell holds the place in the row and the shape sits at zero inside it. Cells
                // stand at x 80, 220, 360 and so on, which leaves 20 between neighbours of width
                // 120.
                SceneObject& cell = Place(SceneObject::CreateUI(shape.name + "Cell", &row), {0, 0.5f},
                                          {80.0f + 140.0f * float(k), 0}, {ShapeSize, ShapeSize});
                SceneObject& object =
                    Place(SceneObject::CreateUI(shape.name, &cell), Center, {0, 0}, {ShapeSize, ShapeSize});
                DrawingMakerShape& s = BuildShape(object, &shape);
                // The shape gets the list's scroll view, which shapes made from the template do
                // not have at this point.
                s.scrollRect = &scroll;
                auto& button = object.AddComponent<Platform::UI::Button>();
                Ref<DrawingMakerShape> rs(&s);
                button.onClick.push_back([rs] {
                    if (rs) rs->ButtonPressed();
                });
            }
            // The rows all lie on the same spot inside the scrolling content. The controller
            // collects them here, and a category button names its choice by passing its own row to
            // SetCategory.
            controller.shapeCategories.push_back(&row);
            Ref<SceneObject> rowRef(&row);
            // The six colours repeat when there are more categories: the seventh, with index 6, is
            // orange again.
            const Color colour = colours[i % 6];
            // Buttons are 66 apart and 60 tall, so 6 stays free between them: the offsets run -10,
            // -76, -142 and so on.
            const Vector2 at{0, -10.0f - 66.0f * float(i)};
            // The highlight lies behind its button, a rim around it.
            Platform::UI::Image& glow = Card(categoryColumn, category.name + "Glow", Hex(0xffffff, 0.9f), TopCenter,
                                             at + Vector2{0, 7}, {206, 76}, 38, false);
            // The rim is 16 wider and taller than the button and reaches out beyond it, so it must
            // not catch presses meant for the button or its neighbours.
            glow.raycastTarget = false;
            Platform::UI::Button& b =
                PillButton(categoryColumn, category.name, UI::LocalizedOr(category.titleKey, category.name), colour,
                           TopCenter, at, {190, 60}, 24, [c, rowRef] {
                               if (c) c->SetCategory(rowRef.Get());
                           });
            auto& g = b.sceneObject().AddComponent<ShapeCategorySelectionGlow>();
            // Ties the rim to the row it stands for. The glow list is filled in the same order as
            // the row list, so equal indexes belong to the same category.
            g.category = &row;
            g.glow = &glow.sceneObject();
            controller.shapeCategorySelectionGlows.push_back(&g);
        }
    }
    // The ghost of a shape dragged out of the list moves above everything.
    controller.dragAndDropContainer =
        &Place(SceneObject::CreateUI("DragAndDrop", &content), Center, {0, 0}, {1280, 800});

    // Undo, redo and save on the right.
    Platform::UI::Button& undoButton =
        IconButton(content, "Undo", "ui/buttons/undo", Orange, "<", TopRight, {-205, -425}, 96, [c] {
            if (c) c->UndoButtonWasPressed();
        });
    Platform::UI::Button& redoButton =
        IconButton(content, "Redo", "ui/buttons/redo", Orange, ">", TopRight, {-95, -425}, 96, [c] {
            if (c) c->RedoButtonWasPressed();
        });
    // The controller gets the buttons' objects, not the button components.
    controller.undoButton = &undoButton.sceneObject();
    controller.redoButton = &redoButton.sceneObject();
    Platform::UI::Button& saveButton = PillButton(content, "Save", UI::LocalizedOr("Maker.Save", "Done!"), Green,
                                                  TopRight, {-150, -515}, {200, 80}, 32, [c] {
                                                      if (c) c->SaveConfirmButtonWasPressed();
                                                  });

    // Upright screens: the page on top, categories and buttons between it and the shape list.
    Ref<SceneObject> frameRef(&frame.sceneObject()), panelRef(&panel), columnRef(&categoryColumn),
        listRef(&list.sceneObject()), viewportRef(&viewport), rowsRef(&rows), undoRef(&undoButton.sceneObject()),
        redoRef(&redoButton.sceneObject()), saveRef(&saveButton.sceneObject()),
        dragRef(controller.dragAndDropContainer.Get());
    // The callback outlives this function, so it captures Refs by value and gives up if one of the
    // main parts is gone. Both branches set every position, size and scale, because each has to
    // undo what the other one left behind.
    LayoutOf(canvas).Add([=](bool portrait, Vector2) {
        if (!frameRef || !panelRef || !columnRef || !listRef || !viewportRef || !undoRef || !redoRef || !saveRef)
            return;
        const Vector2 page = portrait ? Vector2{0, 110} : Vector2{-150, 45};
        // Frame and panel share one centre, which leaves a border of 12 on each side of the page.
        // Moving one without the other would break the border.
        Replace(*frameRef, Center, page, PanelSize + Vector2{24, 24});
        Replace(*panelRef, Center, page, PanelSize);
        if (portrait) {
            Replace(*columnRef, BottomLeft, {40, 205}, {220, 290});
            // At three quarters of its size the column of 220 by 290 takes up only 165 by about
            // 218, which fits below the page.
            columnRef->transform().SetLocalScale({0.75f, 0.75f, 1});
            Replace(*undoRef, BottomRight, {-160, 320}, {96, 96});
            Replace(*redoRef, BottomRight, {-40, 320}, {96, 96});
            Replace(*saveRef, BottomRight, {-40, 215}, {200, 80});
            Replace(*listRef, BottomCenter, {0, 24}, {800, 170});
            // The viewport becomes 380 narrower while the rows stay at least 1140 wide. Content
            // left in the centre would hide 190 at each end, so it is moved right by (1140 - 760)
            // / 2 = 190 to bring its left end into view.
            Replace(*viewportRef, Center, {0, 0}, {760, 150});
            // The first shapes at the card's left end, the rest a swipe away.
            if (rowsRef) rowsRef->rectTransform()->SetAnchoredPosition({(1140 - 760) / 2.0f, 0});
        } else {
            Replace(*columnRef, TopRight, {-150, -100}, {220, 290});
            columnRef->transform().SetLocalScale({1, 1, 1});
            Replace(*undoRef, TopRight, {-205, -425}, {96, 96});
            Replace(*redoRef, TopRight, {-95, -425}, {96, 96});
            Replace(*saveRef, TopRight, {-150, -515}, {200, 80});
            Replace(*listRef, BottomCenter, {0, 24}, {1180, 170});
            Replace(*viewportRef, Center, {0, 0}, {1140, 150});
            // Wide screens show the full 1140, so the shift used for the upright layout is taken
            // back.
            if (rowsRef) rowsRef->rectTransform()->SetAnchoredPosition({0, 0});
        }
        // The container is checked separately from the parts above, so that without it the rest of
        // the layout still takes effect.
        if (dragRef) Replace(*dragRef, Center, {0, 0}, portrait ? Vector2{840, 1120} : Vector2{1280, 800});
    });

    NavigationBarOptions options;
    // Back leads to the choice between photo, selfie and blank page, not straight to the main
    // menu.
    options.backScene = Application::SceneCategory::DrawingMakerIntro;
    options.titleKey = "DMD_Title";
    options.helpChapter = "Maker";
    auto& bar = NavigationBar(options);
    controller.navigation = &bar;
}

}  // namespace

// Registers the builder under the scene's name. The shape templates are not touched until the
// scene is really built.
void RegisterDrawingMakerScene() { SceneManager::RegisterScene("DrawingMaker", BuildDrawingMakerScene); }

}  // namespace Tivolanti::Scenes
