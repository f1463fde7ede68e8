#pragma once
#include <string>
#include <vector>

#include "platform/ui/EventHandlers.h"
#include "shell/CanvasRootController.h"

namespace Platform::UI {
class Text;
}

namespace Tivolanti::UI {

// The intro screen's widgets. The video player joins here once the engine
// has one; until then the screen has no picture to play.
class IntroRoot : public CanvasRoot, public Platform::UI::IPointerClickHandler {
public:
    Platform::Event<IntroRoot*> VideoFinished, SkipRequested;

    Platform::UI::Text* SubtitleText() const { return subtitleText.Get(); }
    const Tweeners& SubtitlePresentationTweeners() const { return subtitlePresentationTweeners; }
    bool HasVideoPlayer() const { return false; }
    // Playback time of the clip in seconds (0 without a player).
    double PlaybackTime() const { return 0; }
    void OnPointerClick(Platform::UI::PointerEventData& eventData) override;

    Platform::Ref<Platform::UI::Text> subtitleText;
    Tweeners subtitlePresentationTweeners;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> fadeTweener;
};

// Plays the intro with its subtitles, then loads the next scene one second
// after the end. A tap skips; a missing player, a failed clip or a clip that
// has not started within startTimeout seconds goes on at once, so the intro
// can never hold the game.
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
    void RootSkipRequested(IntroRoot*);
    bool Leaving() const { return leaving_; }

    // Scene values.
    Application::SceneCategory nextSceneCategory = Application::SceneCategory::MainMenu;
    std::vector<SubtitleEntry> subtitleEntries;
    float startTimeout = 3.0f;

protected:
    void Start() override;
    void Update() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void GoOn(float delay);
    Platform::Routine GoOnAfter(float seconds);
    const SubtitleEntry* currentEntry_ = nullptr;
    bool leaving_ = false;
};

}  // namespace Tivolanti::UI
