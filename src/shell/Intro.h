#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/EventHandlers.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "shell/CanvasRootController.h"

namespace Tivolanti::UI {

// The intro screen's widgets: the video player and the picture it fills,
// the subtitle line and the fade of the picture. A tap anywhere asks to skip.
class IntroRoot : public CanvasRoot, public Platform::UI::IPointerClickHandler {
public:
    Platform::Event<IntroRoot*> VideoFinished, VideoFailed, SkipRequested;

    Platform::UI::Text* SubtitleText() const { return subtitleText.Get(); }
    const Tweeners& SubtitlePresentationTweeners() const { return subtitlePresentationTweeners; }
    Platform::VideoPlayer* IntroVideoPlayer() const { return introVideoPlayer.Get(); }
    Mervanta::Utilities::Deprecated::Tweens::UITweener* FadeTweener() const { return fadeTweener.Get(); }
    bool HasVideoPlayer() const { return static_cast<bool>(introVideoPlayer); }
    bool VideoStarted() const { return videoStarted_; }
    // Playback time of the clip in seconds (0 without a player).
    double PlaybackTime() const;
    void OnPointerClick(Platform::UI::PointerEventData& eventData) override;

    // Scene values.
    Platform::Ref<Platform::UI::Text> subtitleText;
    Tweeners subtitlePresentationTweeners;
    Platform::Ref<Platform::VideoPlayer> introVideoPlayer;
    Platform::Ref<Platform::UI::RawImage> videoImage;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> fadeTweener;
    // A separate sound track started with the first frame (none: the clip's own).
    Platform::Ref<Platform::AudioSource> soundtrack;

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void IntroVideoPlayerStarted(Platform::VideoPlayer*);
    void IntroVideoPlayerLoopPointReached(Platform::VideoPlayer*);
    void IntroVideoPlayerErrorReceived(Platform::VideoPlayer*);
    bool videoStarted_ = false;
};

// Plays the intro clip with its subtitles, then loads the next scene one
// second after the end. A tap skips; a missing player, a clip that fails or
// one that has not started within startTimeout seconds (unscaled) goes on
// at once, so the intro can never hold the game. The music is muted while
// the clip plays.
class IntroController : public CanvasRootController<IntroRoot> {
public:
    struct SubtitleEntry {
        std::string textKey;
        float timestamp = 0;
        float duration = 0;
    };

    Application::SceneCategory NextSceneCategory() const { return nextSceneCategory; }
    const std::vector<SubtitleEntry>& SubtitleEntries() const { return subtitleEntries; }
    const SubtitleEntry* CurrentEntry() const { return currentEntry_; }
    void SetCurrentEntry(const SubtitleEntry* entry);
    const SubtitleEntry* FindCurrentSubtitle(double t) const;
    void SetupSubtitleUI();
    void PlaySubtitlePresentation(bool forward);
    void RootVideoFinished(IntroRoot*);
    void RootVideoFailed(IntroRoot*);
    void RootSkipRequested(IntroRoot*);
    bool Leaving() const { return leaving_; }

    // The clip's description ("video/intro.json": its sound track and subtitles); none
    // (with the reason) for text that is not such a description.
    struct Description {
        std::string soundtrack;
        std::vector<SubtitleEntry> subtitles;
    };
    static std::optional<Description> ParseDescription(std::string_view json, std::string* error);

    // Scene values.
    Application::SceneCategory nextSceneCategory = Application::SceneCategory::MainMenu;
    std::vector<SubtitleEntry> subtitleEntries;
    std::string clip = "video/intro";
    // Read at start when present; its subtitles replace subtitleEntries.
    std::string description = "video/intro.json";
    Platform::Ref<Platform::AudioSource> soundtrackSource;
    float startTimeout = 3.0f;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void SetupVideoPlayer();
    void LoadDescription(IntroRoot& root);
    void GoOn(float delay);
    void SetMusicMuted(bool muted);
    Platform::Routine GoOnAfter(float seconds);
    Platform::Routine StartWatch();
    const SubtitleEntry* currentEntry_ = nullptr;
    bool leaving_ = false;
    bool mutedMusic_ = false;
    float stalledSeconds_ = 0;
};

}  // namespace Tivolanti::UI
