#include "shell/Intro.h"

#include "platform/core/Log.h"
#include "platform/localization/Localization.h"
#include "platform/ui/Text.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::UI {

void IntroRoot::OnPointerClick(Platform::UI::PointerEventData&) { Events::Notify(SkipRequested, this); }

void IntroController::BeginListeningToUIEvents() {
    if (auto* r = Root()) {
        r->VideoFinished.Add(this, &IntroController::RootVideoFinished);
        r->SkipRequested.Add(this, &IntroController::RootSkipRequested);
    }
}

void IntroController::EndListeningToUIEvents() {
    if (auto* r = Root()) {
        r->VideoFinished.Remove(this, &IntroController::RootVideoFinished);
        r->SkipRequested.Remove(this, &IntroController::RootSkipRequested);
    }
}

void IntroController::Start() {
    auto* r = Root();
    if (!r) return;
    if (!r->HasVideoPlayer()) {
        Log("[Intro] no video player in this build: going on to the next screen");
        StartRoutine(GoOnAfter(1.0f));
    }
}

Routine IntroController::GoOnAfter(float seconds) {
    co_await RealSeconds{seconds};
    GoOn(0);
}

void IntroController::GoOn(float delay) {
    if (leaving_) return;
    leaving_ = LoadScene(nextSceneCategory, delay);
}

void IntroController::RootVideoFinished(IntroRoot*) { GoOn(1.0f); }
void IntroController::RootSkipRequested(IntroRoot*) { GoOn(0.0f); }

const IntroController::SubtitleEntry* IntroController::FindCurrentSubtitle(double t) const {
    for (auto& e : subtitleEntries)
        if (e.timestamp <= t && t < double(e.timestamp) + double(e.duration)) return &e;
    return nullptr;
}

void IntroController::Update() {
    auto* r = Root();
    if (!r || !r->HasVideoPlayer() || !r->subtitleText) return;
    SetCurrentEntry(FindCurrentSubtitle(r->PlaybackTime()));
}

void IntroController::SetCurrentEntry(const SubtitleEntry* entry) {
    if (entry == currentEntry_) return;
    PlaySubtitlePresentation(false);
    currentEntry_ = entry;
    SetupSubtitleUI();
    PlaySubtitlePresentation(true);
}

void IntroController::SetupSubtitleUI() {
    auto* r = Root();
    if (!currentEntry_ || !r || !r->subtitleText) return;
    r->subtitleText->text = Localization::Get(currentEntry_->textKey);
}

void IntroController::PlaySubtitlePresentation(bool forward) {
    auto* r = Root();
    if (!currentEntry_ || !r) return;
    Tweens::UITweener::Play(r->subtitlePresentationTweeners, forward, false);
}

}  // namespace Tivolanti::UI
