/*
 * Composes the picture a child can share, from the saved painting, the drawing's lines and a
 * chosen frame, and builds the screen that previews it. Choosing a frame updates the controller,
 * whose frameChanged callback renders the preview again. Pressing Share opens a gate for a
 * grown-up; a correct answer renders the picture once more, writes it as a JPEG beside the project
 * and offers that file through the opener or the native toolkit. Preview and file come from the
 * same renderer and the same controller fields, so they show the same picture.
 */
#include "scenes/SharingHub.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "device/NativeToolkitBinding.h"
#include "device/NativeToolkitManager.h"
#include "foundation/GraphicsUtilities.h"
#include "painting/DrawingFrameController.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/localization/Localization.h"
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
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Drawings;

namespace Tivolanti::Scenes {

// Just the orientation of the drawing counts, not its proportions, so a drawing of another shape
// is stretched to fit. A square one, such as 1000 by 1000, is treated as landscape. Sizes of zero
// are accepted here and give landscape as well; Render is where they are refused.
std::pair<int, int> SharingTextureRenderer::SizeFor(int drawingWidth, int drawingHeight) {
    const bool portrait = drawingHeight > drawingWidth;
    const int shortSide = 720;
    return portrait ? std::pair{shortSide, LongSide} : std::pair{LongSide, shortSide};
}

// Layers are applied in a fixed order: painting, lines, frame. A layer that is null or has no size
// is skipped, so with none of them the result is a white sheet. Each call creates a new texture,
// and a drawing size that is not positive gives null.
Texture2D* SharingTextureRenderer::Render(int drawingWidth, int drawingHeight, const Texture2D* painting,
                                          const Texture2D* lines, const Texture2D* frame) {
    if (drawingWidth <= 0 || drawingHeight <= 0) return nullptr;
    // Plain names, not a structured binding: lambdas below use them (clang 14 cannot capture bindings).
    const int w = SizeFor(drawingWidth, drawingHeight).first, h = SizeFor(drawingWidth, drawingHeight).second;
    // True when one of frame and output is wider than high and the other is not. A 1280 by 720
    // frame is turned for a portrait picture and left alone for a landscape one. A square frame
    // counts as not wide.
    const bool turnFrame = frame && (frame->width() > frame->height()) != (w > h);
    // Nearest pixel of each input for every output column and row (a frame
    // turned a quarter swaps them), so the loop below only reads and blends.
    struct Source {
        const Color32* pixels = nullptr;
        int width = 0;
        std::vector<int> column, row;
    };
    // Leaves pixels null for an unusable texture, and the blending loop takes that as the sign to
    // skip the layer. When turned, the column table covers the texture's height and the row table
    // its width.
    auto source = [&](const Texture2D* t, bool turned) {
        Source s;
        if (!t || t->width() <= 0 || t->height() <= 0) return s;
        s.pixels = t->GetPixels32().data();
        s.width = t->width();
        const int cols = turned ? t->height() : t->width(), rows = turned ? t->width() : t->height();
        s.column.resize(size_t(w));
        s.row.resize(size_t(h));
        // Samples at pixel centres. With 4 source columns and 8 output ones, x = 0 gives 0.25 and
        // picks column 0, while x = 7 gives 3.75 and picks column 3. The min keeps float rounding
        // from stepping past the last column.
        for (int x = 0; x < w; ++x) s.column[size_t(x)] = std::min(cols - 1, int((x + 0.5f) * float(cols) / float(w)));
        for (int y = 0; y < h; ++y) s.row[size_t(y)] = std::min(rows - 1, int((y + 0.5f) * float(rows) / float(h)));
        return s;
    };
    const Source paint = source(painting, false), line = source(lines, false), edge = source(frame, turnFrame);
    const int frameHeight = frame ? frame->height() : 0;
    std::vector<Color32> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 255, g = 255, b = 255;
            if (paint.pixels) {
                // The painting over white paper.
                const Color32 c = paint.pixels[size_t(paint.row[size_t(y)]) * size_t(paint.width) + size_t(paint.column[size_t(x)])];
                // Ordinary alpha blending against white in whole numbers: black at alpha 128 gives
                // 255 * 127 / 255 = 127.
                r = (c.r * c.a + 255 * (255 - c.a)) / 255;
                g = (c.g * c.a + 255 * (255 - c.a)) / 255;
                b = (c.b * c.a + 255 * (255 - c.a)) / 255;
            }
            if (line.pixels) {
                // Lines multiplied over it.
                const Color32 l = line.pixels[size_t(line.row[size_t(y)]) * size_t(line.width) + size_t(line.column[size_t(x)])];
                // The line colour darkens by its alpha. Opaque black gives 0, while white or fully
                // clear pixels leave the value alone. Black at alpha 128 over white gives 255 *
                // 32385 / 65025 = 127. The largest product is about 16.6 million, well within an
                // int.
                r = r * (255 * 255 - l.a * (255 - l.r)) / (255 * 255);
                g = g * (255 * 255 - l.a * (255 - l.g)) / (255 * 255);
                b = b * (255 * 255 - l.a * (255 - l.b)) / (255 * 255);
            }
            if (edge.pixels) {
                // A landscape frame turned a quarter for a portrait picture: output x runs along its rows.
                const int fx = turnFrame ? edge.row[size_t(y)] : edge.column[size_t(x)];
                // For a 1280 by 720 frame turned onto a 720 wide output, column holds 0 to 719.
                // Output (0, 0) therefore reads frame pixel (0, 719), and the last output column
                // reads frame row 0. Subtracting from the height makes this a rotation; without it
                // the frame would be mirrored.
                const int fy = turnFrame ? frameHeight - 1 - edge.column[size_t(x)] : edge.row[size_t(y)];
                const Color32 f = edge.pixels[size_t(fy) * size_t(edge.width) + size_t(fx)];
                r = (r * (255 - f.a) + f.r * f.a) / 255;
                g = (g * (255 - f.a) + f.g * f.a) / 255;
                b = (b * (255 - f.a) + f.b * f.a) / 255;
            }
            // Fully opaque, since white paper lies under everything.
            pixels[size_t(y) * size_t(w) + size_t(x)] = Color32{uint8_t(r), uint8_t(g), uint8_t(b), 255};
        }
    auto* out = AssetRegistry::Create<Texture2D>(w, h, "SharingPicture");
    out->SetPixels32(pixels);
    out->Apply();
    return out;
}

// The path depends on the project name alone, so sharing a project again writes to the same file.
// Without a name there is no path, which callers treat as having nothing to share.
std::optional<std::string> SharingHubController::SharingPath(const std::string& projectName) {
    if (projectName.empty()) return std::nullopt;
    return ProjectUndoController::ProjectFilePath(projectName + SharingFileSuffix);
}

// The file is raw pixels with no header, so its size is the one clue to its dimensions. Null
// covers a missing name, path or file as well as a damaged one, and the picture is then rendered
// without the painting.
Texture2D* SharingHubController::LoadPainting(const std::string& projectName) {
    if (projectName.empty()) return nullptr;
    const auto path =
        ProjectUndoController::DataFilePath(projectName, ProjectUndoController::TexturesFileUsage, 0);
    if (!path) return nullptr;
    constexpr size_t MaxSide = 4096;
    // The limit passed is 4096 * 4096 * 4 = 67108864 bytes, the size of the largest surface
    // expected.
    const auto bytes = File::ReadAllBytes(*path, MaxSide * MaxSide * 4);
    if (!bytes) return nullptr;
    // A square surface of four bytes a pixel; anything else is not a painting.
    const size_t count = bytes->size() / 4;
    // The root is rounded and then squared again to prove the count is a perfect square. 4194304
    // bytes are 1048576 pixels and give side 1024; 1000 pixels would round to 32, and 32 * 32 is
    // 1024, so they are refused. An empty file is caught by side being 0.
    const size_t side = size_t(std::llround(std::sqrt(double(count))));
    if (bytes->size() % 4 != 0 || side == 0 || side * side != count) {
        LogError("Sharing: the painting of " + projectName + " is damaged; the drawing is shared without it");
        return nullptr;
    }
    auto* t = AssetRegistry::Create<Texture2D>(int(side), int(side), "SharingPainting");
    std::vector<Color32> pixels(count);
    // The checks above make the byte count exactly four times the pixel count, so the copy fills
    // the vector. It relies on Color32 having the same four byte layout as the file.
    std::memcpy(pixels.data(), bytes->data(), bytes->size());
    t->SetPixels32(pixels);
    t->Apply();
    return t;
}

// Returns the path only once the file has been written. The path is settled first, so no rendering
// is done for a project without a name, and the picture is rendered afresh from the current fields
// instead of reusing the preview.
std::optional<std::string> SharingHubController::WriteSharingImage() {
    const auto path = SharingPath(projectName);
    if (!path) {
        LogError("Sharing: no picture without a saved project");
        return std::nullopt;
    }
    Texture2D* picture =
        SharingTextureRenderer::Render(drawingWidth, drawingHeight, painting.Get(), lines.Get(), CurrentFrameTexture());
    if (!picture) return std::nullopt;
    lastRendered = picture;
    const std::vector<uint8_t> jpeg = picture->EncodeToJPG(jpegQuality);
    // An empty encoding stops the condition before the write, so a file from an earlier share is
    // not replaced with nothing.
    if (jpeg.empty() || !File::WriteAllBytes(*path, jpeg)) {
        LogError("Sharing: cannot write " + *path);
        return std::nullopt;
    }
    return path;
}

// The texture taken from the chosen frame button wins; the loaded frame at the current index is
// the fallback. Null, for an index outside the list, means a picture without a frame.
Texture2D* SharingHubController::CurrentFrameTexture() const {
    if (Texture2D* t = selectedFrameTexture.Get()) return t;
    return currentFrame >= 0 && currentFrame < int(frames.size()) ? frames[size_t(currentFrame)].Get() : nullptr;
}

// The index found in drawingFrames is later used to look into frames, so the two lists must keep
// the same order. A null or unknown controller changes nothing, not even the dots.
void SharingHubController::DrawingFrameSelected(DrawingFrameController* frame) {
    if (!frame) return;
    int index = -1;
    for (size_t i = 0; i < drawingFrames.size() && index < 0; ++i)
        if (drawingFrames[i].Get() == frame) index = int(i);
    if (index < 0) return;
    for (auto& f : drawingFrames)
        if (DrawingFrameController* c = f.Get())
            if (SceneObject* dot = c->SelectedPageIndicator()) dot->SetActive(c == frame);
    currentFrame = index;
    Platform::UI::Image* image = frame->FrameImage();
    Texture2D* copy = image ? Mervanta::Utilities::GraphicsUtilities::GetImageTexture2D(image->sprite.Get()) : nullptr;
    // Assigned even when null, which clears the previous choice so that CurrentFrameTexture falls
    // back to the frame at the new index.
    selectedFrameTexture = copy;
    // Comes last because the callback renders from the fields set above; calling it sooner would
    // show the old frame.
    if (frameChanged) frameChanged();
}

// A wrong answer ends quietly, while a picture that cannot be written or offered brings up the
// failure popup. True means that the share was offered.
bool SharingHubController::GateAnswered(bool correct) {
    if (!correct) return false;
    const auto path = WriteSharingImage();
    if (!path) {
        if (showFailure) showFailure();
        return false;
    }
    // The bridge is made on first use, also when the game was started on a later screen.
    if (!opener) Sharing::NativeToolkitManager::SharedManager();
    // An opener, when set, takes the place of the native share call and receives the path alone,
    // without the title.
    const bool offered = opener ? opener(*path)
                                : Sharing::NativeToolkitBinding::shareImage(Localization::Get("DR_ShareTitle"), *path);
    if (!offered && showFailure) showFailure();
    return offered;
}

namespace {

Texture2D* TextureOf(const std::string& path) { return Resources::Load<Texture2D>(path); }

// Covers the whole texture with the pivot at its centre. Null passes through, so a failed render
// clears the preview.
Sprite* SpriteOf(Texture2D* t) {
    return t ? Sprite::Create(t, Rect(0, 0, float(t->width()), float(t->height())), {0.5f, 0.5f}) : nullptr;
}

}  // namespace

// The order matters: the controller gets its painting, lines, size and frames before the preview
// is measured, and its frameChanged callback before the first frame is selected.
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
    // The high definition lines are preferred, with the processing image as the substitute.
    // Whichever is used also sets the drawing size; with neither, the controller keeps its default
    // size.
    Texture2D* lines = drawing ? drawing->HighDefDrawing() : nullptr;
    if (!lines && drawing) lines = drawing->ImageForProcessing();
    controller.lines = lines;
    if (lines) controller.drawingWidth = lines->width(), controller.drawingHeight = lines->height();
    std::vector<std::string> frameNames;
    // Frames that fail to load are left out. Both lists grow together, so index i names the same
    // frame in each.
    for (const char* f : {"frame_stars", "frame_hearts", "frame_flowers", "frame_rainbow", "frame_dots", "frame_confetti"})
        if (Texture2D* t = TextureOf(std::string("frames/") + f)) {
            controller.frames.emplace_back(t);
            frameNames.emplace_back(std::string("frames/") + f);
        }

    // The framed painting, large, and the frames under it.
    const auto [pw, ph] = SharingTextureRenderer::SizeFor(controller.drawingWidth, controller.drawingHeight);
    // The smaller ratio wins, so the picture fits within 760 by 470. A 1280 by 720 picture, for
    // example, would get 760 / 1280 = 0.594 and appear about 760 by 427.
    const float scale = std::min(760.0f / float(pw), 470.0f / float(ph));
    Platform::UI::Image& card = Card(content, "Card", CardWhite, Center, {0, 40}, {pw * scale + 30, ph * scale + 30}, 24);
    SceneObject& pictureObject = Place(SceneObject::CreateUI("Picture", &card.sceneObject()), Center, {0, 0},
                                       {pw * scale, ph * scale});
    auto& picture = pictureObject.AddComponent<Platform::UI::Image>();
    picture.raycastTarget = false;
    Ref<Platform::UI::Image> pictureRef = &picture;
    Ref<SharingHubController> controllerRef = &controller;
    // Kept by the controller as frameChanged, so it holds Refs and gives up if either object has
    // gone.
    auto show = [controllerRef, pictureRef] {
        if (!controllerRef || !pictureRef) return;
        SharingHubController& c = *controllerRef;
        c.lastRendered = SharingTextureRenderer::Render(c.drawingWidth, c.drawingHeight, c.painting.Get(),
                                                        c.lines.Get(), c.CurrentFrameTexture());
        pictureRef->sprite = SpriteOf(c.lastRendered.Get());
    };
    controller.frameChanged = show;
    for (size_t i = 0; i < controller.frames.size(); ++i) {
        // Centres the row about x = 0. Six frames run from -300 to 300 in steps of 120, and a
        // single one sits at 0.
        const float x = (float(i) - float(controller.frames.size() - 1) / 2) * 120;
        auto& frameController = canvas.AddComponent<DrawingFrameController>();
        Ref<DrawingFrameController> frameRef = &frameController;
        Platform::UI::Button& button =
            IconButton(content, "Frame" + std::to_string(i), frameNames[i], Orange, std::to_string(i + 1), BottomCenter,
                       {x, 74}, 100, [controllerRef, frameRef] {
                           if (controllerRef && frameRef) controllerRef->DrawingFrameSelected(frameRef.Get());
                       });
        // The cast gives null if the button's graphic is not an image; selection then has no
        // sprite to read and uses the loaded frame instead.
        frameController.frameImage = dynamic_cast<Platform::UI::Image*>(button.targetGraphic.Get());
        // The page dot under the chosen frame.
        SceneObject& dot = Place(SceneObject::CreateUI("Frame" + std::to_string(i) + "Dot", &content), BottomCenter,
                                 {x, 14}, {16, 16});
        auto& dotImage = dot.AddComponent<Platform::UI::Image>();
        dotImage.sprite = CircleSprite();
        dotImage.color = Orange;
        dotImage.raycastTarget = false;
        frameController.selectedPageIndicator = &dot;
        controller.drawingFrames.emplace_back(&frameController);
    }
    // Selecting the first frame renders the preview by way of frameChanged. With no frames there
    // is nothing to select, so the preview has to be drawn directly or it would stay empty.
    if (!controller.drawingFrames.empty())
        controller.DrawingFrameSelected(controller.drawingFrames.front().Get());
    else
        show();

    NavigationBarOptions options;
    options.backScene = Application::SceneCategory::DrawingScene;
    options.titleKey = "SharingHub.Title";
    options.helpChapter = SharingHubSceneName;
    UI::NavigationBarController& bar = NavigationBar(options);
    Ref<UI::NavigationBarController> barRef = &bar;

    SceneObject* failureCard = nullptr;
    // Popup hands back its card through the last argument, and the label and the close button are
    // then placed on that card.
    auto& failure = Popup<UI::InfoPopupController>(canvas, "ShareFailed", {520, 300}, &failureCard);
    Label(*failureCard, "Text", UI::LocalizedOr("SharingHub.Failed", "The picture could not be made."), 32, Ink, TextAnchor::MiddleCenter, Center, {0, 40},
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
    Platform::UI::Button& share =
        IconButton(canvas, "Share", "ui/buttons/share", Blue, "S", TopRight, {-70, -160}, 110, [barRef, controllerRef] {
            if (!barRef || !controllerRef) return;
            // The answer arrives some time after the press, so the controller is tested again
            // inside the callback. The result of GateAnswered can be dropped because that method
            // shows failures itself.
            barRef->OpenLinkMinigame([controllerRef](bool correct) {
                if (controllerRef) controllerRef->GateAnswered(correct);
            });
        });
    // Upright, the title plate sits lower, in the button's way: the button goes below it.
    Ref<SceneObject> shareRef(&share.sceneObject());
    LayoutOf(canvas).Add([shareRef](bool portrait, Vector2) {
        if (shareRef) shareRef->rectTransform()->SetAnchoredPosition(portrait ? Vector2{-70, -270} : Vector2{-70, -160});
    });
}

void RegisterSharingHubScene() {
    SceneManager::RegisterScene(SharingHubSceneName, [](Scene&) { BuildSharingHubScene(); });
}

}  // namespace Tivolanti::Scenes
