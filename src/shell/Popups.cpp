/*
 * Popups switch their input at once and leave the visible part to the fade tweens. Open and Close
 * set the canvas group's flags, start the tweens and notify the "will" event; the finish callback
 * added in Awake then reads the group's alpha to tell which end was reached. The info and alert
 * popups keep their texts as strings and copy them into widgets where these are set. The audio
 * popup follows the music controller while it is enabled and passes presses on as events, without
 * changing the music itself.
 */
#include "shell/Popups.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::UI {

// Looked up on first use and then kept. While no group is found the reference stays empty, so the
// next call looks again.
Platform::UI::CanvasGroup* PopupController::CanvasGroup() {
    if (!canvasGroup_) canvasGroup_ = GetComponent<Platform::UI::CanvasGroup>();
    return canvasGroup_.Get();
}

// Turns false as soon as Close is called, while the popup may still be fading out. Without a
// canvas group a popup counts as closed.
bool PopupController::IsOpen() {
    auto* group = CanvasGroup();
    return group && group->interactable;
}

// The callback goes to each tween and holds a Ref, tested before use, so a tween that ends after
// the popup is gone does nothing.
void PopupController::Awake() {
    Ref<PopupController> self(this);
    for (auto& t : fadeTweeners)
        if (auto* tween = t.Get())
            tween->AddOnFinished([self] {
                if (self) self->FadeTweenersFinished();
            });
}

// Both flags move together: a closed popup neither reacts to input nor blocks what lies under it.
void PopupController::SetCanvasGroupInteractable(bool interactable) {
    if (auto* group = CanvasGroup()) {
        group->interactable = interactable;
        group->blocksRaycasts = interactable;
    }
}

void PopupController::Open() {
    SetCanvasGroupInteractable(true);
    Tweens::UITweener::Play(fadeTweeners, true, false);
    Events::Notify(WillOpen, this);
}

void PopupController::Close() {
    SetCanvasGroupInteractable(false);
    Tweens::UITweener::Play(fadeTweeners, false, false);
    Events::Notify(WillClose, this);
}

// An alpha of 1 after the fade in gives DidOpen, an alpha of 0 after the fade out gives DidClose.
// Without a group the end cannot be told, so nothing is notified or destroyed.
void PopupController::FadeTweenersFinished() {
    auto* group = CanvasGroup();
    if (!group) return;
    if (group->alpha > 0.5f) {
        Events::Notify(DidOpen, this);
    } else {
        // Notified before the destruction, so that listeners still receive a live popup.
        Events::Notify(DidClose, this);
        if (destroyOnClose) Object::Destroy(&sceneObject());
    }
}

// The string is kept even without a text widget, so a later SetupUI can still show it.
void InfoPopupController::SetDescription(std::string text) {
    description = std::move(text);
    SetupDescriptionText();
}
void InfoPopupController::SetupUI() { SetupDescriptionText(); }
void InfoPopupController::SetupDescriptionText() {
    if (auto* t = descriptionText.Get()) t->text = description;
}

void AlertPopupController::SetTitle(std::string text) {
    title = std::move(text);
    SetupTitleUI();
}
void AlertPopupController::SetupTitleUI() {
    if (auto* t = titleText.Get()) t->text = title;
}
void AlertPopupController::SetButtonTexts(const std::string& confirm, const std::string& deny) {
    if (auto* t = confirmButtonText.Get()) t->text = confirm;
    if (auto* t = denyButtonText.Get()) t->text = deny;
}
void AlertPopupController::ConfirmButtonWasPressed() { Events::Notify(ConfirmButtonPressed, this); }
void AlertPopupController::DenyButtonWasPressed() { Events::Notify(DenyButtonPressed, this); }

void AudioPopupController::OnEnable() {
    // The track may have changed while the popup was disabled and not listening, so the buttons
    // are refreshed first.
    SetupUI();
    if (auto* music = Audio::MusicController::DefaultController())
        music->TrackChanged.Add(this, &AudioPopupController::MusicTrackChanged);
}

void AudioPopupController::OnDisable() {
    // Asked first, so that disabling the popup does not reach for a controller that was not
    // created.
    if (Audio::MusicController::IsDefaultControllerCreated())
        Audio::MusicController::DefaultController()->TrackChanged.Remove(this,
                                                                         &AudioPopupController::MusicTrackChanged);
}

void AudioPopupController::MusicTrackChanged(Audio::MusicController*) { SetupUI(); }

void AudioPopupController::Open() {
    SetupUI();
    PopupController::Open();
}

// Every button gets the same mode and track index.
void AudioPopupController::SetupUI() {
    if (!Audio::MusicController::IsDefaultControllerCreated()) return;
    auto* music = Audio::MusicController::DefaultController();
    const auto mode = music->Mode();
    const int index = music->TrackToPlayIndex();
    for (auto& b : buttons)
        if (auto* button = b.Get()) button->SetupUI(mode, index);
}

// Only reports the press. The buttons change when the controller's TrackChanged event comes back
// through MusicTrackChanged.
void AudioPopupController::MusicButtonWasPressed(int trackIndex) {
    Events::Notify(MusicButtonPressed, this, trackIndex);
}
void AudioPopupController::MusicOffButtonWasPressed() { Events::Notify(MusicOffButtonPressed, this); }
void AudioPopupController::MusicRandomButtonWasPressed() { Events::Notify(MusicRandomButtonPressed, this); }

}  // namespace Tivolanti::UI
