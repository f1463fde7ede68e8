// The drawing screen, built in code: the drawing's layers (film, peeled
// paper, loose sand, sand, lines, suggestion), the pen and the project
// objects, then the buttons around it.
#include "scenes/DrawingScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingTextureCache.h"
#include "painting/DrawingPenParts.h"
#include "painting/SandBrushTextures.h"
#include "painting/TexturePaintActorRotator.h"
#include "painting/TexturePaintBrushRandomizer.h"
#include "painting/TexturePaintBrushSize.h"
#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintPlaneMesh.h"
#include "painting/TexturePaintProxy.h"
#include "painting/TexturePaintScript.h"
#include "painting/TexturePaintShaders.h"
#include "painting/TexturePaintStickyMaskController.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/Resources.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectTextureRenderer.h"
#include "projects/ProjectUndoController.h"
#include "projects/SandFillLevelsSerializer.h"
#include "regions/ImageRegionFiller.h"
#include "regions/ImageRegionPicker.h"
#include "regions/ImageRegionProcessor.h"
#include "regions/SandTextureEffectGenerator.h"
#include "scenes/DrawingCanvasController.h"
#include "scenes/DrawingEffects.h"
#include "scenes/DrawingHint.h"
#include "scenes/DrawingLayout.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingSceneParts.h"
#include "scenes/ShellWidgets.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"

using namespace Platform;
using namespace Tivolanti::Drawings;
using Category = SandPenController::ColorCategory;

namespace Tivolanti::Scenes {

namespace {

constexpr int SurfaceResolution = 1024;
constexpr int DirtySurfaceResolution = 512;
// The film over unpeeled regions: a cool grey-blue, clearly darker than the
// cream sticky paper a peel uncovers (about 1.5:1), so the child sees what is still covered.
const Color FilmColor{0.66f, 0.72f, 0.80f, 1};
const Color PeeledColor{1.0f, 0.97f, 0.88f, 1};
const Color BackgroundColor{0.80f, 0.86f, 0.92f, 0};
// Sand poured over the film lies loose: paler than the sand that sticks.
const Color LooseSandTint{1, 1, 1, 0.45f};

struct PenValue {
    Category category;
    Color color;
};
const PenValue PenColors[] = {
    {Category::Red, {226 / 255.0f, 44 / 255.0f, 44 / 255.0f, 1}},
    {Category::Orange, {1.0f, 150 / 255.0f, 40 / 255.0f, 1}},
    {Category::Yellow, {1.0f, 222 / 255.0f, 52 / 255.0f, 1}},
    {Category::Green, {82 / 255.0f, 182 / 255.0f, 72 / 255.0f, 1}},
    {Category::OliveGreen, {128 / 255.0f, 128 / 255.0f, 40 / 255.0f, 1}},
    {Category::Turquoise, {64 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}},
    {Category::Blue, {52 / 255.0f, 112 / 255.0f, 222 / 255.0f, 1}},
    {Category::Purple, {140 / 255.0f, 70 / 255.0f, 180 / 255.0f, 1}},
    {Category::Pink, {250 / 255.0f, 150 / 255.0f, 195 / 255.0f, 1}},
    {Category::Brown, {130 / 255.0f, 82 / 255.0f, 44 / 255.0f, 1}},
    {Category::White, {0.97f, 0.97f, 0.95f, 1}},
    {Category::Black, {0.12f, 0.12f, 0.14f, 1}},
};

AudioClip* Sound(const char* name) { return Resources::Load<AudioClip>(std::string("audio/sfx/") + name); }

// The drawing to open: the chosen one, else the first of the first built-in album.
::Drawing* DrawingToOpen(AlbumCoordinator* albums) {
    if (!albums) return nullptr;
    if (::Drawing* d = albums->CurrentDrawing()) return d;
    for (Album* album : albums->Albums()) {
        if (album->MadeByUser() || album->Drawings().empty()) continue;
        albums->SetCurrentAlbum(album);
        albums->SetCurrentDrawing(album->Drawings().front());
        return album->Drawings().front();
    }
    return nullptr;
}

// The navigation bar (back to the drawings, home, title, help); its popup
// container holds every popup over this screen. The play games' screen has
// a home button of its own and only a popup canvas.
void AddNavigation(DrawingCanvasController& canvas, DrawingCanvasRoot& canvasRoot, bool play) {
    if (!play) {
        Shell::NavigationBarOptions options;
        options.backScene = Application::SceneCategory::DrawingSelection;
        options.homeButton = true;
        options.titleKey = canvas.titleKey;
        options.helpChapter = "drawing";
        UI::NavigationBarController& bar = Shell::NavigationBar(options);
        canvas.navigationBarController = &bar;
        if (UI::NavigationBarRoot* barRoot = bar.Root()) {
            canvasRoot.popupContainer = barRoot->popupContainerTransform;
            canvasRoot.menuFoldout = barRoot->menuFoldout;
        }
        return;
    }
    canvas.homeSceneName = "Play";
    SceneObject& popupCanvas = Shell::ScreenCanvas("DrawingPopups", 10);
    SceneObject& popups = SceneObject::CreateUI("Popups", &popupCanvas);
    popups.rectTransform()->StretchToParent();
    canvasRoot.popupContainer = &popups;
}

}  // namespace

namespace {

void Build(bool play) {
    using namespace DrawingParts;
    TexturePaintShaders::Register();
    RegisterLineShader();

    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    if (DrawingTextureCache* cache = DrawingTextureCache::SharedCache()) cache->Clear();
    ::Drawing* drawing = DrawingToOpen(albums);
    Texture2D* lineArt = drawing ? drawing->ImageForProcessing() : nullptr;
    Texture2D* picture = drawing ? drawing->HighDefDrawing() : nullptr;
    if (!lineArt) {
        LogError(std::string("Drawing scene: the pictures of '") + (drawing ? drawing->DrawingName() : "no drawing") +
                 "' are missing or unreadable; a blank drawing opens instead");
        lineArt = BlankLineArt(1024, 720);
        drawing = nullptr;  // nothing of another drawing's project is touched
    }
    if (!picture || picture->width() * lineArt->height() != picture->height() * lineArt->width()) picture = lineArt;

    // First of the scene's roots, so that when the program ends it is torn
    // down (and saves) while the surfaces and the project are still whole.
    SceneObject& controls = SceneObject::Create("DrawingControls");
    // First of all: it moves what the window's shape changes before anything looks at it.
    auto& fit = controls.AddComponent<DrawingLayout>();

    SceneObject& cameraObject = SceneObject::Create("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 20, 0});
    cameraObject.transform().SetRotation(EulerDegrees(90, 0, 0));
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = ViewHalfHeight;
    camera.backgroundColor = BackgroundColor;
    // The play games' screen has a home button of its own instead of the navigation bar.
    const float band = play ? 0.0f : NavigationBarBand(Renderer::ScreenSize());
    const Layout layout = LayoutFor(camera.aspect(), band, play, lineArt->width(), lineArt->height());
    const float w = layout.drawingWidth, h = layout.drawingHeight;

    // Regions: labels, the all-peeled mask (the sticky mask) and the last-peeled mask.
    const Regions regionParts = MakeRegions(lineArt);
    ImageRegionFiller& peeled = regionParts.peeled;
    ImageRegionFiller& lastPeeled = regionParts.lastPeeled;
    ImageRegionPicker& picker = regionParts.picker;

    // The drawing's layers, bottom to top.
    SceneObject& drawingObject = SceneObject::Create("Drawing");
    drawingObject.transform().SetPosition({layout.drawingX, 0, layout.drawingZ});
    MakeQuad("Film", &drawingObject, w, h, 0.0f, MakeMaterial("Unlit/Color", nullptr, FilmColor), 0);
    MakeQuad("Peeled", &drawingObject, w, h, 0.01f, MakeMaterial("UI/Default", peeled.targetTexture.Get(), PeeledColor),
             1);

    // Loose sand: lands anywhere, sticks nowhere, wiped by undo, redo and the peeler.
    SceneObject& dirty = MakeQuad("DirtySand", &drawingObject, w, h, 0.015f,
                                  MakeMaterial("UI/Default", nullptr, LooseSandTint), 2);
    auto& dirtySurface = dirty.AddComponent<TexturePaintScript>();
    dirtySurface.resolution = DirtySurfaceResolution;
    dirtySurface.colorUpdateFPS = 0;
    dirtySurface.useColorDissipation = false;
    dirtySurface.startingColor = Color::Clear();

    SceneObject& sand = MakeQuad("Sand", &drawingObject, w, h, 0.02f, SandMaterial(w, h, SurfaceResolution), 3);
    auto& surfaceCollider = sand.AddComponent<MeshCollider>();
    auto& glitter = sand.AddComponent<SandTextureEffectGenerator>();
    glitter.specularMap = dynamic_cast<Texture2D*>(sand.GetComponent<MeshRenderer>()->sharedMaterial()->GetTexture("_SpecularMap"));
    glitter.normalMap = dynamic_cast<Texture2D*>(sand.GetComponent<MeshRenderer>()->sharedMaterial()->GetTexture("_NormalMap"));
    glitter.numberOfGrains = 2600;
    glitter.SeedRandom(5);
    auto& surface = sand.AddComponent<TexturePaintScript>();
    surface.resolution = SurfaceResolution;
    surface.colorUpdateFPS = 0;
    surface.useColorDissipation = false;
    surface.startingColor = Color::Clear();
    auto& sticky = sand.AddComponent<TexturePaintStickyMaskController>();
    sticky.texturePaintScripts.emplace_back(&surface);
    sticky.filler = &peeled;

    MakeQuad("Lines", &drawingObject, w, h, 0.03f, MakeMaterial("DrawingScene/LineMultiply", picture), 4);
    SceneObject& suggestion = MakeQuad("SuggestionOverlay", &drawingObject, w, h, 0.04f,
                                       MakeMaterial("UI/Default", nullptr, Color(1, 1, 1, 0.85f)), 5);
    suggestion.GetComponent<MeshRenderer>()->SetEnabled(false);

    // The sand pen: turns and changes its grain with every stamp; the scene
    // controller moves it along the stroke.
    SceneObject& penObject = SceneObject::Create("SandPen");
    penObject.transform().SetPosition({0, 0.5f, 0});
    auto& pen = penObject.AddComponent<TexturePaintInfluenceActor>();
    pen.colorDetails.useColorMaskTexture = true;
    auto& penSize = penObject.AddComponent<TexturePaintBrushSize>();
    auto& randomizer = penObject.AddComponent<TexturePaintBrushRandomizer>();
    for (Texture2D* brush : SandBrushTextures::CreateBrushSet(4, 64, 21)) randomizer.brushTextures.emplace_back(brush);
    randomizer.actor = &pen;
    randomizer.SeedRandom(8);
    pen.colorDetails.colorMaskTexture = randomizer.brushTextures.front();
    auto& rotator = penObject.AddComponent<TexturePaintActorRotator>();
    rotator.alwaysUpdateRotation = true;
    rotator.rotationSpeed = 173;

    // The project: a preview renderer and the undo controller over the sand and the peeled mask.
    auto& undo = ProjectObjects(surface, peeled, picture);
    if (projects)
        if (ProjectUndoController* own = projects->UndoController()) own->serializedSurfaceCount = undo.SurfaceCount();

    // The scene controller, the controls and their controller.
    DrawingRootController& root = play ? controls.AddComponent<PlayDrawingRootController>()
                                       : controls.AddComponent<DrawingRootController>();
    root.camera = &camera;
    root.texturePaint = &surface;
    root.dirtyTexturePaint = &dirtySurface;
    root.surfaceCollider = &surfaceCollider;
    root.sandPen = &pen;
    root.sandPenSize = &penSize;
    root.picker = &picker;
    root.undoController = &undo;
    root.drawing = drawing;
    root.suggestionRenderer = suggestion.GetComponent<MeshRenderer>();
    auto& audio = controls.AddComponent<AudioSource>();
    root.audio = &audio;
    root.peelClip = Sound("peel.wav");
    root.saveClip = Sound("success.wav");
    auto& canvasRoot = controls.AddComponent<DrawingCanvasRoot>();
    canvasRoot.camera = &camera;
    DrawingCanvasController& canvas = play ? controls.AddComponent<PlayDrawingCanvasController>()
                                           : controls.AddComponent<DrawingCanvasController>();
    canvas.root = &canvasRoot;
    canvas.undoController = &undo;
    canvas.drawing = drawing;
    canvas.defaultPenSize = NormalPenSize;
    canvas.titleKey = "Drawing.Title";
    canvas.audio = &audio;
    canvas.penPickClip = Sound("pen_pick.wav");
    root.canvasController = &canvas;
    SceneObject& blocker = SceneObject::Create("DrawingBlocker", &controls);
    blocker.SetActive(false);
    root.drawingBlockingSceneObject = &blocker;

    // Pens: one per colour category, the peeler first; the coordinator lists this scene's pens.
    const Category previous = albums && albums->CurrentSandPen() ? albums->CurrentSandPen()->Category() : Category::None;
    std::vector<PenChoice> penChoices{{Category::None, Color::Gray()}};
    for (const PenValue& p : PenColors) penChoices.push_back({p.category, p.color});
    std::vector<Ref<SandPenController>> sandPens;
    SceneObject& penList = SceneObject::Create("SandPens");
    for (const PenChoice& s : penChoices) {
        auto& controller = SceneObject::Create(std::string(SandPenController::ColorCategoryName(s.category)) + "Sand", &penList)
                               .AddComponent<SandPenController>();
        controller.colorCategory = s.category;
        controller.color = s.color;
        sandPens.emplace_back(&controller);
    }
    if (albums) {
        albums->sandPens = sandPens;
        albums->SetCurrentSandPen(previous);
    }
    const Controls parts = BuildControls(canvasRoot, layout, penChoices, play);
    fit.camera = &camera;
    fit.rootController = &root;
    fit.drawing = &drawingObject.transform();
    fit.gauge = &parts.gauge->transform();
    fit.savedPopup = &parts.savedPopup->transform();
    fit.pensWheel = canvasRoot.pensFoldoutController;
    fit.settingsWheel = canvasRoot.settingsFoldoutController;
    for (SceneObject* b : parts.leftButtons) fit.leftButtons.emplace_back(&b->transform());
    fit.navigationBar = !play;
    fit.homeButton = play;
    fit.imageWidth = lineArt->width();
    fit.imageHeight = lineArt->height();
    AddDrawingEffects(root, {&drawingObject, w, h, sand.GetComponent<MeshRenderer>(), &dirty, LooseSandTint.a, &picker,
                             lastPeeled.TargetTexture(), FilmColor});
    root.hint = parts.hint;
    // The pouring loop, started and stopped with the strokes.
    auto& sandAudio = SceneObject::Create("SandAudio", &controls).AddComponent<AudioSource>();
    sandAudio.SetClip(Sound("sand_loop.wav"));
    sandAudio.SetLoop(true);
    sandAudio.SetVolume(0.6f);
    parts.penComponent->sandAudio = &sandAudio;

    // The pen's gauge and its filler, over the fill levels store.
    auto& filler = controls.AddComponent<DrawingSandPenFiller>();
    filler.drawingPen = parts.penComponent;
    // About 20 s of pouring with the thick pen empty a full pen.
    filler.drainPerSecond = 0.01f;
    filler.sandboxDrainPerSecond = 0.1f;
    filler.store.read = [](Category c) { return SandFillLevelsSerializer::SharedSerializer()->FillLevel(c); };
    filler.store.write = [](Category c, float v) { SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(c, v); };
    filler.store.save = [] { SandFillLevelsSerializer::SharedSerializer()->Serializer().Serialize(); };
    DrawingRootController* rootPtr = &root;
    Ref<DrawingRootController> rootRef = rootPtr;
    filler.isDrawing = [rootRef] { return rootRef && rootRef->IsDrawing(); };
    filler.currentSandPenDrain = [rootRef] { return rootRef ? rootRef->CurrentSandPenDrain() : 0.01f / 0.066f; };
    // A drained pen refills while the reload popup shows (the canvas root listens to PenDrained).
    Ref<DrawingSandPenFiller> fillerRef = &filler;
    root.filler = &filler;
    canvasRoot.currentPenFiller = &filler;
    // A pen (or the peeler) chosen: the gauge shows its level, and a pen already dry says so at once.
    canvas.PenButtonPressed.Add([fillerRef](DrawingCanvasController*, Category) {
        if (fillerRef) fillerRef->PenButtonPressed();
    });

    AddNavigation(canvas, canvasRoot, play);
    fit.canvasController = &canvas;
    fit.Setup(layout, Renderer::ScreenSize());
    root.SetupSandPenAndPicker();

    // The game's music (the child's choice of track) plays here too, also
    // when the program starts on this screen.
    Audio::MusicController::DefaultController();
}

}  // namespace

void BuildDrawingScene(Scene&) { Build(false); }
void BuildPlayDrawingScene(Scene&) { Build(true); }

void RegisterDrawingScene() { SceneManager::RegisterScene(DrawingSceneName, BuildDrawingScene); }
void RegisterPlayDrawingScene() { SceneManager::RegisterScene(PlayDrawingSceneName, BuildPlayDrawingScene); }

}  // namespace Tivolanti::Scenes
