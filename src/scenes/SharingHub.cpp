#include "scenes/SharingHub.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "device/NativeToolkitBinding.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "projects/ProjectCoordinator.h"
#include "projects/ProjectUndoController.h"
#include "scenes/ShellWidgets.h"
#include "shell/CanvasRoot.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes {

std::pair<int, int> SharingTextureRenderer::SizeFor(int drawingWidth, int drawingHeight) {
    const bool portrait = drawingHeight > drawingWidth;
    const int shortSide = 720;
    return portrait ? std::pair{shortSide, LongSide} : std::pair{LongSide, shortSide};
}

Texture2D* SharingTextureRenderer::Render(int drawingWidth, int drawingHeight, const Texture2D* painting,
                                          const Texture2D* lines, const Texture2D* frame) {
    if (drawingWidth <= 0 || drawingHeight <= 0) return nullptr;
    const auto [w, h] = SizeFor(drawingWidth, drawingHeight);
    const bool turnFrame = frame && (frame->width() > frame->height()) != (w > h);
    auto* out = AssetRegistry::Create<Texture2D>(w, h, "SharingPicture");
    std::vector<Color32> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / float(w), v = (y + 0.5f) / float(h);
            Color c = painting ? painting->GetPixelBilinear(u, v) : Color(1, 1, 1, 1);
            // The painting over white paper.
            c = Color(c.r * c.a + (1 - c.a), c.g * c.a + (1 - c.a), c.b * c.a + (1 - c.a), 1);
            if (lines) {
                const Color l = lines->GetPixelBilinear(u, v);
                const float k = l.a;
                c = Color(c.r * (1 - k + k * l.r), c.g * (1 - k + k * l.g), c.b * (1 - k + k * l.b), 1);
            }
            if (frame) {
                // A landscape frame turned a quarter for a portrait picture.
                const Color f = turnFrame ? frame->GetPixelBilinear(v, 1 - u) : frame->GetPixelBilinear(u, v);
                c = Color(c.r * (1 - f.a) + f.r * f.a, c.g * (1 - f.a) + f.g * f.a, c.b * (1 - f.a) + f.b * f.a, 1);
            }
            pixels[size_t(y) * size_t(w) + size_t(x)] = c.ToColor32();
        }
    out->SetPixels32(pixels);
    out->Apply();
    return out;
}

std::optional<std::string> SharingHubController::SharingPath(const std::string& projectName) {
    if (projectName.empty()) return std::nullopt;
    return ProjectUndoController::ProjectFilePath(projectName + SharingFileSuffix);
}

Texture2D* SharingHubController::LoadPainting(const std::string& projectName) {
    if (projectName.empty()) return nullptr;
    const auto path =
        ProjectUndoController::DataFilePath(projectName, ProjectUndoController::TexturesFileUsage, 0);
    if (!path) return nullptr;
    constexpr size_t MaxSide = 4096;
    const auto bytes = File::ReadAllBytes(*path, MaxSide * MaxSide * 4);
    if (!bytes) return nullptr;
    // A square surface of four bytes a pixel; anything else is not a painting.
    const size_t count = bytes->size() / 4;
    const size_t side = size_t(std::llround(std::sqrt(double(count))));
    if (bytes->size() % 4 != 0 || side == 0 || side * side != count) {
        LogError("Sharing: the painting of " + projectName + " is damaged; the drawing is shared without it");
        return nullptr;
    }
    auto* t = AssetRegistry::Create<Texture2D>(int(side), int(side), "SharingPainting");
    std::vector<Color32> pixels(count);
    std::memcpy(pixels.data(), bytes->data(), bytes->size());
    t->SetPixels32(pixels);
    t->Apply();
    return t;
}

std::optional<std::string> SharingHubController::WriteSharingImage() {
    const auto path = SharingPath(projectName);
    if (!path) {
        LogError("Sharing: no picture without a saved project");
        return std::nullopt;
    }
    Texture2D* frame = currentFrame >= 0 && currentFrame < int(frames.size()) ? frames[size_t(currentFrame)].Get()
                                                                              : nullptr;
    Texture2D* picture = SharingTextureRenderer::Render(drawingWidth, drawingHeight, painting.Get(), lines.Get(), frame);
    if (!picture) return std::nullopt;
    lastRendered = picture;
    const std::vector<uint8_t> jpeg = picture->EncodeToJPG(jpegQuality);
    if (jpeg.empty() || !File::WriteAllBytes(*path, jpeg)) {
        LogError("Sharing: cannot write " + *path);
        return std::nullopt;
    }
    return path;
}

bool SharingHubController::GateAnswered(bool correct) {
    if (!correct) return false;
    const auto path = WriteSharingImage();
    if (!path) {
        if (showFailure) showFailure();
        return false;
    }
    if (opener)
        opener(*path);
    else
        Sharing::NativeToolkitBinding::shareImage("", *path);
    return true;
}

namespace {

Texture2D* TextureOf(const std::string& path) { return Resources::Load<Texture2D>(path); }

Sprite* SpriteOf(Texture2D* t) {
    return t ? Sprite::Create(t, Rect(0, 0, float(t->width()), float(t->height())), {0.5f, 0.5f}) : nullptr;
}

}  // namespace

void BuildSharingHubScene() {
    using namespace Shell;
    SceneObject& canvas = ScreenCanvas(SharingHubSceneName);
    Background(canvas);
    auto& root = canvas.AddComponent<UI::CanvasRoot>();
    SceneObject& content = AnimatedContent(canvas, root);

    auto& controller = canvas.AddComponent<SharingHubController>();
    ProjectCoordinator* projects = ProjectCoordinator::SharedCoordinator();
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    ::Drawing* drawing = albums ? albums->CurrentDrawing() : nullptr;
    controller.projectName = projects ? projects->CurrentProjectName() : "";
    controller.painting = SharingHubController::LoadPainting(controller.projectName);
    Texture2D* lines = drawing ? drawing->HighDefDrawing() : nullptr;
    if (!lines && drawing) lines = drawing->ImageForProcessing();
    controller.lines = lines;
    if (lines) controller.drawingWidth = lines->width(), controller.drawingHeight = lines->height();
    std::vector<std::string> frameNames;
    for (const char* f : {"frame_stars", "frame_hearts", "frame_flowers", "frame_rainbow", "frame_dots", "frame_confetti"})
        if (Texture2D* t = TextureOf(std::string("frames/") + f)) {
            controller.frames.emplace_back(t);
            frameNames.emplace_back(std::string("frames/") + f);
        }

    // The framed painting, large, and the frames under it.
    const auto [pw, ph] = SharingTextureRenderer::SizeFor(controller.drawingWidth, controller.drawingHeight);
    const float scale = std::min(760.0f / float(pw), 470.0f / float(ph));
    Platform::UI::Image& card = Card(content, "Card", CardWhite, Center, {0, 40}, {pw * scale + 30, ph * scale + 30}, 24);
    SceneObject& pictureObject = Place(SceneObject::CreateUI("Picture", &card.sceneObject()), Center, {0, 0},
                                       {pw * scale, ph * scale});
    auto& picture = pictureObject.AddComponent<Platform::UI::Image>();
    picture.raycastTarget = false;
    Ref<Platform::UI::Image> pictureRef = &picture;
    Ref<SharingHubController> controllerRef = &controller;
    auto show = [controllerRef, pictureRef] {
        if (!controllerRef || !pictureRef) return;
        SharingHubController& c = *controllerRef;
        Texture2D* frame = c.currentFrame < int(c.frames.size()) ? c.frames[size_t(c.currentFrame)].Get() : nullptr;
        c.lastRendered = SharingTextureRenderer::Render(c.drawingWidth, c.drawingHeight, c.painting.Get(), c.lines.Get(),
                                                        frame);
        pictureRef->sprite = SpriteOf(c.lastRendered.Get());
    };
    show();
    for (size_t i = 0; i < controller.frames.size(); ++i) {
        const float x = (float(i) - float(controller.frames.size() - 1) / 2) * 120;
        const int index = int(i);
        IconButton(content, "Frame" + std::to_string(i),
                   frameNames[i], Orange,
                   std::to_string(i + 1), BottomCenter, {x, 70}, 100, [controllerRef, index, show] {
                       if (!controllerRef) return;
                       controllerRef->currentFrame = index;
                       show();
                   });
    }

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::DrawingScene;
    options.titleKey = "SharingHub.Title";
    options.helpChapter = SharingHubSceneName;
    UI::NavigationBarController& bar = NavigationBar(options);
    Ref<UI::NavigationBarController> barRef = &bar;

    SceneObject* failureCard = nullptr;
    auto& failure = Popup<UI::InfoPopupController>(canvas, "ShareFailed", {520, 300}, &failureCard);
    Label(*failureCard, "Text", "The picture could not be made.", 32, Ink, TextAnchor::MiddleCenter, Center, {0, 40},
          {460, 120}, true);
    IconButton(*failureCard, "Close", "ui/buttons/confirm", Green, "OK", BottomCenter, {0, 70}, 90,
               [p = Ref<UI::InfoPopupController>(&failure)] {
                   if (p) p->Close();
               });
    Ref<UI::InfoPopupController> failureRef = &failure;
    controller.showFailure = [failureRef] {
        if (failureRef) failureRef->Open();
    };

    // Share: the grown-up answers the gate first; only then is the picture written and offered.
    IconButton(canvas, "Share", "ui/buttons/share", Blue, "S", TopRight, {-70, -160}, 110, [barRef, controllerRef] {
        if (!barRef || !controllerRef) return;
        barRef->OpenLinkMinigame([controllerRef](bool correct) {
            if (controllerRef) controllerRef->GateAnswered(correct);
        });
    });
}

void RegisterSharingHubScene() {
    SceneManager::RegisterScene(SharingHubSceneName, [](Scene&) { BuildSharingHubScene(); });
}

}  // namespace Tivolanti::Scenes
