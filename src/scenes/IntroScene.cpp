/*
 * Builds a scene that shows an opening video with a soundtrack and localized subtitles, and sets
 * the main menu as what follows. The builder only creates objects and hands their references to
 * the root and the controller; it starts no playback itself. Picture and subtitle begin fully
 * transparent, each with a disabled fade waiting on it. A layout callback then sizes both from the
 * canvas units it is given.
 */
#include <algorithm>

#include "foundation/tweens/TweenAlpha.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "scenes/ShellScenes.h"
#include "scenes/ShellWidgets.h"
#include "shell/Intro.h"
#include "shell/ShellText.h"

using namespace Platform;
using namespace Tivolanti::Scenes::Shell;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {
namespace {

// The tween is switched off as soon as it is set up, so adding it does not start the fade. The
// caller stores the returned reference so that it can be enabled later.
Tweens::TweenAlpha& Fade(SceneObject& o, float seconds) {
    auto& fade = o.AddComponent<Tweens::TweenAlpha>();
    fade.from = 0;
    fade.to = 1;
    fade.duration = seconds;
    fade.SetEnabled(false);
    return fade;
}

void BuildIntroScene(Scene&) {
    SceneObject& canvas = ScreenCanvas("Intro");
    Background(canvas);
    auto& root = canvas.AddComponent<UI::IntroRoot>();
    auto& controller = canvas.AddComponent<UI::IntroController>();
    controller.root = &root;
    controller.nextSceneCategory = Application::SceneCategory::MainMenu;
    controller.subtitleEntries = {
        {"Intro.Subtitle1", 0.5f, 3.0f}, {"Intro.Subtitle2", 3.8f, 3.0f}, {"Intro.Subtitle3", 7.1f, 3.2f}};
    // A tap anywhere skips.
    auto& hit = canvas.AddComponent<Platform::UI::Image>();
    hit.color = Color::Clear();
    SceneObject& content = AnimatedContent(canvas, root);

    // The clip's picture, fading in once its first frame is on show.
    SceneObject& picture = Place(SceneObject::CreateUI("Video", &content), Center, {0, 0}, {1280, 720});
    auto& image = picture.AddComponent<Platform::UI::RawImage>();
    // Starts at the tween's own zero alpha; an opaque start would show the picture before the
    // fade.
    image.color = Color(1, 1, 1, 0);
    // The picture, the subtitle group and its plate all ignore raycasts, so taps on them reach the
    // clear image on the canvas.
    image.raycastTarget = false;
    root.videoImage = &image;
    root.fadeTweener = &Fade(picture, 0.6f);
    auto& player = picture.AddComponent<VideoPlayer>();
    root.introVideoPlayer = &player;
    auto& soundtrack = picture.AddComponent<AudioSource>();
    soundtrack.SetPlayOnAwake(false);
    root.soundtrack = &soundtrack;

    SceneObject& subtitle = Place(SceneObject::CreateUI("Subtitle", &content), BottomCenter, {0, 50}, {940, 96});
    auto& group = subtitle.AddComponent<Platform::UI::CanvasGroup>();
    group.alpha = 0;
    group.blocksRaycasts = false;
    root.subtitlePresentationTweeners.push_back(&Fade(subtitle, 0.3f));
    Platform::UI::Image& plate = Card(subtitle, "Plate", Hex(0xffffff, 0.92f), Center, {0, 0}, {940, 96}, 48);
    plate.raycastTarget = false;
    root.subtitleText =
        &Label(plate.sceneObject(), "Text", "", 38, Ink, TextAnchor::MiddleCenter, Center, {0, 2}, {900, 84}, true);
    // The clip as large as fits whole; the subtitle no wider than the screen.
    Ref<SceneObject> pictureRef(&picture), subtitleRef(&subtitle), plateRef(&plate.sceneObject());
    Ref<Platform::UI::Text> textRef(root.subtitleText.Get());
    // The callback outlives this function, so it holds checked references instead of raw ones.
    LayoutOf(canvas).Add([pictureRef, subtitleRef, plateRef, textRef](bool, Vector2 units) {
        // Fits 16:9 inside the canvas: 1600 x 720 units give min(1600, 1280) = 1280 wide and 720
        // high.
        const float width = std::min(units.x, units.y * 16 / 9);
        if (pictureRef) pictureRef->rectTransform()->SetSizeDelta({width, width * 9 / 16});
        // Keeps 20 units free on either side: a canvas 800 wide gives a plate of 760 and a text of
        // 720.
        const float line = std::min(940.0f, units.x - 40);
        if (subtitleRef) subtitleRef->rectTransform()->SetSizeDelta({line, 96});
        if (plateRef) plateRef->rectTransform()->SetSizeDelta({line, 96});
        if (textRef) textRef->sceneObject().rectTransform()->SetSizeDelta({line - 40, 84});
    });
    Label(content, "Skip", UI::LocalizedOr("Intro.Skip", "Skip"), 26, SoftInk, TextAnchor::MiddleRight, TopRight,
          {-30, -24}, {200, 40}, true);
}

}  // namespace

void RegisterIntroScene() { SceneManager::RegisterScene(IntroSceneName, BuildIntroScene); }

}  // namespace Tivolanti::Scenes
